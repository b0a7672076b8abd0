#pragma once

#include <string>
#include <vector>

namespace create {

inline constexpr int FSeriesLast = 255;

// "F001" ... "F255": F and the number with at least three digits.
std::vector<std::string> fSeriesNames();

// The folders of a run, in creation order: the first set, the second set,
// then F001 up to the F-series entry lastF (0 for F001; -1 for none).
std::vector<std::string> chosenFolders(bool firstSet, bool secondSet, int lastF);

} // namespace create
