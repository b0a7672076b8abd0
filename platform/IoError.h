#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A failure of a file-system operation. The code is in the numbering the
// program's messages use (2 = file not found, 5 = access denied, ...), not
// in the host system's own: ioCodeFromErrno() translates.
class IoError : public std::runtime_error {
public:
    explicit IoError(int code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// The message shown for an I/O error code, in UTF-8 ("Accès au fichier refusé",
// "Erreur E/S 19", ...).
std::string ioErrorText(int code);

// Translates a host errno value into the program's I/O error code.
int ioCodeFromErrno(int err) noexcept;

// Throws IoError for the errno value.
[[noreturn]] void throwIoError(int err);

} // namespace platform
