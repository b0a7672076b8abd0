#include "app/Environment.h"

#include "platform/Files.h"

#include <QFile>

namespace app {

Environment systemEnvironment()
{
    Environment env;
    const std::filesystem::path exe = platform::executablePath();
    env.settingsFolder = exe.parent_path();
    env.title = applicationTitle(exe);
    env.readDrives = &platform::systemDrives;
    std::error_code ec;
    env.workingDirectory = std::filesystem::current_path(ec);
    return env;
}

QString applicationTitle(const std::filesystem::path& executable)
{
    QString name = QFile::decodeName(executable.filename().native().c_str());
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

} // namespace app
