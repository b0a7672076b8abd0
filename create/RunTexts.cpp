/*
 * Words a run's outcome: shownPath builds the path that statusText and createError append to a
 * text looked up by language, and throwFailure picks the exception to raise.
 */
#include "create/RunTexts.h"

#include "platform/IoError.h"
#include "text/Text.h"

namespace create {

void throwFailure(char letter, const RunResult& result, text::LanguageId language)
{
    if (result.complete())
        return;
    // A failure with no folder named belongs to the drive, so its code is thrown as it is.
    if (result.failed.empty())
        throw platform::IoError(result.failure);
    throw createError(letter, result.failed, language);
}

std::string shownPath(char letter, std::string_view name)
{
    std::string shown(1, letter);
    shown += ":\\";
    shown += name;
    return shown;
}

std::string statusText(char letter, std::string_view name, text::LanguageId language)
{
    return std::string(text::lookup(text::Table::StatusMessages, language, 1)) + shownPath(letter, name);
}

CreateError createError(char letter, std::string_view name, text::LanguageId language)
{
    return CreateError(std::string(text::lookup(text::Table::CreateErrorPrefix, language, 1))
                       + shownPath(letter, name));
}

} // namespace create
