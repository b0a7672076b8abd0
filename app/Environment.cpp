#include "app/Environment.h"

#include "drives/PathText.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace fs = std::filesystem;

namespace app {

Environment systemEnvironment()
{
    Environment env;
    try {
        const fs::path exe = platform::executablePath();
        // MOKRAN_INSTALLED_BINDIR: the folder the build installs the program to.
        env.settingsFolder =
            runsInstalled(exe, MOKRAN_INSTALLED_BINDIR) ? userConfigFolder(exe.filename()) : exe.parent_path();
        env.title = applicationTitle(exe);
    } catch (const platform::IoError& e) {
        // The name the program was started by still gives the boxes their title.
        env.settingsFolderFailure = e.code();
        const QStringList arguments = QCoreApplication::arguments();
        env.title = applicationTitle(
            arguments.isEmpty() ? fs::path("mokran") : fs::path(QFile::encodeName(arguments.front()).toStdString()));
    }
    env.readDrives = &platform::systemDrives;
    std::error_code ec;
    env.workingDirectory = fs::current_path(ec);
    return env;
}

bool runsInstalled(const fs::path& executable, const fs::path& installedFolder)
{
    if (installedFolder.empty())
        return false;
    // The system names the executable by its real path; the configured folder
    // may be reached through a link (/bin on a merged /usr).
    std::error_code ec;
    const fs::path installed = fs::weakly_canonical(installedFolder, ec);
    return !ec && executable.parent_path() == installed;
}

fs::path userConfigFolder(const fs::path& program)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The base-directory rules say a relative XDG_CONFIG_HOME is to be ignored;
    // Qt before 6.5 hands it on as it is, which would tie the file to the
    // current directory.
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    fs::path folder = fs::path(QFile::encodeName(base).toStdString()) / program;

    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        std::error_code ec;
        if (fs::create_directory(made, ec))
            fs::permissions(made, fs::perms::owner_all, ec);
    }
    return folder;
}

QString applicationTitle(const fs::path& executable)
{
    QString name = drives::pathText(executable.filename());
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

} // namespace app
