/*
 * Follows a host errno value through ioCodeFromErrno to the program's numeric code, then checks
 * the French text that IoError and ioErrorText give for such codes.
 */
#include "platform/IoError.h"
#include "platform/linux/Errno.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(IoErrors, HostErrorsMapToTheProgramsCodesAndTexts)
{
    struct Case {
        int err;
        int code;
        const char* text;
    };
    // Several errno values may share one code: EACCES, EPERM and EISDIR all give 5. Codes without
    // a wording of their own show their number, as 19 gives "Erreur E/S 19".
    const Case cases[] = {
        {ENOENT, 2, "Fichier introuvable"},
        {ENOTDIR, 3, "Nom de fichier incorrect"},
        {EMFILE, 4, "Trop de fichiers ouverts"},
        {EACCES, 5, "Accès au fichier refusé"},
        {EPERM, 5, "Accès au fichier refusé"},
        {EISDIR, 5, "Accès au fichier refusé"},
        {EROFS, 19, "Erreur E/S 19"},
        {EWOULDBLOCK, 32, "Erreur E/S 32"},
        {ETXTBSY, 32, "Erreur E/S 32"},
        {ENOSPC, 112, "Erreur E/S 112"},
        {EDQUOT, 112, "Erreur E/S 112"},
        {ENAMETOOLONG, 206, "Erreur E/S 206"},
        {ENOTCONN, 53, "Erreur E/S 53"},
        {EIO, 1117, "Erreur E/S 1117"},
        {EXDEV, 31, "Erreur E/S 31"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::toInt(platform::ioCodeFromErrno(c.err)), c.code) << c.err;
        // Compares characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(platform::IoError(platform::ioCodeFromErrno(c.err)).what(), c.text) << c.err;
    }
    // No errno row above yields 100, 101 or 106, so their texts are looked up directly.
    EXPECT_EQ(platform::ioErrorText(100), "Lecture au-delà de la fin de fichier");
    EXPECT_EQ(platform::ioErrorText(101), "Disque plein");
    EXPECT_EQ(platform::ioErrorText(106), "Saisie numérique incorrecte");
}
