// The settings file's bytes, its reader and the cases of reading and writing
// it where Linux and Windows behave alike; each system's own cases (sharing,
// full and read-only volumes) are in its own test files.

#include "platform/Files.h"
#include "platform/IoError.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

using settings::languageFromBytes;
using namespace testsupport;

namespace {

// Checks the settings bytes from pure parsing up to the disk. The first cases compare generated
// bytes and parsed languages held in memory, then feed the same kind of bytes to the streaming
// reader in two pieces. The last cases go through a real folder, where reading can itself create
// the file and writing replaces it whole. Content that is not understood gives French, while an
// absent file gives English.
std::string withHeader(const std::string& third)
{
    // The argument is appended as it is, so each case brings its own line end or leaves it out.
    return "Settings File of Quazel Directory Creator\r\nLanguage :\r\n" + third;
}

} // namespace

TEST(SettingsBytes, ExactFileForEachLanguage)
{
    EXPECT_EQ(settings::settingsBytes(text::English),
              "Settings File of Quazel Directory Creator\r\nLanguage :\r\nEnglish\r\n");
    EXPECT_EQ(settings::settingsBytes(text::French),
              "Settings File of Quazel Directory Creator\r\nLanguage :\r\nFrench\r\n");
}

// The third line must be exactly "English", case and spaces included; otherwise the answer is
// French. The last case needs its explicit length: 6 bytes for two lines, 7 for the word and 1 for
// the NUL make 14. Without it the string would end before the NUL and read as English.
TEST(SettingsReader, LanguageFromContent)
{
    // Serves both as lines to skip and as a tail that spoils a third line beginning with
    // "English".
    const std::string longLine(100000, 'x');
    // clang-format off
    const std::pair<std::string, text::LanguageId> cases[] = {
        {withHeader("English\r\n"), text::English},
        {withHeader("English"), text::English},                 // no line end after it
        {withHeader("English\r"), text::English},
        {withHeader("English\r\nFrench\r\n"), text::English},   // later lines ignored
        {"a\rb\rEnglish\r", text::English},                     // CR alone ends a line
        {"a\r\nb\rEnglish", text::English},
        {withHeader("English\x1a"), text::English},             // Ctrl-Z after line 3
        {longLine + "\r\n" + longLine + "\r\nEnglish\r\n", text::English},
        {withHeader("French\r\n"), text::French},
        {withHeader("english\r\n"), text::French},
        {withHeader("English \r\n"), text::French},
        {withHeader(" English\r\n"), text::French},
        {withHeader("Englis\r\n"), text::French},
        {withHeader("English" + longLine), text::French},
        {withHeader("\r\n"), text::French},
        {"Settings\nLanguage :\nEnglish\n", text::French},     // LF alone is no line end
        {"a\r\nb\r\n\nEnglish\r\n", text::French},              // the LF is part of line 3
        {"a\r\n\x1a" "b\r\nEnglish\r\n", text::French},         // Ctrl-Z before line 3
        {"a\r\nb\r\nEng\x1alish\r\n", text::French},
        {"", text::French},
        {"only one line\r\n", text::French},
        {"a\r\nb\r\n", text::French},                           // past the end reads empty
        {std::string("a\r\nb\r\nEnglish\0", 14), text::French},
    };
    // clang-format on
    for (const auto& [bytes, language] : cases)
        EXPECT_EQ(languageFromBytes(bytes), language) << bytes.substr(0, 80);
}

TEST(SettingsReader, ChunkBoundariesDoNotMatter)
{
    const std::string samples[] = {withHeader("English\r\n"), "a\r\nb\r\n\nEnglish", "a\rb\r\nEnglish\r",
                                   withHeader("English ")};
    for (const std::string& bytes : samples) {
        // Both ends are included, so an empty first piece and an empty second piece are tried too.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            settings::LanguageReader reader;
            // A false result means the reader wants no more bytes, so the second piece is then
            // withheld.
            if (reader.feed(std::string_view(bytes).substr(0, cut)))
                reader.feed(std::string_view(bytes).substr(cut));
            EXPECT_EQ(reader.language(), languageFromBytes(bytes)) << cut;
        }
    }
}

TEST(SettingsFiles, AMissingFileIsWrittenInEnglishThenReadAndEachWriteReplacesIt)
{
    TempDir dir;
    const auto file = settings::settingsPath(dir.path());
    // The folder is new and empty, so this read also creates the file checked next.
    EXPECT_EQ(settings::readLanguage(dir.path()), text::English);
    EXPECT_EQ(readBytes(file), settings::settingsBytes(text::English));

    writeBytes(file, std::string(5000, 'z')); // longer than the new content
    settings::writeLanguage(dir.path(), text::French);
    // Equality also shows that no tail of the 5000 old bytes is left.
    EXPECT_EQ(readBytes(file), settings::settingsBytes(text::French));
    EXPECT_EQ(settings::readLanguage(dir.path()), text::French);
    // No helper file may stay beside the settings after a write.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
}

TEST(SettingsFiles, AFolderNamedLikeTheFileIsNoFileAndCannotBeWritten)
{
    TempDir dir;
    const auto file = settings::settingsPath(dir.path());
    // Must come before the folder is created, while nothing has that name.
    EXPECT_EQ(ioCode([&] { platform::File::openForReading(file); }), 2);

    std::filesystem::create_directory(file);
    EXPECT_EQ(platform::fileKind(file), platform::FileKind::Folder);
    EXPECT_EQ(ioCode([&] { platform::replaceFile(file, "x"); }), 5);
    // Unlike an absent file, a folder in its place makes the read fail instead of giving a default
    // language.
    EXPECT_EQ(ioCode([&] { settings::readLanguage(dir.path()); }), 5);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
    // The failed replacement must leave nothing inside the folder either.
    EXPECT_TRUE(std::filesystem::is_empty(file));
}
