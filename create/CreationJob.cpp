#include "create/CreationJob.h"

#include <optional>

namespace create {

RunResult makeFolders(platform::FolderRoot& root, const std::vector<std::string>& names, platform::Progress& progress)
{
    RunResult result;
    for (const std::string& name : names) {
        // The caller was told the drive did not answer: nothing more is made
        // when it answers again.
        if (progress.abandoned())
            break;
        const platform::FolderResult r = root.makeFolder(name);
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
    // The mount table's watch tells of a change within moments, not at once:
    // a run that made folders asks the system once more, so that one
    // unmounted under its last folders is not reported complete.
    if (!result.made.empty()) {
        if (const platform::IoCode gone = root.driveGone(); gone != platform::IoCode::None)
            result.failure = gone;
    }
    return result;
}

RunResult CreationJob::operator()(const platform::CheckedRoot& drive, platform::Progress& progress) const
{
    std::optional<platform::FolderRoot> root;
    try {
        root.emplace(drive.open());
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
    if (result.complete() && !progress.abandoned()) {
        try {
            result.rootFolders = root->visibleSubfolders(&progress);
        } catch (const platform::IoError& e) {
            result.failure = e.code();
        }
    }
    return result;
}

} // namespace create
