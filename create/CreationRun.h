#pragma once

#include "platform/Folders.h"
#include "text/Text.h"

#include <filesystem>
#include <functional>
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

// Makes the missing folders of a run in the root of one drive. Folders are
// only ever created: one that exists is passed over, nothing is changed.
class FolderMaker {
public:
    // Called with the status text of each folder made.
    using Report = std::function<void(const std::string& statusText)>;

    // letter: the drive letter as shown, in its own case; root: where that
    // drive's folders live.
    FolderMaker(char letter, const std::filesystem::path& root, text::LanguageId language, Report report);

    // Makes folder name unless it exists. Throws CreateError when it cannot
    // be made; what was made before stays.
    void make(std::string_view name);

    template <class Names>
    void makeAll(const Names& names)
    {
        for (const auto& name : names)
            make(name);
    }

    // "c:\SONG": the drive letter, ":\" and the name.
    std::string shownPath(std::string_view name) const;

private:
    char letter_;
    platform::FolderRoot root_;
    text::LanguageId language_;
    Report report_;
};

} // namespace create
