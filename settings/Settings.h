#pragma once

#include "text/Language.h"

#include <filesystem>

namespace settings {

// The language kept in the settings file in folder. Temporary files left
// beside it by a write that was cut short are removed first. A missing file
// (or a folder of that name) is written first, in English, and then read; a
// file that cannot be looked at is not missing: that throws, and nothing is
// written. Anything else that is not a plain file (a device, a FIFO, a
// socket, a link to one) is never opened and reads as French, as does any
// content but "English" on the third line. Throws platform::IoError when the
// file cannot be looked at, written or opened, or another copy of the
// program is writing it.
text::LanguageId readLanguage(const std::filesystem::path& folder);

// Writes the settings file in folder for language. On failure the file stays
// as it was and platform::IoError is thrown; a name that is not a plain file
// (or a link to one) is never written through and fails with AccessDenied.
void writeLanguage(const std::filesystem::path& folder, text::LanguageId language);

} // namespace settings
