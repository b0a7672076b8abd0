/*
 * Turns I/O error codes into French message text, which IoError fixes as its what() on
 * construction; a code without its own case, such as 53, gives "Erreur E/S 53".
 */
#include "platform/IoError.h"

namespace platform {

IoError::IoError(IoCode code) : std::runtime_error(ioErrorText(code)), code_(code) {}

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

} // namespace platform
