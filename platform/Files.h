#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The running executable's full path, as the system reports it.
std::filesystem::path executablePath();

// What a name stands for, links followed.
enum class FileKind {
    None,    // no such file (Windows: nor such folder on the way)
    Regular, // a plain file
    Folder,
    Other, // a device, a FIFO, a socket: never opened, read or written here
};
// Throws IoError when the name cannot be looked at for another reason (no
// access to a folder on the way, a failing disk, a share gone stale): what
// is there may be a file all the same.
FileKind fileKind(const std::filesystem::path& p);

// A plain file opened for reading for one operation and closed at the end of
// its scope. Others may read it meanwhile but not write it (Windows: the
// sharing modes; Linux: advisory locks, shared while reading, exclusive while
// replacing).
class File {
public:
    // Empty when p turns out not to be a plain file (a device or a FIFO put
    // there since it was looked at): opening never waits and nothing is read.
    // A failure to open it, or another copy replacing it, throws IoError.
    static std::optional<File> openForReading(const std::filesystem::path& p);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Reads up to size bytes; 0 at the end of the file. Throws IoError.
    std::size_t read(char* buffer, std::size_t size);
    // Closes the file; throws IoError when that fails.
    void close();

private:
    explicit File(std::intptr_t handle) noexcept : handle_(handle) {}
    void release() noexcept;

    std::intptr_t handle_ = -1; // the system's descriptor or handle; -1 when closed
};

// Gives the plain file p the content bytes, creating it when missing. The
// bytes go to a temporary file beside it, are flushed to the disk, and the
// temporary file then takes the old one's place in one step: on any failure
// the old file stays as it was and the temporary one is removed. Where
// nothing can be made beside an existing file that may be written (a folder
// only its owner may write), or on Linux where the successor could not keep
// the old file's owner (a file of another user), the file is overwritten in
// place instead: the bytes from its start, then cut to their length, then
// flushed; a failure there may leave it part-written. On Linux,
// when p is a link, the file it leads to is replaced and the link stays;
// the link is followed only as the kernel follows it for this user (one
// another user planted in a shared folder is refused: AccessDenied). The
// old file is claimed for writing first (Linux: an exclusive lock held until
// its successor is in place; Windows: opened for writing, others allowed only
// to read), so a copy of the program reading or writing it makes this fail
// with a sharing violation, and the other way round. A folder, device, FIFO
// or socket named p is never written through:
// that fails with AccessDenied, as does a read-only, hidden or system file on Windows.
// Every failure throws IoError.
void replaceFile(const std::filesystem::path& p, std::string_view bytes);

// Removes the temporary files that replaceFile(p) left beside the file when
// it was cut short (the program killed, the machine stopped): those of its
// name pattern that no copy of the program is writing now. What cannot be
// removed stays; nothing is reported.
void removeUnfinishedReplacements(const std::filesystem::path& p) noexcept;

} // namespace platform
