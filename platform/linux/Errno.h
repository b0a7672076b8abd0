#pragma once

#include "platform/IoError.h"

namespace platform {

// Translates a Linux errno value into the program's I/O error code.
IoCode ioCodeFromErrno(int err) noexcept;

// Throws IoError for the errno value.
[[noreturn]] void throwIoError(int err);

} // namespace platform
