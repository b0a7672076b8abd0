#pragma once

#include "app/Dialogs.h"
#include "platform/Drives.h"
#include "platform/IoError.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace app {

// What the main window takes from the machine. The program fills it from the
// system; tests fill it with temporary folders and their own drive tables.
struct Environment {
    std::filesystem::path settingsFolder; // where the settings file lives
    // Why there is no settings folder (the executable's own path could not be
    // read: no /proc in a sandbox); None when there is one. Reading and
    // writing the settings then fail with it, and nothing is written elsewhere.
    platform::IoCode settingsFolderFailure = platform::IoCode::None;
    QString title; // caption of message and error boxes
    std::function<std::vector<platform::Drive>()> readDrives;
    std::filesystem::path workingDirectory; // its drive is listed first
    Dialogs::Runner dialogRunner;           // empty: the boxes run themselves
    // How long a drive may take to answer before the window gives up on it.
    std::chrono::milliseconds driveTimeLimit{8000};
};

// The environment of the running program: the settings folder (see
// runsInstalled), the executable's name, the system's drives and the current
// directory.
Environment systemEnvironment();

// True when the executable runs from installedFolder, the folder the build
// installs the program to (fixed when it was configured; empty: none). An
// installed copy keeps its settings in the user's configuration folder; a copy
// anywhere else (its build folder, a package unpacked elsewhere) beside itself.
bool runsInstalled(const std::filesystem::path& executable, const std::filesystem::path& installedFolder);

// The user's configuration folder of a program, as QStandardPaths names it:
// $XDG_CONFIG_HOME/<program>, or ~/.config/<program> when that variable is
// missing, empty or relative. Missing folders are made (private to the user);
// when that fails, writing the settings file there reports why.
std::filesystem::path userConfigFolder(const std::filesystem::path& program);

// The executable's file name without its folder and without anything from its
// first "." on, capitalised: "MOKRAN.EXE" and "mokran" both give "Mokran".
QString applicationTitle(const std::filesystem::path& executable);

} // namespace app
