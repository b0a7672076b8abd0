/*
 * Copies the program into a temp folder, runs the copy as a child process with a hand-built
 * environment, and follows it through the report file it leaves there and through its wait status.
 * start() forks and keeps the child's id in pid_; waitFor() polls the report and only peeks at the
 * child, so that wait() can still collect its status afterwards. pid_ is above zero only while
 * there is a child left to reap, and the destructor kills and reaps on that condition.
 */
#include "tests/support/ProbedProgram.h"

#include <cstdlib>
#include <fstream>
#include <thread>

#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

ProbedProgram::ProbedProgram() : folder_(dir_.path() / "app"), reportFile_(dir_.path() / "report")
{
    fs::create_directory(folder_);
    fs::copy_file(MOKRAN_PROGRAM, folder_ / "mokran");
}

ProbedProgram::~ProbedProgram()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool ProbedProgram::start(const std::vector<std::string>& assignments, const std::vector<std::string>& wrapper)
{
    // Only what a session would give it, as the desktop tests do.
    std::vector<std::string> environment = {
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
        "HOME=" + dir_.path().string(),
        "LANG=C.UTF-8",
        "QT_QPA_PLATFORM=offscreen",
        "QT_PLUGIN_PATH=" + std::string(MOKRAN_PROBE_FOLDER),
        "QT_QPA_GENERIC_PLUGINS=mokranprobe",
        "MOKRAN_PROBE_REPORT=" + reportFile_.string(),
        "MOKRAN_PROBE_HOLD=" + (dir_.path() / "never").string(),
    };
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    }
    environment.insert(environment.end(), assignments.begin(), assignments.end());
    std::vector<std::string> command = wrapper;
    command.push_back((folder_ / "mokran").string());

    // argv and envp point into the strings of command and environment, so neither vector may
    // change from here to the exec. Both are built before the fork, which leaves the child nothing
    // to allocate.
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (std::string& arg : command)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& assignment : environment)
        envp.push_back(assignment.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0)
        return false;
    // A failed exec shows only here in the child: start() has already returned true in the parent,
    // and wait() later reports exit code 127. _exit skips the exit handlers and stream flushes
    // inherited from the test process.
    if (pid_ == 0) {
        // As from a desktop session: no signal ignored or blocked.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // An exec resets handled signals to their default but keeps ignored ones ignored, so these
        // are reset by hand.
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            ::signal(signal, SIG_DFL);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return true;
}

std::vector<std::string> ProbedProgram::report() const
{
    std::vector<std::string> lines;
    std::ifstream file(reportFile_);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

bool ProbedProgram::waitFor(const std::string& prefix, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& line : report()) {
            if (line.compare(0, prefix.size(), prefix) == 0)
                return true;
        }
        // WNOWAIT leaves an ended child unreaped for wait(). While it still runs, waitid succeeds
        // and si_pid stays 0.
        siginfo_t ended{};
        if (pid_ <= 0 || ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) != 0
            || ended.si_pid != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The result is the raw wait status, to be read with WIFEXITED and the like: exit code 3 comes
// back as 768. A second call returns -1 at once, since the first cleared pid_.
int ProbedProgram::wait(std::chrono::seconds limit)
{
    if (pid_ <= 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

} // namespace testsupport
