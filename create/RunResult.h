#pragma once

#include "platform/IoError.h"

#include <string>
#include <vector>

namespace create {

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

} // namespace create
