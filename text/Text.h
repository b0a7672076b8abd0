#pragma once

#include "text/Language.h"

#include <array>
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

// Folder names of the first and second directory sets, in creation order.
inline constexpr std::array<std::string_view, 9> DefaultDirs = {"SONG", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "IN"};
inline constexpr std::array<std::string_view, 9> UserDirs = {"U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"};

// Texts that do not follow the language.
inline constexpr std::string_view ProductName = "Quazel Directory Creator";

} // namespace text
