/*
 * Lets the Windows tests look at Wine's drive letters and swap the volume behind one of them. The
 * host folder comes from the environment; OtherDiskIn joins it with a volume's name and hands the
 * path to mapLetter, which asks Wine's mount manager for the change. Its constructor and its
 * destructor both wait afterwards, so that later file calls see the new volume. Check ok() before
 * relying on the swap.
 */
#include "tests/windows/WineDrives.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace testsupport::wine {

namespace {

// Wine's mount manager takes a drive letter's new host folder through this
// request of its own (winecfg uses it too).
struct UnixDrive {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};
constexpr DWORD defineUnixDrive = CTL_CODE(0x6d, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

bool mapLetter(char letter, const std::string& hostFolder, UINT type)
{
    // One buffer carries the fixed part, the path and its terminator: a 10-character path needs
    // sizeof(UnixDrive) + 11 bytes, and the size field reports that total.
    std::vector<char> request(sizeof(UnixDrive) + hostFolder.size() + 1, '\0');
    UnixDrive drive{};
    drive.size = static_cast<ULONG>(request.size());
    drive.type = type;
    drive.letter = static_cast<WCHAR>(letter);
    drive.mountPointOffset = sizeof(UnixDrive);
    std::memcpy(request.data(), &drive, sizeof drive);
    std::memcpy(request.data() + sizeof drive, hostFolder.c_str(), hostFolder.size() + 1);
    const HANDLE manager = ::CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE)
        return false;
    // Without an OVERLAPPED, DeviceIoControl needs a place for the byte count even when there is
    // no output.
    DWORD returned = 0;
    const bool ok = ::DeviceIoControl(manager, defineUnixDrive, request.data(), static_cast<DWORD>(request.size()),
                                      nullptr, 0, &returned, nullptr);
    ::CloseHandle(manager);
    return ok;
}

} // namespace

std::string fixtureFolder()
{
    const char* folder = std::getenv("MOKRAN_WINE_FIXTURE");
    if (folder == nullptr || *folder == '\0') {
        ADD_FAILURE() << "no test drives: run the Windows tests through tests/windows/run.sh";
        return {};
    }
    return folder;
}

std::filesystem::path rootOf(char letter)
{
    return std::filesystem::path(std::wstring{static_cast<wchar_t>(letter), L':', L'\\'});
}

std::optional<platform::Drive> systemDrive(char letter)
{
    for (platform::Drive& drive : platform::systemDrives()) {
        if (drive.letter == letter)
            return std::move(drive);
    }
    return std::nullopt;
}

int systemCodeOfMakingAFolderIn(char letter)
{
    const std::filesystem::path probe = rootOf(letter) / "Probe";
    if (::CreateDirectoryW(probe.c_str(), nullptr)) {
        ::RemoveDirectoryW(probe.c_str());
        return 0;
    }
    // Read straight after the failed creation, before another system call can replace the code.
    return static_cast<int>(::GetLastError());
}

OtherDiskIn::OtherDiskIn(char letter) : letter_(letter)
{
    const std::string folder = fixtureFolder();
    ok_ = !folder.empty() && mapLetter(letter, folder + "/swap-b", DRIVE_FIXED);
    settle();
}

void OtherDiskIn::settle()
{
    // Wine's file layer keeps what it knows of the letters for up to a second.
    ::Sleep(1100);
}

// Restores swap-a whatever the letter, so the class suits only a letter that started on that
// volume. After a failed mapping nothing is put back.
OtherDiskIn::~OtherDiskIn()
{
    if (ok_ && !mapLetter(letter_, fixtureFolder() + "/swap-a", DRIVE_FIXED))
        ADD_FAILURE() << "the first disk could not be put back in " << letter_ << ":";
    settle();
}

} // namespace testsupport::wine
