#include "platform/Folders.h"
#include "platform/windows/Volumes.h"
#include "platform/windows/Win32.h"

namespace fs = std::filesystem;

namespace platform {

class FolderRoot::Impl {
public:
    Impl(Handle folder, std::wstring dir) : folder_(std::move(folder)), dir_(std::move(dir)) {}
    Handle folder_;    // held open while the root is used
    std::wstring dir_; // its path, ending in a separator: dir_ + name is a folder in it
    // Once a folder of the run turned out to be there, the others probably
    // are too: look before making, instead of making and then looking.
    bool expectExisting_ = false;

    bool isFolderNow(const std::wstring& path) const noexcept
    {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
};

FolderRoot::FolderRoot(const fs::path& dir)
{
    const QuietErrors quiet;
    Handle folder = openFolder(dir);
    if (!folder.valid())
        throwLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.get(), &info))
        throwLastError();
    // A file opens too: entering it as a folder is what the system refuses
    // with "the directory name is invalid".
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        throw IoError(IoCode::DirectoryInvalid);
    std::wstring path = dir.native();
    if (path.empty() || (path.back() != L'\\' && path.back() != L'/'))
        path += L'\\';
    impl_ = std::make_unique<Impl>(std::move(folder), std::move(path));
}

FolderRoot::FolderRoot(FolderRoot&&) noexcept = default;
FolderRoot& FolderRoot::operator=(FolderRoot&&) noexcept = default;
FolderRoot::~FolderRoot() = default;

std::vector<std::string> FolderRoot::visibleSubfolders(Progress* progress) const
{
    const QuietErrors quiet;
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    // The short names are not needed, and the entries come in big batches.
    const HANDLE search = ::FindFirstFileExW((impl_->dir_ + L"*").c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // A root without a single entry; anything else is a failure.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return names;
        throwLastError();
    }
    do {
        if (progress != nullptr)
            progress->beat();
        const std::wstring_view name = entry.cFileName;
        const DWORD attributes = entry.dwFileAttributes;
        if (name == L"." || name == L".." || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
            || (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
            continue;
        names.push_back(toUtf8(name));
    } while (::FindNextFileW(search, &entry));
    // An enumeration that ends in a failure is not the whole folder.
    const DWORD ended = ::GetLastError();
    ::FindClose(search);
    if (ended != ERROR_NO_MORE_FILES)
        throw IoError(static_cast<IoCode>(ended));
    return names;
}

// The volume is checked when the root is opened, as on Linux. Windows tells
// of a volume going away only through window messages or a notification
// registered per volume, and asking the volume again before each folder
// would cost a network drive a round trip per folder: no check here.
FolderResult FolderRoot::makeFolder(const std::string& name)
{
    const QuietErrors quiet;
    const std::wstring path = impl_->dir_ + toWide(name);
    if (impl_->expectExisting_ && impl_->isFolderNow(path))
        return {FolderOutcome::AlreadyFolder, IoCode::None};
    if (::CreateDirectoryW(path.c_str(), nullptr))
        return {FolderOutcome::Made, IoCode::None};
    const IoCode code = lastIoCode();
    if (code != IoCode::AlreadyExists)
        return {FolderOutcome::Failed, code};
    // Something of that name is there: a folder (also one made meanwhile,
    // or named in another case) is as good as made; anything else is in the way.
    impl_->expectExisting_ = true;
    if (impl_->isFolderNow(path))
        return {FolderOutcome::AlreadyFolder, IoCode::None};
    return {FolderOutcome::Failed, IoCode::AlreadyExists};
}

// Not asked after the opening either, for the same reason.
IoCode FolderRoot::driveGone()
{
    return IoCode::None;
}

// Nothing is kept from one opening to the next: the volume is asked each time.
class MountCheck::Impl {};

MountCheck::MountCheck(std::shared_ptr<const MountWatch>) : impl_(std::make_unique<Impl>()) {}
MountCheck::MountCheck(MountCheck&&) noexcept = default;
MountCheck& MountCheck::operator=(MountCheck&&) noexcept = default;
MountCheck::~MountCheck() = default;

FolderRoot openDriveRoot(const Drive& drive, MountCheck*)
{
    FolderRoot root(drive.mountPoint);
    // The volume the opened root is on must be the one the drive table saw
    // there: another disk in the same letter (a card swapped in a reader)
    // or another share mapped to it is not that drive.
    const QuietErrors quiet;
    const std::optional<MountIdentity> now = identityNow(drive.mountPoint, root.impl_->folder_.get());
    if (now.value_or(MountIdentity{}) != drive.identity)
        throw IoError(IoCode::NoSuchDrive);
    return root;
}

std::optional<MountIdentity> mountIdentityAt(const fs::path& mountPoint)
{
    const QuietErrors quiet;
    const Handle folder = openFolder(mountPoint);
    if (!folder.valid())
        return std::nullopt;
    return identityNow(mountPoint, folder.get());
}

} // namespace platform
