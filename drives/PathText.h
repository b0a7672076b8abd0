#pragma once

#include <QFile>
#include <QString>

#include <filesystem>
#include <string>

namespace drives {

// A path as text: bytes as the system names files on Linux (UTF-8, with
// replacement characters where they are not), UTF-16 on Windows. The
// overload that fits the system's path type is the one used.
inline QString pathText(const std::string& native)
{
    return QFile::decodeName(native.c_str());
}

inline QString pathText(const std::wstring& native)
{
    return QString::fromStdWString(native);
}

inline QString pathText(const std::filesystem::path& path)
{
    return pathText(path.native());
}

} // namespace drives
