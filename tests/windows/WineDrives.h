#pragma once

// The drives the Windows tests run on. tests/windows/run.sh makes them in a
// fresh Wine prefix before the tests start: each letter is mapped in the
// prefix's dosdevices to a real folder or loop-mounted volume.

#include "platform/Drives.h"

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport::wine {

constexpr char plainLetter = 'd';    // a folder on the host's disk, fixed
constexpr char labelledLetter = 'l'; // an ext4 volume labelled "Musique d'Été", serial 4D4B-0001
constexpr char readOnlyLetter = 'r'; // an ext4 volume mounted read-only, holding "There" and a settings file
constexpr char fullLetter = 't';     // a tiny ext4 volume filled up, holding a settings file
constexpr char networkLetter = 'n';  // a network drive, \\nas\projects, holding "Shared"
constexpr char cdLetter = 'k';       // a CD-ROM drive
constexpr char floppyLetter = 'a';   // a floppy drive
constexpr char swapLetter = 's';     // an ext4 volume, serial 5A5A-000A; "another disk" has 5A5A-000B

inline const std::string labelledName = "Musique d'\xc3\x89t\xc3\xa9";

// The host folder (a Unix path) the script made the drives in; empty, with
// a failure added to the test, when the tests were not started by the script.
std::string fixtureFolder();

// "x:\"
std::filesystem::path rootOf(char letter);

// The drive of that letter in a fresh reading of the drive table.
std::optional<platform::Drive> systemDrive(char letter);

// What the system itself says when a folder is made in the root of letter
// (0 when it is made; it is removed again).
int systemCodeOfMakingAFolderIn(char letter);

// Maps letter to another host folder for its scope, as Wine does when a disk
// is changed in a drive, and maps it back at the end. The other disk is the
// fixture's "swap-b" volume.
class OtherDiskIn {
public:
    explicit OtherDiskIn(char letter);
    ~OtherDiskIn();
    OtherDiskIn(const OtherDiskIn&) = delete;
    OtherDiskIn& operator=(const OtherDiskIn&) = delete;
    bool ok() const noexcept { return ok_; }

private:
    static void settle();
    char letter_;
    bool ok_ = false;
};

} // namespace testsupport::wine
