#include "platform/linux/Errno.h"

#include <cerrno>

namespace platform {

// The one translation from Linux errno values to the codes the messages use:
//   2 file not found, 3 path not found, 4 too many open files, 5 access denied,
//   15 no such drive, 19 write-protected, 21 drive not ready, 31 device failure,
//   32 sharing violation, 53 network path not found, 59 network error,
//   87 invalid parameter, 112 disk full, 121 time-out (a drive that stopped
//   answering; raised by the time limits, never by a system call), 183 already
//   exists, 206 name too long, 1117 I/O device error, 1921 link cannot be resolved.
IoCode ioCodeFromErrno(int err) noexcept
{
    struct Pair {
        int err;
        IoCode code;
    };
    using C = IoCode;
    // clang-format off
    static constexpr Pair table[] = {
        {ENOENT, C::FileNotFound},       {ENOTDIR, C::PathNotFound},     {EMFILE, C::TooManyOpenFiles},
        {ENFILE, C::TooManyOpenFiles},   {EACCES, C::AccessDenied},      {EPERM, C::AccessDenied},
        {EISDIR, C::AccessDenied},       {ENODEV, C::NoSuchDrive},       {ENXIO, C::NotReady},
        {ENOMEDIUM, C::NotReady},        {EROFS, C::WriteProtected},     {EBUSY, C::SharingViolation},
        {ETXTBSY, C::SharingViolation},  {EWOULDBLOCK, C::SharingViolation}, {ENOTCONN, C::BadNetPath},
        {ESTALE, C::BadNetPath},         {EHOSTDOWN, C::BadNetPath},     {EHOSTUNREACH, C::BadNetPath},
        {ENETDOWN, C::NetworkError},     {ENETUNREACH, C::NetworkError}, {ECONNABORTED, C::NetworkError},
        {ECONNRESET, C::NetworkError},   {ETIMEDOUT, C::NetworkError},   {EINVAL, C::InvalidParameter},
        {ENOSPC, C::DiskFull},           {EDQUOT, C::DiskFull},          {EFBIG, C::DiskFull},
        {EEXIST, C::AlreadyExists},      {ENAMETOOLONG, C::FilenameTooLong}, {EIO, C::IoDevice},
        {ELOOP, C::CantResolveFilename},
    };
    // clang-format on
    for (const Pair& p : table) {
        if (p.err == err)
            return p.code;
    }
    return C::GeneralFailure;
}

void throwIoError(int err)
{
    throw IoError(ioCodeFromErrno(err));
}

} // namespace platform
