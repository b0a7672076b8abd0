#pragma once

#include "create/CreateError.h"
#include "create/RunResult.h"
#include "text/Language.h"

#include <string>
#include <string_view>

namespace create {

// Throws what the error box of a run that stopped short says: the folder
// that could not be made (CreateError), or the drive's I/O error. Does
// nothing for a complete run.
void throwFailure(char letter, const RunResult& result, text::LanguageId language);

// "c:\SONG": the drive letter as shown, ":\" and the name.
std::string shownPath(char letter, std::string_view name);

// "Creation of directory c:\SONG" / "Création du répertoire c:\SONG".
std::string statusText(char letter, std::string_view name, text::LanguageId language);

// The failure of a folder, in the words of the error box.
CreateError createError(char letter, std::string_view name, text::LanguageId language);

} // namespace create
