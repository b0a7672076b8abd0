/*
 * Builds the settings file's path and bytes, and finds the language in such bytes with a reader
 * that keeps its place between chunks, so a chunk may end anywhere, even between CR and LF.
 */
#include "settings/SettingsFile.h"

namespace settings {

namespace {
constexpr std::string_view EnglishWord = "English";
constexpr char Cr = '\r';
constexpr char Lf = '\n';
constexpr char CtrlZ = '\x1a';
} // namespace

std::filesystem::path settingsPath(const std::filesystem::path& dir)
{
    return dir / std::string(FileName);
}

std::string settingsBytes(text::LanguageId language)
{
    std::string bytes = "Settings File of Quazel Directory Creator\r\nLanguage :\r\n";
    bytes += language == text::French ? "French" : "English";
    bytes += "\r\n";
    return bytes;
}

bool LanguageReader::feed(std::string_view chunk) noexcept
{
    for (char c : chunk) {
        if (done_)
            return false;
        if (c == CtrlZ) {
            done_ = true;
            break;
        }
        if (afterCr_) {
            afterCr_ = false;
            if (c == Lf)
                continue;
        }
        if (c == Cr) {
            afterCr_ = true;
            if (++line_ > 3)
                done_ = true;
            continue;
        }
        if (line_ == 3) {
            // The length test comes first: at the eighth character thirdLength_ is 7, one past the
            // word's last index.
            if (thirdLength_ >= EnglishWord.size() || EnglishWord[thirdLength_] != c)
                thirdMatches_ = false;
            ++thirdLength_;
            // Once it cannot be "English" any more, the rest does not matter.
            if (!thirdMatches_)
                done_ = true;
        }
    }
    return !done_;
}

text::LanguageId LanguageReader::language() const noexcept
{
    // The length counts too: "Eng" or an empty third line is still a matching prefix, yet reads as
    // French.
    return thirdMatches_ && thirdLength_ == EnglishWord.size() ? text::English : text::French;
}

text::LanguageId languageFromBytes(std::string_view bytes) noexcept
{
    LanguageReader reader;
    reader.feed(bytes);
    return reader.language();
}

} // namespace settings
