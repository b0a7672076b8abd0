#include "platform/Files.h"
#include "platform/windows/Win32.h"

#include <climits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

fs::path executablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throwLastError();
        if (length < buffer.size())
            return fs::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

FileKind fileKind(const fs::path& p)
{
    const QuietErrors quiet;
    // No access asked, so nobody's sharing modes stand in the way; links are followed.
    const Handle file(::CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        // Only a name that is not there means none; Windows says so of a
        // missing folder on the way too, where Linux says "no such file".
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return FileKind::None;
        throwLastError();
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return FileKind::Other;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info))
        throwLastError();
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
}

namespace {

HANDLE toHandle(std::intptr_t handle) noexcept
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

std::optional<File> File::openForReading(const fs::path& p)
{
    const QuietErrors quiet;
    // Read access; others may read it meanwhile but not write it. Another
    // copy writing it makes this fail with a sharing violation.
    Handle file(::CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (!file.valid())
        throwLastError();
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return std::nullopt;
    return File(reinterpret_cast<std::intptr_t>(file.release()));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

File::~File()
{
    release();
}

void File::release() noexcept
{
    if (handle_ != -1)
        ::CloseHandle(toHandle(handle_));
    handle_ = -1;
}

std::size_t File::read(char* buffer, std::size_t size)
{
    const QuietErrors quiet;
    DWORD got = 0;
    const DWORD wanted = size > UINT_MAX ? UINT_MAX : static_cast<DWORD>(size);
    if (!::ReadFile(toHandle(handle_), buffer, wanted, &got, nullptr))
        throwLastError();
    return got;
}

void File::close()
{
    if (!::CloseHandle(toHandle(std::exchange(handle_, -1))))
        throwLastError();
}

namespace {

// The temporary files of a replacement are named "<file name>.<8 hex digits>.tmp".
constexpr std::size_t temporaryDigits = 8;

bool isTemporaryOf(std::wstring_view name, std::wstring_view file)
{
    constexpr std::wstring_view end = L".tmp";
    if (name.size() != file.size() + 1 + temporaryDigits + end.size() || name.substr(0, file.size()) != file
        || name[file.size()] != L'.' || name.substr(name.size() - end.size()) != end)
        return false;
    return name.substr(file.size() + 1, temporaryDigits).find_first_not_of(L"0123456789abcdef")
        == std::wstring_view::npos;
}

// A new file beside another, deleted again unless it was put in place.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& beside)
    {
        std::random_device random;
        for (int attempt = 0;; ++attempt) {
            wchar_t suffix[24];
            ::swprintf(suffix, 24, L".%08x.tmp", static_cast<unsigned>(random()));
            path_ = beside;
            path_ += suffix;
            file_ = Handle(
                ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file_.valid())
                return;
            if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
                throwLastError();
        }
    }
    ~TemporaryFile()
    {
        file_ = Handle();
        if (!placed_)
            ::DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write(std::string_view bytes) { writeAll(file_.get(), bytes); }

    // Makes the content durable before it can replace anything: a full disk
    // or a failing device shows here at the latest, not after the old file is gone.
    void flushAndClose()
    {
        if (!::FlushFileBuffers(file_.get()))
            throwLastError();
        if (!::CloseHandle(file_.release()))
            throwLastError();
    }

    // One rename, which either happens or does not.
    void putInPlaceOf(const fs::path& target)
    {
        if (!::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throwLastError();
        placed_ = true;
    }

    static void writeAll(HANDLE file, std::string_view bytes)
    {
        while (!bytes.empty()) {
            DWORD written = 0;
            const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
            if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr))
                throwLastError();
            bytes.remove_prefix(written);
        }
    }

private:
    fs::path path_;
    Handle file_;
    bool placed_ = false;
};

// Writes bytes over the file's content from its start, cuts it to their
// length and flushes it: the file keeps its place and its security.
void overwriteInPlace(HANDLE file, std::string_view bytes)
{
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        throwLastError();
    TemporaryFile::writeAll(file, bytes);
    if (!::SetEndOfFile(file) || !::FlushFileBuffers(file))
        throwLastError();
}

} // namespace

void replaceFile(const fs::path& p, std::string_view bytes)
{
    const QuietErrors quiet;
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    Handle old;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            throwLastError();
    } else {
        // Writing over a folder, a read-only, hidden or system file is
        // refused by the system; this keeps that rule also where the system
        // would not (an administrator under Wine).
        if ((attributes
             & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            != 0)
            throw IoError(IoCode::AccessDenied);
        // Write access, letting others only read: what it always refused
        // (a read-only file or medium, a copy of the program holding it)
        // fails here, before anything is written.
        old = Handle(::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!old.valid())
            throwLastError();
        if (::GetFileType(old.get()) != FILE_TYPE_DISK)
            throw IoError(IoCode::AccessDenied);
    }
    // Where nothing may be made beside the file (a folder whose security
    // allows writing its files only), it is written where it is.
    std::optional<TemporaryFile> fresh;
    try {
        fresh.emplace(p);
    } catch (const IoError& e) {
        if (!old.valid() || e.code() != IoCode::AccessDenied)
            throw;
        overwriteInPlace(old.get(), bytes);
        return;
    }
    // Closed again before the rename, which an open file would refuse.
    old = Handle();
    fresh->write(bytes);
    fresh->flushAndClose();
    fresh->putInPlaceOf(p);
}

void removeUnfinishedReplacements(const fs::path& p) noexcept
{
    const QuietErrors quiet;
    const std::wstring file = p.filename().native();
    fs::path pattern = p;
    pattern += L".*.tmp";
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // A copy of the program writing one holds it open without sharing:
        // deleting that one fails, and it stays.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && isTemporaryOf(entry.cFileName, file))
            ::DeleteFileW((p.parent_path() / entry.cFileName).c_str());
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
}

} // namespace platform
