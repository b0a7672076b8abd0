#pragma once

#include "platform/DriveLane.h"
#include "platform/IoError.h"
#include "text/Language.h"

#include <filesystem>

namespace settings {

// The settings file of one folder, read and written on a thread of its own
// within the waiting's time limit, as a drive is: a settings folder on a
// share that stops answering holds that thread, never its caller, who gets
// IoError(SemaphoreTimeout) after the limit. While that call is stuck, the
// next one fails the same way at once. A write cut short by the limit
// finishes or fails in the background; the file is either the old one or
// the new one (see platform::replaceFile).
class SettingsStore {
public:
    // folderFailure: why there is no settings folder (None when there is
    // one); every read and write then fails with it and nothing is written.
    explicit SettingsStore(std::filesystem::path folder, platform::IoCode folderFailure = platform::IoCode::None);

    // readLanguage(folder) and writeLanguage(folder, language), bounded.
    text::LanguageId read(const platform::Waiting& waiting);
    void write(text::LanguageId language, const platform::Waiting& waiting);

private:
    void checkFolder() const;

    std::filesystem::path folder_;
    platform::IoCode folderFailure_;
    platform::DriveLane lane_;
};

} // namespace settings
