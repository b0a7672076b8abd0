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
    None,    // nothing there, or nothing that can be looked at
    Regular, // a plain file
    Folder,
    Other, // a device, a FIFO, a socket: never opened, read or written here
};
FileKind fileKind(const std::filesystem::path& p) noexcept;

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
// the old file stays as it was and the temporary one is removed. On Linux,
// when p is a link, the file it leads to is replaced and the link stays. The
// old file is claimed for writing first (Linux: an exclusive lock held until
// its successor is in place; Windows: opened for writing, others allowed only
// to read), so a copy of the program reading or writing it makes this fail
// with a sharing violation, and the other way round. A folder, device, FIFO
// or socket named p is never written through:
// that fails with AccessDenied, as does a read-only, hidden or system file on Windows.
// Every failure throws IoError.
void replaceFile(const std::filesystem::path& p, std::string_view bytes);

} // namespace platform
