#include "platform/Files.h"
#include "platform/IoError.h"
#include "settings/SettingsFile.h"
#include "tests/support/TempFs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

using settings::languageFromBytes;
using testsupport::LoopMount;
using testsupport::TempDir;

namespace {

std::string withHeader(const std::string& third)
{
    return "Settings File of Quazel Directory Creator\r\nLanguage :\r\n" + third;
}

int ioCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::IoError& e) {
        return platform::toInt(e.code());
    }
    return 0;
}

} // namespace

TEST(SettingsBytes, ExactFileForEachLanguage)
{
    EXPECT_EQ(settings::settingsBytes(text::English),
              "Settings File of Quazel Directory Creator\r\nLanguage :\r\nEnglish\r\n");
    EXPECT_EQ(settings::settingsBytes(text::French),
              "Settings File of Quazel Directory Creator\r\nLanguage :\r\nFrench\r\n");
}

TEST(SettingsReader, LanguageFromContent)
{
    const std::string longLine(100000, 'x');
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
        {std::string("a\r\nb\r\nEnglish\0", 16), text::French},
    };
    for (const auto& [bytes, language] : cases)
        EXPECT_EQ(languageFromBytes(bytes), language) << bytes.substr(0, 80);
}

TEST(SettingsReader, ChunkBoundariesDoNotMatter)
{
    const std::string samples[] = {withHeader("English\r\n"), "a\r\nb\r\n\nEnglish", "a\rb\r\nEnglish\r", withHeader("English ")};
    for (const std::string& bytes : samples) {
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            settings::LanguageReader reader;
            if (reader.feed(std::string_view(bytes).substr(0, cut)))
                reader.feed(std::string_view(bytes).substr(cut));
            EXPECT_EQ(reader.language(), languageFromBytes(bytes)) << cut;
        }
    }
}

TEST(SettingsFiles, RealFailuresCarryTheirCodes)
{
    TempDir dir;
    const auto file = settings::settingsPath(dir.path());
    EXPECT_EQ(ioCode([&] { platform::File::openForReading(file); }), 2);
    EXPECT_EQ(ioCode([&] { platform::File::createForWriting(dir.path() / "gone" / "MOKRAN.cfg"); }), 2);

    // A folder named like the file: it is no file, and it cannot be written.
    std::filesystem::create_directory(file);
    EXPECT_FALSE(platform::fileExists(file));
    EXPECT_EQ(ioCode([&] { platform::File::createForWriting(file); }), 5);
}

TEST(SettingsFiles, WriteThenReadBack)
{
    TempDir dir;
    const auto file = settings::settingsPath(dir.path());
    std::ofstream(file, std::ios::binary) << std::string(5000, 'z');  // longer than the new content
    {
        platform::File out = platform::File::createForWriting(file);
        out.write(settings::settingsBytes(text::French));
        out.close();
    }
    EXPECT_TRUE(platform::fileExists(file));
    platform::File in = platform::File::openForReading(file);
    std::string bytes(200, '\0');
    bytes.resize(in.read(bytes.data(), bytes.size()));
    in.close();
    EXPECT_EQ(bytes, settings::settingsBytes(text::French));
}

TEST(SettingsFiles, AnotherWriterHoldsTheFile)
{
    TempDir dir;
    const auto file = settings::settingsPath(dir.path());
    std::ofstream(file) << "x";
    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(ioCode([&] { platform::File::openForReading(file); }), 32);
    EXPECT_EQ(ioCode([&] { platform::File::createForWriting(file); }), 32);
    ::close(fd);
    EXPECT_EQ(ioCode([&] { platform::File::openForReading(file); }), 0);
}

TEST(SettingsFiles, ReadOnlyAndFullFilesystems)
{
    LoopMount mount("ext4", 8, "-m 0");
    if (!mount.ok())
        GTEST_SKIP() << mount.error();
    const auto file = settings::settingsPath(mount.mountPoint());
    std::ofstream(file, std::ios::binary) << settings::settingsBytes(text::English);

    // Fill the disk, then the whole content is refused when it is written out.
    {
        std::ofstream filler(mount.mountPoint() / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()))
            ;
    }
    std::filesystem::remove(file);
    EXPECT_EQ(ioCode([&] {
                  platform::File out = platform::File::createForWriting(file);
                  out.write(std::string(1 << 20, 'x'));
                  out.close();
              }),
              112);

    ASSERT_TRUE(mount.remountReadOnly());
    EXPECT_EQ(ioCode([&] { platform::File::createForWriting(file); }), 19);
}
