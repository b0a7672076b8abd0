#pragma once

#include "text/Language.h"

#include <string_view>

namespace text {

enum class Table {
    ButtonCaptions,
    ButtonHints,
    StatusMessages,
    CreateErrorPrefix,
    FileMenuTexts,
    ActionsMenuTexts,
    LanguageMenuTexts,
    HelpMenuTexts,
    AboutTexts,
    ConfirmQuestion,
    AccessibleNames, // what a screen reader calls the drive list, the folder tree and the number list
};

// The text of item (from 1) of a table in a language, UTF-8. A language other
// than French reads the English row; an item out of range gives "".
std::string_view lookup(Table table, LanguageId language, int item);

// Texts that do not follow the language.
inline constexpr std::string_view ProductName = "Quazel Directory Creator";

} // namespace text
