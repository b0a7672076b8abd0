#pragma once

#include "text/Language.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view FileName = "MOKRAN.cfg";

// The settings file beside the executable in folder dir.
std::filesystem::path settingsPath(const std::filesystem::path& dir);

// The exact bytes of the file for a language: three CR LF lines, the third
// "French" for French and "English" otherwise.
std::string settingsBytes(text::LanguageId language);

// Finds the language in the file's bytes as they arrive, chunk by chunk, so a
// file of any size is read without holding it. Lines end at CR LF or at a CR
// alone (an LF alone is an ordinary character); a Ctrl-Z ends the file; past
// the end a line reads empty. The language is English exactly when the third
// line is "English", byte for byte; anything else is French.
class LanguageReader {
public:
    // Returns false once nothing more is needed.
    bool feed(std::string_view chunk) noexcept;
    text::LanguageId language() const noexcept;

private:
    int line_ = 1;         // the line being read, from 1
    bool afterCr_ = false; // an LF right after a CR belongs to that line end
    bool done_ = false;
    std::size_t thirdLength_ = 0;
    bool thirdMatches_ = true; // the third line so far is a prefix of "English"
};

text::LanguageId languageFromBytes(std::string_view bytes) noexcept;

} // namespace settings
