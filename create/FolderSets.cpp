/*
 * Holds the fixed folder sets and builds a run's list of names from them. chosenFolders asks its
 * predicate about each set in table order, then appends the F-series cut to length, so the order
 * of the table is the order of the result.
 */
#include "create/FolderSets.h"

#include <algorithm>
#include <iterator>

namespace create {

const std::vector<FolderSet>& folderSets()
{
    // clang-format off
    static const std::vector<FolderSet> sets = {
        {"defaultFolders", "SONG , D1...D7 , IN", {"SONG", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "IN"}, true},
        {"userFolders", "U1...U9", {"U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"}, false},
    };
    // clang-format on
    return sets;
}

std::vector<std::string> fSeriesNames()
{
    std::vector<std::string> names;
    names.reserve(FSeriesLast);
    for (int k = 1; k <= FSeriesLast; ++k) {
        const char digits[] = {'F', char('0' + k / 100), char('0' + k / 10 % 10), char('0' + k % 10)};
        names.emplace_back(digits, sizeof digits);
    }
    return names;
}

std::vector<std::string> chosenFolders(const std::function<bool(const FolderSet&)>& chosen, int lastF)
{
    std::vector<std::string> names;
    for (const FolderSet& set : folderSets()) {
        if (chosen(set))
            names.insert(names.end(), set.names.begin(), set.names.end());
    }
    if (lastF >= 0) {
        std::vector<std::string> series = fSeriesNames();
        // An index of 0 keeps one name; a lastF of 300 is held to 255 names, since a larger resize
        // would add empty ones.
        series.resize(std::min<std::size_t>(series.size(), static_cast<std::size_t>(lastF) + 1));
        names.insert(names.end(), std::make_move_iterator(series.begin()), std::make_move_iterator(series.end()));
    }
    return names;
}

} // namespace create
