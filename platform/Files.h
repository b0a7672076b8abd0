#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The running executable's full path, as the system reports it.
std::filesystem::path executablePath();

// What a name stands for, links followed.
enum class FileKind {
    None,     // nothing there, or nothing that can be looked at
    Regular,  // a plain file
    Folder,
    Other,    // a device, a FIFO, a socket: never opened, read or written here
};
FileKind fileKind(const std::filesystem::path& p) noexcept;

// A plain file opened for reading for one operation and closed at the end of
// its scope. Others may read it meanwhile but not write it (advisory locks:
// shared while reading, exclusive while replacing).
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
    explicit File(int fd) noexcept : fd_(fd) {}
    void release() noexcept;

    int fd_ = -1;
};

// Gives the plain file p the content bytes, creating it when missing. The
// bytes go to a temporary file beside it, are flushed to the disk, and the
// temporary file then takes the old one's place in one step: on any failure
// the old file stays as it was and the temporary one is removed. When p is a
// link, the file it leads to is replaced and the link stays. The old file is
// held with an exclusive lock meanwhile, so a copy of the program reading or
// writing it makes this fail with a sharing violation, and the other way
// round. A folder, device, FIFO or socket named p is never written through:
// that fails with AccessDenied. Every failure throws IoError.
void replaceFile(const std::filesystem::path& p, std::string_view bytes);

} // namespace platform
