#include "settings/Settings.h"

#include "platform/Files.h"
#include "settings/SettingsFile.h"

#include <array>
#include <optional>
#include <string_view>

namespace settings {

text::LanguageId readLanguage(const std::filesystem::path& folder)
{
    const std::filesystem::path path = settingsPath(folder);
    const platform::FileKind kind = platform::fileKind(path);
    platform::removeUnfinishedReplacements(path);
    switch (kind) {
    case platform::FileKind::Regular: break;
    case platform::FileKind::Other:
        // Opening a FIFO could wait for ever and a device could read without
        // end: neither holds settings.
        return text::French;
    case platform::FileKind::None: // only "no such file": any other failure to look was thrown
    case platform::FileKind::Folder:
        // A folder of that name counts as no file: writing fails on it.
        writeLanguage(folder, text::English);
        break;
    }

    std::optional<platform::File> file = platform::File::openForReading(path);
    if (!file)
        return text::French;
    LanguageReader reader;
    std::array<char, 4096> chunk{};
    for (;;) {
        const std::size_t n = file->read(chunk.data(), chunk.size());
        if (n == 0 || !reader.feed(std::string_view(chunk.data(), n)))
            break;
    }
    file->close();
    return reader.language();
}

void writeLanguage(const std::filesystem::path& folder, text::LanguageId language)
{
    platform::replaceFile(settingsPath(folder), settingsBytes(language));
}

} // namespace settings
