// Feeds arbitrary bytes to the settings reader. Besides not crashing, the
// streaming reader must agree with a plain whole-file reading of the same
// bytes, wherever the input is cut into chunks.
#include "settings/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

text::LanguageId plainReading(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::string line;
    int number = 1;
    for (std::size_t i = 0; i < bytes.size() && number <= 3; ++i) {
        if (bytes[i] == '\r') {
            if (number == 3)
                break;
            ++number;
            line.clear();
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += bytes[i];
        }
    }
    return number == 3 && line == "English" ? text::English : text::French;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const text::LanguageId whole = settings::languageFromBytes(bytes);
    if (whole != plainReading(bytes))
        std::abort();
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    settings::LanguageReader reader;
    if (reader.feed(bytes.substr(0, cut)))
        reader.feed(bytes.substr(cut));
    if (reader.language() != whole)
        std::abort();
    return 0;
}
