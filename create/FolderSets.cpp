#include "create/FolderSets.h"

#include "text/Text.h"

#include <algorithm>
#include <iterator>

namespace create {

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

std::vector<std::string> chosenFolders(bool firstSet, bool secondSet, int lastF)
{
    std::vector<std::string> names;
    if (firstSet)
        names.insert(names.end(), text::DefaultDirs.begin(), text::DefaultDirs.end());
    if (secondSet)
        names.insert(names.end(), text::UserDirs.begin(), text::UserDirs.end());
    if (lastF >= 0) {
        std::vector<std::string> series = fSeriesNames();
        series.resize(std::min<std::size_t>(series.size(), static_cast<std::size_t>(lastF) + 1));
        names.insert(names.end(), std::make_move_iterator(series.begin()), std::make_move_iterator(series.end()));
    }
    return names;
}

} // namespace create
