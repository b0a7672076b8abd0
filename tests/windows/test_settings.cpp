// The settings file on Windows, on the drives tests/windows/run.sh makes:
// sharing modes, attributes and the system's own error codes.

#include "platform/Files.h"
#include "platform/IoError.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/windows/WineDrives.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using namespace testsupport;
namespace wine = testsupport::wine;

namespace {

// A handle another copy of the program would hold on the settings file.
HANDLE otherCopy(const fs::path& file, DWORD access)
{
    // Sharing reading only is what makes later writers fail. OPEN_EXISTING never creates the file,
    // so a missing one gives INVALID_HANDLE_VALUE.
    return ::CreateFileW(file.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

// Windows checks a new open against the existing handles in both directions: each side's access
// must be allowed by the other's share mode. Each kind of handle is held in turn and closed before
// the next.
TEST(WindowsSettings, TwoHandlesOnTheFileFollowTheSharingRule)
{
    TempDir dir;
    const fs::path file = settings::settingsPath(dir.path());
    settings::writeLanguage(dir.path(), text::English);
    // Built from the setting, not read from the file, so the later comparison also checks what was
    // first written.
    const std::string before = settings::settingsBytes(text::English);

    // Another copy reading it: this one may read too, but not write.
    HANDLE reader = otherCopy(file, GENERIC_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(settings::readLanguage(dir.path()), text::English);
    // The reader shares no writing, so this fails with 32, ERROR_SHARING_VIOLATION.
    EXPECT_EQ(ioCode([&] { settings::writeLanguage(dir.path(), text::French); }), 32);
    ::CloseHandle(reader);

    // Another copy writing it: this one may do neither.
    HANDLE writer = otherCopy(file, GENERIC_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // The other handle would share reading, but readLanguage's own open does not share writing, so
    // it is refused too.
    EXPECT_EQ(ioCode([&] { settings::readLanguage(dir.path()); }), 32);
    EXPECT_EQ(ioCode([&] { settings::writeLanguage(dir.path(), text::French); }), 32);
    ::CloseHandle(writer);

    EXPECT_EQ(readBytes(file), before);
    // A refused write must not leave a temporary file beside the settings.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});

    // While this copy reads it, another copy cannot write it.
    std::optional<platform::File> reading = platform::File::openForReading(file);
    ASSERT_TRUE(reading);
    EXPECT_EQ(otherCopy(file, GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Has to come before the write, which this program's own open reader would otherwise block.
    reading->close();
    settings::writeLanguage(dir.path(), text::French);
    EXPECT_EQ(settings::readLanguage(dir.path()), text::French);
}

// Each attribute is tried on a freshly written file. The write must fail with 5,
// ERROR_ACCESS_DENIED, while the old language stays readable.
TEST(WindowsSettings, FilesTheSystemWouldNotOverwriteStayAsTheyWere)
{
    TempDir dir;
    const fs::path file = settings::settingsPath(dir.path());
    const std::string before = settings::settingsBytes(text::English);
    for (const DWORD attributes :
         {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}}) {
        // Relies on the normal attributes set at the end of the previous round; a leftover one
        // would make this write throw.
        settings::writeLanguage(dir.path(), text::English);
        ASSERT_TRUE(::SetFileAttributesW(file.c_str(), attributes));
        EXPECT_EQ(ioCode([&] { settings::writeLanguage(dir.path(), text::French); }), 5) << attributes;
        EXPECT_EQ(settings::readLanguage(dir.path()), text::English) << attributes;
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"}) << attributes;
        ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
    EXPECT_EQ(readBytes(file), before);
    // The parent folder is not created on the way: gone does not exist, so the answer is 3, path
    // not found.
    EXPECT_EQ(ioCode([&] { platform::replaceFile(dir.path() / "gone" / "MOKRAN.cfg", "x"); }), 3);
}

TEST(WindowsSettings, AReadOnlyOrFullVolumeKeepsThePreviousFile)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    struct Case {
        char letter;
        int code;
    };
    for (const Case c : {Case{wine::readOnlyLetter, wine::systemCodeOfMakingAFolderIn(wine::readOnlyLetter)},
                         Case{wine::fullLetter, 112}}) {
        const fs::path root = wine::rootOf(c.letter);
        // Taken before the attempt, so that the comparison after it catches a leftover file
        // whatever else the volume holds.
        const std::set<std::string> names = namesIn(root);
        EXPECT_EQ(settings::readLanguage(root), text::English) << c.letter;
        // The read-only volume must give the code just probed on it, the full one 112,
        // ERROR_DISK_FULL.
        EXPECT_EQ(ioCode([&] { settings::writeLanguage(root, text::French); }), c.code) << c.letter;
        EXPECT_EQ(readBytes(settings::settingsPath(root)), settings::settingsBytes(text::English)) << c.letter;
        EXPECT_EQ(namesIn(root), names) << c.letter;
    }
}

TEST(WindowsFiles, KindsAndTheExecutablesPath)
{
    TempDir dir;
    std::ofstream(dir.path() / "plain") << "x";
    EXPECT_EQ(platform::fileKind(dir.path() / "plain"), platform::FileKind::Regular);
    EXPECT_EQ(platform::fileKind(dir.path()), platform::FileKind::Folder);
    EXPECT_EQ(platform::fileKind(dir.path() / "missing"), platform::FileKind::None);
    // NUL is a device name on Windows: it is there, but is neither a file nor a folder.
    EXPECT_EQ(platform::fileKind("NUL"), platform::FileKind::Other);

    // The running test program serves as the example: its path must be complete and lead to a real
    // file.
    const fs::path self = platform::executablePath();
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_EQ(self.extension(), ".exe");
    EXPECT_EQ(platform::fileKind(self), platform::FileKind::Regular);
}
