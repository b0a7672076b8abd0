#pragma once

#include "text/Text.h"

// The interface language in force: text::French or text::English. Set by the
// main window, read by every window that shows a text of the tables.
extern text::LanguageId Language;
