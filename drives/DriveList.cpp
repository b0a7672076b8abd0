/*
 * Turns the drives into captions and list entries. driveListEntries picks an image by drive kind,
 * takes the text from driveCaption and drops a drive that lacks either, so removable, optical and
 * RAM drives have a caption but no entry.
 */
#include "drives/DriveList.h"

#include "drives/PathText.h"

namespace drives {

namespace {

QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QString driveCaption(const platform::Drive& drive)
{
    QString prefix = QString(QChar::fromLatin1(drive.letter)) + u':';
    switch (drive.kind) {
    case platform::DriveKind::Fixed:
    case platform::DriveKind::CdRom:
    // An empty label still gives the brackets, as in "c: []".
    case platform::DriveKind::RamDisk: return prefix + QStringLiteral(" [") + fromUtf8(drive.label).toLower() + u']';
    case platform::DriveKind::Removable: return prefix;
    case platform::DriveKind::Remote: {
        // Without a host the share is left out as well, even if it is known.
        if (drive.remoteHost.empty())
            return prefix + QStringLiteral(" []");
        QString name = QStringLiteral(" \\\\") + fromUtf8(drive.remoteHost);
        if (!drive.remoteShare.empty())
            name += u'\\' + fromUtf8(drive.remoteShare);
        // Only the name is lowered, the letter stays as given: X with host SRV and share Data
        // reads "X: \\srv\data".
        return prefix + name.toLower();
    }
    case platform::DriveKind::Unknown:
    case platform::DriveKind::NoRoot: break;
    }
    return {};
}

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
        const QString caption = driveCaption(drive);
        if (image < 0 || caption.isEmpty())
            continue;
        entries.push_back({caption, drive.letter, image, pathText(drive.mountPoint)});
    }
    return entries;
}

} // namespace drives
