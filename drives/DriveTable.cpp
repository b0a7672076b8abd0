/*
 * Keeps the drives read at start-up and finds one by letter or by path. Both searches return a
 * pointer into the table's own vector, so it is valid only while the table lives.
 */
#include "drives/DriveTable.h"

#include <cctype>

namespace drives {

DriveTable::DriveTable(std::vector<platform::Drive> drives) : drives_(std::move(drives)) {}

const platform::Drive* DriveTable::ofLetter(char letter) const
{
    const int wanted = std::tolower(static_cast<unsigned char>(letter));
    for (const platform::Drive& drive : drives_) {
        if (std::tolower(static_cast<unsigned char>(drive.letter)) == wanted)
            return &drive;
    }
    return nullptr;
}

const platform::Drive* DriveTable::containing(const std::filesystem::path& path) const
{
    const platform::Drive* best = nullptr;
    std::size_t bestLength = 0;
    const auto target = path.lexically_normal();
    for (const platform::Drive& drive : drives_) {
        const auto root = drive.mountPoint.lexically_normal();
        // Compare whole components, so /media/a is not taken for /media/ab.
        auto r = root.begin();
        auto t = target.begin();
        std::size_t length = 0;
        for (; r != root.end() && t != target.end() && platform::sameComponent(*r, *t); ++r, ++t)
            ++length;
        // A mount point ending in a slash yields a last empty component, which must not spoil the
        // match.
        const bool isPrefix = r == root.end() || (r->empty() && std::next(r) == root.end());
        // For /media/a/x, the root / matches with 1 component and /media/a with 3, so the latter
        // wins; on equal lengths the earlier drive stays.
        if (isPrefix && (best == nullptr || length > bestLength)) {
            best = &drive;
            bestLength = length;
        }
    }
    return best;
}

} // namespace drives
