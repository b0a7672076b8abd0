// Goal 1: the creation run against bare mkdir(2) (empty root) and stat(2)
// (every folder there) loops over the same 273 paths.

#include "bench/BenchSupport.h"

#include "app/Environment.h"
#include "app/MainWindow.h"
#include "create/FolderSets.h"
#include "platform/linux/Fd.h"
#include "tests/support/PaintCounter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

namespace fs = std::filesystem;
using testsupport::PaintCounter;

// The window of a creation run: one fixed drive whose root is a folder of
// the benchmark's own, all three sets on, up to F255, boxes answered with
// their default button.
class CreationSetup {
public:
    CreationSetup()
    {
        root_ = dir_.path() / "root";
        fs::create_directories(root_);
        fs::create_directories(dir_.path() / "settings");

        // Every set, as a run of the window with every box ticked makes them.
        const std::vector<std::string> names =
            create::chosenFolders([](const create::FolderSet&) { return true; }, create::FSeriesLast - 1);
        for (const std::string& name : names) {
            paths.push_back((root_ / name).string());
        }

        app::Environment env;
        env.settingsFolder = dir_.path() / "settings";
        env.title = QStringLiteral("Mokran");
        // The drive's root is a mount root of its own, as every drive's is.
        if (!testsupport::bindOnItself(root_))
            throw std::runtime_error("the creation benchmark runs as root (it mounts its drive's root)");
        env.readDrives = [root = root_] {
            return std::vector<platform::Drive>{testsupport::driveOn('c', platform::DriveKind::Fixed, root)};
        };
        env.workingDirectory = root_;
        env.dialogRunner = [this](QMessageBox& box) {
            ++boxes;
            if (box.icon() == QMessageBox::Critical)
                ++errorBoxes;
            if (QAbstractButton* answer = box.defaultButton())
                answer->click();
            return 0;
        };
        window_ = std::make_unique<MainWindow>(std::move(env));
        window_->show();
        settle();

        window_->findChild<QCheckBox*>(QStringLiteral("userFoldersBox"))->click();
        window_->findChild<QCheckBox*>(QStringLiteral("fSeriesBox"))->click();
        window_->findChild<QComboBox*>(QStringLiteral("lastFNumber"))->setCurrentIndex(create::FSeriesLast - 1);
        window_->findChild<QListWidget*>(QStringLiteral("driveList"))->setCurrentRow(0);
        if (window_->selectedDrive() != 0)
            throw std::runtime_error("the drive could not be selected");

        // The status text is the only label the status bar holds.
        auto* bar = window_->findChild<QStatusBar*>(QStringLiteral("statusLine"));
        status_ = bar ? bar->findChild<QLabel*>() : nullptr;
        if (!status_)
            throw std::runtime_error("no status label");
        status_->installEventFilter(&statusPaints_);
        // A mount comes and goes once the window watches the mount table, as
        // on any desktop over a day (a stick plugged in and out): the runs
        // then stand on a count of changes above nought, and each must take
        // note of the count it starts from, not read the table per folder.
        {
            const testsupport::BindMount passing;
        }
        settle();
    }

    // One run of the command, timed; what the event loop does after it is not.
    double run()
    {
        const int before = statusPaints_.paints;
        const long long readsBefore = readCalls();
        const auto start = Clock::now();
        window_->createFolders();
        const auto end = Clock::now();
        // Less the one that asked for the count.
        const long long reads = readCalls() - readsBefore - 1;
        fewestReadsInRun = fewestReadsInRun < 0 ? reads : std::min(fewestReadsInRun, reads);
        // A run that waits on its drive shows the folder in hand; a quick one paints nothing.
        if (secondsBetween(start, end) < 0.1)
            maxPaintsInRun = std::max(maxPaintsInRun, statusPaints_.paints - before);
        const int afterRun = statusPaints_.paints;
        settle();
        maxPaintsAfterRun = std::max(maxPaintsAfterRun, statusPaints_.paints - afterRun);
        ++runs;
        return secondsBetween(start, end);
    }

    // The root emptied in place, untimed. The drive's root stays the
    // same mount from run to run, as a user's does: mounting a fresh root
    // each time would have every run check its drive against a changed
    // mount table, which the loop never pays for.
    void emptyRoot() const
    {
        for (const std::string& p : paths) {
            if (::rmdir(p.c_str()) != 0 && errno != ENOENT)
                throw std::runtime_error("cannot empty the root: " + p);
        }
    }

    ~CreationSetup()
    {
        window_.reset();
        testsupport::unbind(root_);
    }

    bool allMade() const
    {
        struct stat st {};
        for (const std::string& p : paths) {
            if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return false;
        }
        return true;
    }

    // Both sides work in the one root, the drive's: where a filesystem puts
    // a folder's new sub-folders differs from folder to folder, and with it
    // the cost of making them.
    std::vector<std::string> paths;
    int boxes = 0;
    int errorBoxes = 0;
    int runs = 0;
    int maxPaintsInRun = 0;
    int maxPaintsAfterRun = 0;
    // The fewest read calls of the process during a run: a run reads nothing
    // (the mount table is read again only once a mount changed since the
    // last run, through the mount table's watch), so every read is one too many.
    long long fewestReadsInRun = -1;

private:
    // The read calls this process has made so far, as the system counts them.
    long long readCalls()
    {
        char text[512];
        const ssize_t got = io_.get() >= 0 ? ::pread(io_.get(), text, sizeof text - 1, 0) : -1;
        if (got <= 0)
            return -1;
        text[got] = '\0';
        const char* at = std::strstr(text, "syscr: ");
        return at != nullptr ? std::atoll(at + 7) : -1;
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    TempDir dir_; // the drive's root and the settings
    fs::path root_;
    std::unique_ptr<MainWindow> window_;
    QLabel* status_ = nullptr;
    PaintCounter statusPaints_;
    platform::Fd io_{::open("/proc/self/io", O_RDONLY | O_CLOEXEC)};
};

// A bare loop of op over the paths, timed.
template <class Op>
double timedLoop(const std::vector<std::string>& paths, Op op)
{
    const auto start = Clock::now();
    for (const std::string& p : paths)
        op(p);
    return secondsBetween(start, Clock::now());
}

class CreationArea final : public Area {
public:
    // Both sides of a comparison run in one benchmark, in turns (see
    // timeInTurns), a run of each side a turn.
    void registerBenchmarks() override
    {
        const auto add = [](const char* name, auto&& body) {
            benchmark::RegisterBenchmark(name, body)
                ->UseManualTime()
                ->Iterations(5)
                ->Repetitions(61)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        };
        add("creation/empty_root", [this](benchmark::State& state) {
            CreationSetup& s = setup();
            const auto mkdirOne = [](const std::string& p) { benchmark::DoNotOptimize(::mkdir(p.c_str(), 0777)); };
            timeInTurns(state,
                        {{"ours",
                          [&s] {
                              s.emptyRoot();
                              return s.run();
                          }},
                         {"mkdir_loop",
                          [&s, &mkdirOne] {
                              s.emptyRoot();
                              return timedLoop(s.paths, mkdirOne);
                          }}},
                        1, turn_);
            check(state, s);
        });
        add("creation/all_exist", [this](benchmark::State& state) {
            CreationSetup& s = setup();
            makeFolders(s.paths);
            const auto statOne = [](const std::string& p) {
                struct stat st {};
                benchmark::DoNotOptimize(::stat(p.c_str(), &st));
            };
            timeInTurns(state,
                        {{"ours", [&s] { return s.run(); }},
                         {"stat_loop", [&s, &statOne] { return timedLoop(s.paths, statOne); }}},
                        1, turn_);
            check(state, s);
        });
    }

    bool summarise(const MedianReporter& medians, std::vector<std::string>& lines) override
    {
        bool met = ratioLine(medians, "1. creation run, 273 folders into an empty root vs mkdir loop",
                             "creation/empty_root/ours", "creation/empty_root/mkdir_loop", 1.15, lines);
        met &= ratioLine(medians, "1. creation run, all 273 there vs stat loop", "creation/all_exist/ours",
                         "creation/all_exist/stat_loop", 1.5, lines);
        if (setup_) {
            const bool quiet = setup_->maxPaintsInRun == 0 && setup_->maxPaintsAfterRun <= 1;
            const bool noReads = setup_->fewestReadsInRun == 0;
            lines.push_back("1. read calls during a creation run after a mount came and went, fewest of a run: "
                            + std::to_string(setup_->fewestReadsInRun)
                            + " (goal 0: the mount table is not read again): " + (noReads ? "met" : "MISSED"));
            met &= noReads;
            lines.push_back("1. status line paints per creation run: " + std::to_string(setup_->maxPaintsInRun)
                            + " during a run under 100 ms, " + std::to_string(setup_->maxPaintsAfterRun)
                            + " once the event loop runs (goal: no paint while a run is under 100 ms): "
                            + (quiet ? "met" : "MISSED"));
            met &= quiet;
        }
        return met;
    }

private:
    CreationSetup& setup()
    {
        if (!setup_)
            setup_ = std::make_unique<CreationSetup>();
        return *setup_;
    }

    static void check(benchmark::State& state, const CreationSetup& s)
    {
        if (s.errorBoxes != 0)
            state.SkipWithError("the run showed an error box");
        else if (!s.allMade())
            state.SkipWithError("not every folder was made");
    }

    std::unique_ptr<CreationSetup> setup_;
    std::size_t turn_ = 0; // which side goes first, carried on from repetition to repetition
};

} // namespace

std::unique_ptr<Area> creationArea()
{
    return std::make_unique<CreationArea>();
}

} // namespace bench
