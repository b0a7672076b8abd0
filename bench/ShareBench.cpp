// Goal 5: a creation run on a share far away against a plain mkdir loop on
// the same share. The share is an sshfs mount whose ssh connection goes
// through a relay that holds every chunk for a fixed time each way, so a
// round trip to the server dominates what a folder costs: the run may add no
// round trip of its own per folder, also while it shows its progress.

#include "bench/BenchSupport.h"

#include "app/Environment.h"
#include "app/MainWindow.h"
#include "create/FolderSets.h"
#include "tests/support/DriveRoot.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/Sshfs.h"
#include "text/Text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

namespace fs = std::filesystem;
using testsupport::PaintCounter;

// Each way: a round trip of some 10 ms, a server in another town.
constexpr std::chrono::milliseconds oneWayDelay{5};
// The first set and F001-F041: enough folders that the run's fixed part
// (opening the root, reading it again at the end) is small beside them.
constexpr int lastFEntry = 40;
// What opening the root (its lookup and attributes), checking it and reading it
// again at the end may cost a run in requests beyond the mkdir loop's.
constexpr long long extraRequestsAtMost = 6;

// A share nearby, 1 ms each way: a run of the first set alone there takes
// some tens of milliseconds, past the wait's quiet spell (40 ms) but mostly
// under the 100 ms before the status line first shows the folder in hand.
constexpr std::chrono::milliseconds nearDelay{1};

// The window of a run on the share: one network drive, the first set and the
// F series up to lastF (F041 on the share far away), boxes answered with
// their default button.
class ShareSetup {
public:
    explicit ShareSetup(std::chrono::milliseconds delay = oneWayDelay, int lastF = lastFEntry) : share_(delay)
    {
        if (!share_.ok())
            throw std::runtime_error("no sshfs share: " + share_.error());
        names = create::chosenFolders([](const create::FolderSet& set) { return set.key == "defaultFolders"; }, lastF);
        for (const std::string& name : names)
            paths.push_back((share_.mountPoint() / name).string());

        fs::create_directories(dir_.path() / "settings");
        app::Environment env;
        env.settingsFolder = dir_.path() / "settings";
        env.title = QStringLiteral("Mokran");
        env.readDrives = [root = share_.mountPoint()] {
            platform::Drive drive = testsupport::driveOn('x', platform::DriveKind::Remote, root);
            drive.remoteHost = "127.0.0.1";
            drive.remoteShare = "export";
            return std::vector<platform::Drive>{std::move(drive)};
        };
        // The first read at start-up is of a local folder, not of the share.
        env.workingDirectory = dir_.path();
        env.dialogRunner = [this](QMessageBox& box) {
            if (box.icon() == QMessageBox::Critical)
                ++errorBoxes;
            if (QAbstractButton* answer = box.defaultButton())
                answer->click();
            return 0;
        };
        window_ = std::make_unique<MainWindow>(std::move(env));
        window_->show();
        settle();

        if (lastF >= 0) {
            window_->findChild<QCheckBox*>(QStringLiteral("fSeriesBox"))->click();
            window_->findChild<QComboBox*>(QStringLiteral("lastFNumber"))->setCurrentIndex(lastF);
        }
        window_->findChild<QListWidget*>(QStringLiteral("driveList"))->setCurrentRow(0);
        if (window_->selectedDrive() != 0)
            throw std::runtime_error("the share could not be selected");

        auto* bar = window_->findChild<QStatusBar*>(QStringLiteral("statusLine"));
        QLabel* status = bar ? bar->findChild<QLabel*>() : nullptr;
        if (!status)
            throw std::runtime_error("no status label");
        status->installEventFilter(&statusPaints_);
        settle();
    }

    ~ShareSetup() { window_.reset(); }

    ShareSetup(const ShareSetup&) = delete;
    ShareSetup& operator=(const ShareSetup&) = delete;

    // The folders of the last run removed through the share.
    void clear() const
    {
        for (const std::string& p : paths)
            ::rmdir(p.c_str());
    }

    // One run of the command, timed, with the requests it sent.
    double run()
    {
        const int paintsBefore = statusPaints_.paints;
        const std::uint64_t sentBefore = share_.messagesSent();
        const auto start = Clock::now();
        window_->createFolders();
        const auto end = Clock::now();
        runMessages = std::max(runMessages, share_.messagesSent() - sentBefore);
        const int paints = statusPaints_.paints - paintsBefore;
        minPaintsInRun = minPaintsInRun < 0 ? paints : std::min(minPaintsInRun, paints);
        // A run under 100 ms paints no status; those past the quiet spell are the ones that could.
        const double seconds = secondsBetween(start, end);
        if (seconds < 0.1) {
            paintsInQuickRuns += paints;
            if (seconds >= 0.04)
                ++quickRunsPastQuietSpell;
        }
        settle();
        return seconds;
    }

    double mkdirLoop()
    {
        const std::uint64_t sentBefore = share_.messagesSent();
        const auto start = Clock::now();
        for (const std::string& p : paths)
            benchmark::DoNotOptimize(::mkdir(p.c_str(), 0777));
        const auto end = Clock::now();
        loopMessages = std::max(loopMessages, share_.messagesSent() - sentBefore);
        return secondsBetween(start, end);
    }

    bool allMade() const
    {
        struct stat st {};
        return std::all_of(paths.begin(), paths.end(),
                           [&st](const std::string& p) { return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode); });
    }

    std::vector<std::string> names;
    std::vector<std::string> paths;
    int errorBoxes = 0;
    int minPaintsInRun = -1;
    int paintsInQuickRuns = 0;
    int quickRunsPastQuietSpell = 0;
    std::uint64_t runMessages = 0;
    std::uint64_t loopMessages = 0;

private:
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    TempDir dir_; // the settings and the working folder, local
    testsupport::SshfsMount share_;
    std::unique_ptr<MainWindow> window_;
    PaintCounter statusPaints_;
};

class ShareArea final : public Area {
public:
    void registerBenchmarks() override
    {
        const auto add = [](const char* name, auto&& body) {
            benchmark::RegisterBenchmark(name, body)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(7)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        };
        // Each side makes the folders afresh: those of the last run are
        // removed first, untimed.
        const auto timed = [this](double (ShareSetup::*side)()) {
            return [this, side](benchmark::State& state) {
                ShareSetup* s = setup(state);
                for (auto _ : state) {
                    if (s == nullptr)
                        continue;
                    s->clear();
                    state.SetIterationTime((s->*side)());
                }
                check(state, s);
            };
        };
        add("share/run/ours", timed(&ShareSetup::run));
        add("share/run/mkdir_loop", timed(&ShareSetup::mkdirLoop));
        benchmark::RegisterBenchmark("share/near_run/ours",
                                     [this](benchmark::State& state) {
                                         ShareSetup* s = nearSetup(state);
                                         for (auto _ : state) {
                                             if (s == nullptr)
                                                 continue;
                                             s->clear();
                                             state.SetIterationTime(s->run());
                                         }
                                         check(state, s);
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(15)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    }

    bool summarise(const MedianReporter& medians, std::vector<std::string>& lines) override
    {
        char label[160];
        std::snprintf(label, sizeof label, "5. creation run, %d folders on a share %lld ms away each way vs mkdir loop",
                      lastFEntry + 10, static_cast<long long>(oneWayDelay.count()));
        bool met = ratioLine(medians, label, "share/run/ours", "share/run/mkdir_loop", 1.1, lines);
        if (!failure_.empty())
            lines.push_back("5. no share: " + failure_);
        if (setup_) {
            const double folders = static_cast<double>(setup_->names.size());
            char text[256];
            std::snprintf(text, sizeof text,
                          "5. requests sent per folder: run %.2f (%llu in all, the root opened and read again "
                          "included), mkdir loop %.2f; status line painted at least %d times a run",
                          static_cast<double>(setup_->runMessages) / folders,
                          static_cast<unsigned long long>(setup_->runMessages),
                          static_cast<double>(setup_->loopMessages) / folders, setup_->minPaintsInRun);
            lines.emplace_back(text);
            // Beyond the loop's own, a run sends only what opening, checking
            // and reading the root once costs; anything per folder or asked
            // of the server twice shows here.
            const long long extra =
                static_cast<long long>(setup_->runMessages) - static_cast<long long>(setup_->loopMessages);
            const bool fewRequests = extra <= extraRequestsAtMost;
            lines.push_back("5. requests a run sends beyond the mkdir loop's: " + std::to_string(extra) + " (goal <= "
                            + std::to_string(extraRequestsAtMost) + "): " + (fewRequests ? "met" : "MISSED"));
            met &= fewRequests;
            // A run that shows no progress is not the run the goal is about.
            if (setup_->minPaintsInRun == 0) {
                lines.emplace_back("5. the status line showed no progress during a run: MISSED");
                met = false;
            }
        }
        if (nearSetup_) {
            const int quick = nearSetup_->quickRunsPastQuietSpell;
            const bool quiet = nearSetup_->paintsInQuickRuns == 0;
            lines.push_back("5. status line paints during runs of 40-100 ms on a share "
                            + std::to_string(nearDelay.count()) + " ms away: "
                            + std::to_string(nearSetup_->paintsInQuickRuns) + " in " + std::to_string(quick)
                            + " such runs (goal 0)" + (quick == 0 ? ": not measured, no run took 40-100 ms" : "") + ": "
                            + (quiet ? "met" : "MISSED"));
            met &= quiet;
        }
        return met;
    }

private:
    ShareSetup* nearSetup(benchmark::State& state)
    {
        if (!nearSetup_ && failure_.empty()) {
            try {
                nearSetup_ = std::make_unique<ShareSetup>(nearDelay, -1);
            } catch (const std::exception& e) {
                failure_ = e.what();
            }
        }
        if (!nearSetup_)
            state.SkipWithError(failure_.c_str());
        return nearSetup_.get();
    }

    // The share, made at its first use; null when it cannot be made (no
    // sshd or sshfs, not root), and the benchmark is skipped saying why.
    ShareSetup* setup(benchmark::State& state)
    {
        if (!setup_ && failure_.empty()) {
            try {
                setup_ = std::make_unique<ShareSetup>();
            } catch (const std::exception& e) {
                failure_ = e.what();
            }
        }
        if (!setup_)
            state.SkipWithError(failure_.c_str());
        return setup_.get();
    }

    static void check(benchmark::State& state, const ShareSetup* s)
    {
        if (s == nullptr)
            return;
        if (s->errorBoxes != 0)
            state.SkipWithError("the run showed an error box");
        else if (!s->allMade())
            state.SkipWithError("not every folder was made");
    }

    std::string failure_;

    std::unique_ptr<ShareSetup> setup_;
    std::unique_ptr<ShareSetup> nearSetup_; // the share nearby, for the status line of a quick run
};

} // namespace

std::unique_ptr<Area> shareArea()
{
    return std::make_unique<ShareArea>();
}

} // namespace bench
