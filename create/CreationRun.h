#pragma once

#include "platform/DriveLane.h"
#include "platform/Drives.h"
#include "platform/Folders.h"
#include "text/Text.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace create {

// A folder that could not be made; the text names it ("Impossible to create c:\SONG").
class CreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int FSeriesLast = 255;

// "F001" ... "F255": F and the number with at least three digits.
std::vector<std::string> fSeriesNames();

// The folders of a run, in creation order: the first set, the second set,
// then F001 up to the F-series entry lastF (0 for F001; -1 for none).
std::vector<std::string> chosenFolders(bool firstSet, bool secondSet, int lastF);

// What a run did in a drive's root. A run that stopped short says why in
// failure: with failed naming the folder that could not be made, or with
// failed empty for the drive itself (not that drive any more, code 15).
struct RunResult {
    std::vector<std::string> made;                     // the folders made, in order
    std::string failed;                                // the folder that could not be made; empty when none failed
    platform::IoCode failure = platform::IoCode::None; // why the run stopped short; None when it did not
    std::vector<std::string> rootFolders; // the root's visible folders at the end (not read after a failure)

    bool complete() const noexcept { return failure == platform::IoCode::None; }
};

// Makes the missing folders among names in root, in order, each looked at
// in its turn; stops at the first that cannot be made, before the next
// folder once the drive is found unmounted, or once the caller abandoned the
// work or asked it to stop. Folders are only ever created: one that exists is
// passed over, nothing is changed. Steps progress once per folder.
RunResult makeFolders(platform::FolderRoot& root, const std::vector<std::string>& names, platform::Progress& progress);

// The whole run on one drive, as work for the drive's lane: opens the
// drive's root (a root that is not that drive any more fails the run with
// NoSuchDrive and nothing made; one that cannot be entered fails its first
// folder), makes the folders, then reads the root for the folder tree.
// Every failure of the run is in its result.
struct CreationJob {
    platform::Drive drive;
    std::vector<std::string> names;
    std::shared_ptr<platform::MountCheck> known; // what the last call on the drive learnt of its mount; may be null

    RunResult operator()(platform::Progress& progress) const;
};

// Throws what the error box of a run that stopped short says: the folder
// that could not be made (CreateError), or the drive's I/O error. Does
// nothing for a complete run.
void throwFailure(char letter, const RunResult& result, text::LanguageId language);

// "c:\SONG": the drive letter as shown, ":\" and the name.
std::string shownPath(char letter, std::string_view name);

// "Creation of directory c:\SONG" / "Création du répertoire c:\SONG".
std::string statusText(char letter, std::string_view name, text::LanguageId language);

// The failure of a folder, in the words of the error box.
CreateError createError(char letter, std::string_view name, text::LanguageId language);

} // namespace create
