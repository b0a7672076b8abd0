#include "drives/DriveList.h"

#include <QFile>

#include <cctype>

namespace drives {

std::vector<DriveListEntry> driveListEntries(const std::vector<platform::Drive>& drives)
{
    std::vector<DriveListEntry> entries;
    for (const platform::Drive& drive : drives) {
        // Only fixed and network drives get an icon; removable and optical
        // media come and go and are not what the folders are made on.
        int image = -1;
        if (drive.kind == platform::DriveKind::Fixed)
            image = 0;
        else if (drive.kind == platform::DriveKind::Remote)
            image = 1;
        if (image < 0 || drive.text.empty())
            continue;
        entries.push_back({QString::fromStdString(drive.text), image,
                           QFile::decodeName(drive.root.native().c_str())});
    }
    return entries;
}

const platform::Drive* driveContaining(const std::vector<platform::Drive>& drives,
                                       const std::filesystem::path& path)
{
    const platform::Drive* best = nullptr;
    std::size_t bestLength = 0;
    const auto target = path.lexically_normal();
    for (const platform::Drive& drive : drives) {
        const auto root = drive.root.lexically_normal();
        // Compare whole components, so /media/a is not taken for /media/ab.
        auto r = root.begin();
        auto t = target.begin();
        std::size_t length = 0;
        for (; r != root.end() && t != target.end() && *r == *t; ++r, ++t)
            ++length;
        const bool isPrefix = r == root.end() || (r->empty() && std::next(r) == root.end());
        if (isPrefix && (best == nullptr || length > bestLength)) {
            best = &drive;
            bestLength = length;
        }
    }
    return best;
}

const platform::Drive* driveOfLetter(const std::vector<platform::Drive>& drives, char letter)
{
    const int wanted = std::tolower(static_cast<unsigned char>(letter));
    for (const platform::Drive& drive : drives) {
        if (std::tolower(static_cast<unsigned char>(drive.letter)) == wanted)
            return &drive;
    }
    return nullptr;
}

} // namespace drives
