#pragma once

#include "app/Dialogs.h"
#include "platform/Drives.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

namespace app {

// What the main window takes from the machine. The program fills it from the
// system; tests fill it with temporary folders and their own drive tables.
struct Environment {
    std::filesystem::path settingsFolder;   // where the settings file lives
    QString title;                          // caption of message and error boxes
    std::function<std::vector<platform::Drive>()> readDrives;
    std::filesystem::path workingDirectory; // its drive is listed first
    Dialogs::Runner dialogRunner;           // empty: the boxes run themselves
};

// The environment of the running program: the executable's folder and name,
// the system's drives and the current directory.
Environment systemEnvironment();

// The executable's file name without its folder and without anything from its
// first "." on, capitalised: "MOKRAN.EXE" and "mokran" both give "Mokran".
QString applicationTitle(const std::filesystem::path& executable);

} // namespace app
