#pragma once

#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The real program, unchanged: a copy in a temp folder of its own (so its
// settings file is there), started on Qt's offscreen platform with the
// desktop tests' probe (tests/desktop/Probe.cpp), which reports what it
// shows and stands in for the user as its MOKRAN_PROBE_* settings say. The
// probe holds the window open unless told otherwise. Killed at the end of its
// scope if still running.
class ProbedProgram {
public:
    ProbedProgram();
    ~ProbedProgram();
    ProbedProgram(const ProbedProgram&) = delete;
    ProbedProgram& operator=(const ProbedProgram&) = delete;

    // The folder of the copy, where its settings file is.
    const std::filesystem::path& folder() const noexcept { return folder_; }

    // Starts it with these environment assignments ("MOKRAN_PROBE_TRIGGER=frenchAction")
    // besides the session's, run through wrapper (a command and its
    // arguments that ends by running the program, given as its last argument).
    bool start(const std::vector<std::string>& assignments = {}, const std::vector<std::string>& wrapper = {});
    // Waits until the report has a line starting with prefix (true), the
    // program ended or the time is up.
    bool waitFor(const std::string& prefix, std::chrono::seconds limit = std::chrono::seconds(30));
    // The probe's report, one line a string.
    std::vector<std::string> report() const;
    pid_t pid() const noexcept { return pid_; }
    // Waits for the program to end: its wait status, or -1 when it did not
    // end within the limit (it is killed then).
    int wait(std::chrono::seconds limit = std::chrono::seconds(30));

private:
    TempDir dir_;
    std::filesystem::path folder_;
    std::filesystem::path reportFile_;
    pid_t pid_ = -1;
};

} // namespace testsupport
