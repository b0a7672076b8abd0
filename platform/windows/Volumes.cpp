/*
 * Works out which volume or share a drive root stands for, so that a root opened later can be
 * compared with what was recorded. The drive letter is first looked up as a network connection;
 * only without one is the volume behind the open handle asked. A system call that fails gives an
 * empty result, not an exception.
 */
#include "platform/windows/Volumes.h"

#include <winnetwk.h>

#include <cstdio>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

Handle openFolder(const fs::path& dir)
{
    // Backup semantics is what lets CreateFileW open a folder at all.
    return Handle(::CreateFileW(dir.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

wchar_t driveLetterOf(const fs::path& path)
{
    const std::wstring& text = path.native();
    // A path such as "\\server\share" has no colon in second place and gives 0, which
    // connectionName answers with an empty name.
    if (text.size() >= 2 && text[1] == L':'
        && ((text[0] >= L'a' && text[0] <= L'z') || (text[0] >= L'A' && text[0] <= L'Z')))
        return text[0];
    return 0;
}

std::wstring connectionName(wchar_t letter)
{
    if (letter == 0)
        return {};
    const wchar_t local[] = {letter, L':', L'\0'};
    std::vector<wchar_t> remote(MAX_PATH + 1);
    // When the buffer is too small, the system puts the length it needs in size, and the second
    // attempt uses that.
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD size = static_cast<DWORD>(remote.size());
        const DWORD result = ::WNetGetConnectionW(local, remote.data(), &size);
        // A remembered connection that is not up names its share all the same.
        if (result == NO_ERROR || result == ERROR_CONNECTION_UNAVAIL)
            return std::wstring(remote.data());
        if (result != ERROR_MORE_DATA)
            return {};
        remote.resize(size + 1);
    }
    return {};
}

std::optional<VolumeFacts> volumeFacts(HANDLE handle)
{
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0;
    if (!::GetVolumeInformationByHandleW(handle, label, MAX_PATH + 1, &serial, nullptr, nullptr, fileSystem,
                                         MAX_PATH + 1))
        return std::nullopt;
    char serialText[16];
    // Zero padding keeps both halves at four digits: 0x0012ABCD becomes "0012-ABCD".
    std::snprintf(serialText, sizeof serialText, "%04lX-%04lX", static_cast<unsigned long>(serial >> 16),
                  static_cast<unsigned long>(serial & 0xffff));
    return VolumeFacts{toUtf8(label), MountIdentity{serialText, toUtf8(fileSystem), {}, {}}};
}

std::optional<MountIdentity> identityNow(const fs::path& root, HANDLE handle)
{
    // A share is identified by its connection name alone; the handle is not asked then.
    if (std::wstring connection = connectionName(driveLetterOf(root)); !connection.empty())
        return MountIdentity{toUtf8(connection), {}, {}, {}};
    if (std::optional<VolumeFacts> facts = volumeFacts(handle))
        return std::move(facts->identity);
    return std::nullopt;
}

} // namespace platform
