#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The running executable's full path, as the system reports it.
std::filesystem::path executablePath();

// True when p names something that exists and is not a folder.
bool fileExists(const std::filesystem::path& p) noexcept;

// A plain file opened for one operation and closed at the end of its scope.
// Others may read it meanwhile but not write it (advisory locks: shared for
// reading, exclusive for writing). Every failing step throws IoError.
class File {
public:
    static File openForReading(const std::filesystem::path& p);
    // Creates the file, or empties it when it exists.
    static File createForWriting(const std::filesystem::path& p);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Reads up to size bytes; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size);
    // Buffered: the bytes reach the file at the latest in close().
    void write(std::string_view bytes);
    // Flushes and closes; a failure to write the content shows here.
    void close();

private:
    explicit File(int fd) noexcept : fd_(fd) {}
    void release() noexcept;

    int fd_ = -1;
    std::string pending_;
};

} // namespace platform
