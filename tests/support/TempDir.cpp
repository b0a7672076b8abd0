/*
 * Makes a folder under a random numbered name and removes it with its content in the destructor.
 */
#include "tests/support/TempDir.h"

#include <random>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir(const char* prefix) : TempDir(fs::temp_directory_path(), prefix) {}

TempDir::TempDir(const fs::path& parent, const char* prefix)
{
    std::random_device seed;
    std::mt19937_64 gen(seed());
    for (;;) {
        const fs::path candidate = parent / (prefix + std::to_string(gen() % 100000000000ULL));
        std::error_code ec;
        // An existing folder gives false without an error, so a taken name only means another
        // draw; a real error throws.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
        if (ec)
            throw fs::filesystem_error("cannot make a temporary folder", candidate, ec);
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

} // namespace testsupport
