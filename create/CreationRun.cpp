#include "create/CreationRun.h"

#include <cerrno>
#include <cstdio>

namespace create {

std::vector<std::string> fSeriesNames()
{
    std::vector<std::string> names;
    names.reserve(FSeriesLast);
    char buffer[8];
    for (int k = 1; k <= FSeriesLast; ++k) {
        std::snprintf(buffer, sizeof buffer, "F%03d", k);
        names.emplace_back(buffer);
    }
    return names;
}

FolderMaker::FolderMaker(char letter, const std::filesystem::path& root, text::LanguageId language,
                         Report report)
    : letter_(letter), root_(root), language_(language), report_(std::move(report))
{
}

std::string FolderMaker::shownPath(std::string_view name) const
{
    std::string shown(1, letter_);
    shown += ":\\";
    shown += name;
    return shown;
}

void FolderMaker::make(std::string_view name)
{
    const std::string leaf(name);
    if (root_.hasFolder(leaf))
        return;
    const int err = root_.makeFolder(leaf);
    // Something of that name may have appeared since the look: a folder made
    // meanwhile by another program is as good as one that was there.
    if (err == EEXIST && root_.hasFolderNow(leaf))
        return;
    if (err != 0) {
        throw CreateError(std::string(text::lookup(text::Table::CreateErrorPrefix, language_, 1)) +
                          shownPath(name));
    }
    if (report_)
        report_(std::string(text::lookup(text::Table::StatusMessages, language_, 1)) + shownPath(name));
}

} // namespace create
