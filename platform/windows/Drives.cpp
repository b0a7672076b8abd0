#include "platform/Drives.h"
#include "platform/windows/Volumes.h"
#include "platform/windows/Win32.h"

#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <memory>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace platform {

namespace {

// How long the volumes of the table may take together. A drive that does not
// answer in time (a disk going bad, a share's server gone quiet) shows
// without its label, and its root is not taken for the same volume later.
constexpr std::chrono::milliseconds volumeTimeLimit(2000);

DriveKind kindOf(UINT type) noexcept
{
    switch (type) {
    case DRIVE_NO_ROOT_DIR: return DriveKind::NoRoot;
    case DRIVE_REMOVABLE: return DriveKind::Removable;
    case DRIVE_FIXED: return DriveKind::Fixed;
    case DRIVE_REMOTE: return DriveKind::Remote;
    case DRIVE_CDROM: return DriveKind::CdRom;
    case DRIVE_RAMDISK: return DriveKind::RamDisk;
    default: return DriveKind::Unknown;
    }
}

// The kinds whose volume is asked for its label and identity. Removable
// drives are left alone: a floppy drive would spin up.
bool asksVolume(DriveKind kind) noexcept
{
    return kind == DriveKind::Fixed || kind == DriveKind::CdRom || kind == DriveKind::RamDisk
        || kind == DriveKind::Remote;
}

std::vector<std::wstring> logicalDriveRoots()
{
    std::vector<wchar_t> buffer(4 * 26 + 1);
    for (;;) {
        const DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            return {};
        if (length < buffer.size())
            break;
        buffer.resize(length + 1);
    }
    std::vector<std::wstring> roots;
    for (const wchar_t* root = buffer.data(); *root != L'\0'; root += roots.back().size() + 1)
        roots.emplace_back(root);
    return roots;
}

// The volumes at roots, asked all at once, each on a thread of its own, and
// waited for together up to the time limit; the ones that did not answer in
// time stay empty. The threads own what they use and may outlive the call.
std::vector<std::optional<VolumeFacts>> volumesAt(const std::vector<fs::path>& roots)
{
    struct Answers {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<std::optional<VolumeFacts>> facts;
        std::size_t pending = 0;
    };
    auto answers = std::make_shared<Answers>();
    answers->facts.resize(roots.size());
    answers->pending = roots.size();
    for (std::size_t i = 0; i < roots.size(); ++i) {
        std::thread([answers, i, root = roots[i]] {
            std::optional<VolumeFacts> facts;
            {
                const QuietErrors quiet;
                const Handle folder = openFolder(root);
                if (folder.valid())
                    facts = volumeFacts(folder.get());
            }
            const std::lock_guard<std::mutex> lock(answers->mutex);
            answers->facts[i] = std::move(facts);
            --answers->pending;
            answers->arrived.notify_all();
        }).detach();
    }
    std::unique_lock<std::mutex> lock(answers->mutex);
    answers->arrived.wait_for(lock, volumeTimeLimit, [&answers] { return answers->pending == 0; });
    return answers->facts;
}

} // namespace

bool sameComponent(const fs::path& a, const fs::path& b)
{
    // The ordinal comparison without case the file systems themselves make.
    const std::wstring& x = a.native();
    const std::wstring& y = b.native();
    return ::CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE)
        == CSTR_EQUAL;
}

std::vector<Drive> systemDrives()
{
    const QuietErrors quiet;
    std::vector<Drive> drives;
    std::vector<fs::path> asked;
    std::vector<std::size_t> askedDrives;
    for (const std::wstring& root : logicalDriveRoots()) {
        Drive drive;
        drive.letter = static_cast<char>(std::towlower(root[0]));
        drive.kind = kindOf(::GetDriveTypeW(root.c_str()));
        drive.mountPoint = fs::path(root);
        // "\\server\share\folder": the server, then the rest.
        const std::wstring connection = connectionName(root[0]);
        if (connection.size() > 2 && connection.compare(0, 2, L"\\\\") == 0) {
            const std::size_t slash = connection.find(L'\\', 2);
            drive.remoteHost = toUtf8(connection.substr(2, slash - 2));
            if (slash != std::wstring::npos)
                drive.remoteShare = toUtf8(connection.substr(slash + 1));
            drive.identity.source = toUtf8(connection);
        } else if (asksVolume(drive.kind)) {
            asked.push_back(drive.mountPoint);
            askedDrives.push_back(drives.size());
        }
        drives.push_back(std::move(drive));
    }
    std::vector<std::optional<VolumeFacts>> volumes = volumesAt(asked);
    for (std::size_t k = 0; k < askedDrives.size(); ++k) {
        if (volumes[k]) {
            drives[askedDrives[k]].label = std::move(volumes[k]->label);
            drives[askedDrives[k]].identity = std::move(volumes[k]->identity);
        }
    }
    return drives;
}

} // namespace platform
