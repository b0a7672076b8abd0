/*
 * Chooses the names of a run's folders, makes them in a drive's root and words the outcome for the
 * user. CreationJob opens the root and hands it to makeFolders, which fills one RunResult as it
 * walks the names; the root's listing is added only at the end of a run without failure. An
 * IoError from opening or listing the root is kept in that result instead of leaving the job.
 * throwFailure later turns the stored failure back into an exception, choosing its type by whether
 * a folder is named.
 */
#include "create/CreationRun.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace create {

std::vector<std::string> fSeriesNames()
{
    std::vector<std::string> names;
    names.reserve(FSeriesLast);
    for (int k = 1; k <= FSeriesLast; ++k) {
        // The array has no terminating zero, so its size is passed along with it; 37 gives the
        // four characters F037.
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
        // lastF is an index, so 0 keeps one name and 9 keeps F001 to F010; the cap matters because
        // resizing past 255 would append empty names.
        series.resize(std::min<std::size_t>(series.size(), static_cast<std::size_t>(lastF) + 1));
        names.insert(names.end(), std::make_move_iterator(series.begin()), std::make_move_iterator(series.end()));
    }
    return names;
}

RunResult makeFolders(platform::FolderRoot& root, const std::vector<std::string>& names, platform::Progress& progress)
{
    RunResult result;
    for (const std::string& name : names) {
        // The caller was told the drive did not answer: nothing more is made
        // when it answers again.
        if (progress.abandoned())
            break;
        const platform::FolderResult r = root.makeFolder(name);
        // failed stays empty here, which is how throwFailure tells a lost drive from a folder that
        // could not be made.
        if (r.outcome == platform::FolderOutcome::DriveGone) {
            result.failure = r.code;
            return result;
        }
        progress.step();
        if (r.outcome == platform::FolderOutcome::Failed) {
            result.failed = name;
            result.failure = r.code;
            return result;
        }
        if (r.outcome == platform::FolderOutcome::Made)
            result.made.push_back(name);
    }
    return result;
}

RunResult CreationJob::operator()(platform::Progress& progress) const
{
    // Optional, so the root can be opened inside the try and still live on for the steps after it.
    std::optional<platform::FolderRoot> root;
    try {
        root.emplace(platform::openDriveRoot(drive, known.get()));
    } catch (const platform::IoError& e) {
        // Not the drive any more: nothing is made anywhere. Otherwise the
        // first folder cannot be made (and with none to make, the root reads
        // as empty, as any unreadable root does).
        RunResult result;
        if (e.code() == platform::IoCode::NoSuchDrive || !names.empty())
            result.failure = e.code();
        if (e.code() != platform::IoCode::NoSuchDrive && !names.empty())
            result.failed = names.front();
        return result;
    }
    RunResult result = makeFolders(*root, names, progress);
    // A run cut short by abandonment comes back with failure None and so counts as complete, hence
    // the separate test before reading the root.
    if (result.complete() && !progress.abandoned()) {
        try {
            result.rootFolders = root->visibleSubfolders(&progress);
        } catch (const platform::IoError& e) {
            result.failure = e.code();
        }
    }
    return result;
}

void throwFailure(char letter, const RunResult& result, text::LanguageId language)
{
    if (result.complete())
        return;
    if (result.failed.empty())
        throw platform::IoError(result.failure);
    throw createError(letter, result.failed, language);
}

std::string shownPath(char letter, std::string_view name)
{
    std::string shown(1, letter);
    shown += ":\\";
    shown += name;
    return shown;
}

std::string statusText(char letter, std::string_view name, text::LanguageId language)
{
    return std::string(text::lookup(text::Table::StatusMessages, language, 1)) + shownPath(letter, name);
}

CreateError createError(char letter, std::string_view name, text::LanguageId language)
{
    return CreateError(std::string(text::lookup(text::Table::CreateErrorPrefix, language, 1))
                       + shownPath(letter, name));
}

} // namespace create
