#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace create {

// A set of folders the option strip offers behind a check box of its own.
struct FolderSet {
    std::string_view key;                // its check box is "<key>Box", in the form's frame "<key>Frame"
    std::string_view caption;            // the check box's caption, the same in both languages
    std::vector<std::string_view> names; // in creation order
    bool chosenAtStart = false;          // its box is ticked when the window opens
};

// The sets of fixed names, in the option strip's order, which is the order
// a run makes them in; the F-series comes after them.
const std::vector<FolderSet>& folderSets();

inline constexpr std::string_view FSeriesCaption = "F001...Fxxx";
inline constexpr int FSeriesLast = 255;

// "F001" ... "F255": F and the number with at least three digits.
std::vector<std::string> fSeriesNames();

// The folders of a run, in creation order: the names of every set chosen
// says yes to, then F001 up to the F-series entry lastF (0 for F001; -1 for
// none).
std::vector<std::string> chosenFolders(const std::function<bool(const FolderSet&)>& chosen, int lastF);

} // namespace create
