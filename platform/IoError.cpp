#include "platform/IoError.h"

#include <cerrno>

namespace platform {

IoError::IoError(int code) : std::runtime_error(ioErrorText(code)), code_(code) {}

std::string ioErrorText(int code)
{
    switch (code) {
    case 2: return "Fichier introuvable";
    case 3: return "Nom de fichier incorrect";
    case 4: return "Trop de fichiers ouverts";
    case 5: return "Accès au fichier refusé";
    case 100: return "Lecture au-delà de la fin de fichier";
    case 101: return "Disque plein";
    case 106: return "Saisie numérique incorrecte";
    default: return "Erreur E/S " + std::to_string(code);
    }
}

// The one translation from Linux errno values to the codes the messages use.
// Those codes are the classic DOS/Windows system error numbers, which is what
// the program's users and its error texts expect:
//   2 file not found, 3 path not found, 4 too many open files, 5 access denied,
//   15 no such drive, 19 write-protected, 21 drive not ready, 31 device failure,
//   32 sharing violation, 53 network path not found, 59 network error,
//   87 invalid parameter, 112 disk full, 183 already exists, 206 name too long,
//   1117 I/O device error, 1921 link cannot be resolved.
int ioCodeFromErrno(int err) noexcept
{
    struct Pair {
        int err;
        int code;
    };
    static constexpr Pair table[] = {
        {ENOENT, 2},        {ENOTDIR, 3},      {EMFILE, 4},        {ENFILE, 4},
        {EACCES, 5},        {EPERM, 5},        {EISDIR, 5},        {ENODEV, 15},
        {ENXIO, 21},        {ENOMEDIUM, 21},   {EROFS, 19},        {EBUSY, 32},
        {ETXTBSY, 32},      {EWOULDBLOCK, 32}, {ENOTCONN, 53},     {ESTALE, 53},
        {EHOSTDOWN, 53},    {EHOSTUNREACH, 53}, {ENETDOWN, 59},    {ENETUNREACH, 59},
        {ECONNABORTED, 59}, {ECONNRESET, 59},  {ETIMEDOUT, 59},    {EINVAL, 87},
        {ENOSPC, 112},      {EDQUOT, 112},     {EFBIG, 112},       {EEXIST, 183},
        {ENAMETOOLONG, 206}, {EIO, 1117},      {ELOOP, 1921},
    };
    for (const Pair& p : table) {
        if (p.err == err)
            return p.code;
    }
    return 31;
}

void throwIoError(int err)
{
    throw IoError(ioCodeFromErrno(err));
}

} // namespace platform
