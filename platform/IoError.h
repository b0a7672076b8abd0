#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The system error codes the program's messages are numbered by: the classic
// DOS/Windows ones, which is what its users and its error texts expect. On
// Windows they are GetLastError's own values; on Linux platform/linux/
// translates errno into them. Any other value may travel in an IoCode too.
enum class IoCode : int {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    NotEnoughMemory = 8,
    NoSuchDrive = 15,
    WriteProtected = 19,
    NotReady = 21,
    GeneralFailure = 31,
    SharingViolation = 32,
    BadNetPath = 53,
    NetworkError = 59,
    InvalidParameter = 87,
    DiskFull = 112,
    SemaphoreTimeout = 121,
    AlreadyExists = 183,
    FilenameTooLong = 206,
    DirectoryInvalid = 267,
    IoDevice = 1117,
    CantResolveFilename = 1921,
};

inline constexpr int toInt(IoCode code) noexcept
{
    return static_cast<int>(code);
}

// A failure of a file-system operation, carrying its system error code.
class IoError : public std::runtime_error {
public:
    explicit IoError(IoCode code);
    IoCode code() const noexcept { return code_; }

private:
    IoCode code_;
};

// The message shown for an I/O error code, in UTF-8 ("Accès au fichier refusé",
// "Erreur E/S 19", ...).
std::string ioErrorText(int code);
inline std::string ioErrorText(IoCode code)
{
    return ioErrorText(toInt(code));
}

} // namespace platform
