#pragma once

#include "platform/IoError.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

// Small file helpers the tests share, on Linux and on Windows.
namespace testsupport {

inline std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// The names in a folder, as UTF-8: to see what a run made, or that no
// temporary file stayed behind.
inline std::set<std::string> namesIn(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().u8string());
    return names;
}

// The I/O code action throws, or 0 when it ends normally.
inline int ioCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::IoError& e) {
        return platform::toInt(e.code());
    }
    return 0;
}

} // namespace testsupport
