#pragma once

#include "text/Text.h"

#include <QString>

namespace app {

// A text of the tables as the windows show it: the table's UTF-8, taken by
// its length.
inline QString tableText(text::Table table, text::LanguageId language, int item)
{
    const std::string_view t = text::lookup(table, language, item);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

} // namespace app
