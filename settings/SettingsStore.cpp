/*
 * Runs the settings file's reads and writes on a drive lane, once a folder failure given at
 * construction has been ruled out.
 */
#include "settings/SettingsStore.h"

#include "settings/Settings.h"

#include <utility>

namespace settings {

SettingsStore::SettingsStore(std::filesystem::path folder, platform::IoCode folderFailure)
    : folder_(std::move(folder)),
      folderFailure_(folderFailure)
{}

void SettingsStore::checkFolder() const
{
    if (folderFailure_ != platform::IoCode::None)
        throw platform::IoError(folderFailure_);
}

text::LanguageId SettingsStore::read(const platform::Waiting& waiting)
{
    checkFolder();
    // The lambda holds its own copy of the folder, so a call that outlasts the time limit needs
    // nothing from this object.
    return lane_.run([folder = folder_](platform::Progress&) { return readLanguage(folder); }, waiting);
}

void SettingsStore::write(text::LanguageId language, const platform::Waiting& waiting)
{
    checkFolder();
    // The lane's calls return a value.
    lane_.run(
        [folder = folder_, language](platform::Progress&) {
            writeLanguage(folder, language);
            return true;
        },
        waiting);
}

} // namespace settings
