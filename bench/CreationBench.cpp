// Goal 1: the creation run against bare mkdir(2) (empty root) and stat(2)
// (every folder there) loops over the same 273 paths.

#include "bench/BenchSupport.h"

#include "app/Environment.h"
#include "app/MainWindow.h"
#include "create/FolderSets.h"
#include "tests/support/PaintCounter.h"
#include "text/Text.h"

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

#include <sys/stat.h>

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
        ours_ = dir_.path() / "ours";
        base_ = dir_.path() / "base";
        fs::create_directories(ours_);
        fs::create_directories(base_);
        fs::create_directories(dir_.path() / "settings");
        fs::create_directories(dir_.path() / "used");

        std::vector<std::string> names(text::DefaultDirs.begin(), text::DefaultDirs.end());
        names.insert(names.end(), text::UserDirs.begin(), text::UserDirs.end());
        for (const std::string& name : create::fSeriesNames())
            names.push_back(name);
        for (const std::string& name : names) {
            oursPaths.push_back((ours_ / name).string());
            basePaths.push_back((base_ / name).string());
        }

        app::Environment env;
        env.settingsFolder = dir_.path() / "settings";
        env.title = QStringLiteral("Mokran");
        // The drive's root is a mount root of its own, as every drive's is.
        if (!testsupport::bindOnItself(ours_))
            throw std::runtime_error("the creation benchmark runs as root (it mounts its drive's root)");
        env.readDrives = [root = ours_] {
            return std::vector<platform::Drive>{testsupport::driveOn('c', platform::DriveKind::Fixed, root)};
        };
        env.workingDirectory = ours_;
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
        settle();
    }

    // One run of the command, timed; what the event loop does after it is not.
    double run()
    {
        const int before = statusPaints_.paints;
        const auto start = Clock::now();
        window_->createFolders();
        const auto end = Clock::now();
        // A run that waits on its drive shows the folder in hand; a quick one paints nothing.
        if (secondsBetween(start, end) < 0.1)
            maxPaintsInRun = std::max(maxPaintsInRun, statusPaints_.paints - before);
        const int afterRun = statusPaints_.paints;
        settle();
        maxPaintsAfterRun = std::max(maxPaintsAfterRun, statusPaints_.paints - afterRun);
        ++runs;
        return secondsBetween(start, end);
    }

    // A fresh empty root for each side: the used one is moved aside (one
    // rename, not 273 removals that would leave the caches cold) and
    // removed with the rest at the end.
    void freshRoots()
    {
        testsupport::unbind(ours_);
        for (const fs::path& root : {ours_, base_}) {
            fs::rename(root, dir_.path() / "used" / std::to_string(used_++));
            fs::create_directory(root);
        }
        testsupport::bindOnItself(ours_);
    }

    ~CreationSetup()
    {
        window_.reset();
        testsupport::unbind(ours_);
    }

    bool allMade(const std::vector<std::string>& paths) const
    {
        struct stat st {};
        for (const std::string& p : paths) {
            if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return false;
        }
        return true;
    }

    std::vector<std::string> oursPaths;
    std::vector<std::string> basePaths;
    int boxes = 0;
    int errorBoxes = 0;
    int runs = 0;
    int maxPaintsInRun = 0;
    int maxPaintsAfterRun = 0;

private:
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    TempDir dir_; // both roots on one filesystem
    fs::path ours_;
    fs::path base_;
    int used_ = 0;
    std::unique_ptr<MainWindow> window_;
    QLabel* status_ = nullptr;
    PaintCounter statusPaints_;
};

class CreationArea final : public Area {
public:
    void registerBenchmarks() override
    {
        const auto add = [](const char* name, auto&& body) {
            benchmark::RegisterBenchmark(name, body)
                ->UseManualTime()
                ->Iterations(5)
                ->Repetitions(21)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        };
        add("creation/empty_root/ours", [this](benchmark::State& state) {
            CreationSetup& s = setup();
            for (auto _ : state) {
                s.freshRoots();
                state.SetIterationTime(s.run());
            }
            check(state, s, s.oursPaths);
        });
        add("creation/empty_root/mkdir_loop", [this](benchmark::State& state) {
            CreationSetup& s = setup();
            for (auto _ : state) {
                s.freshRoots();
                const auto start = Clock::now();
                for (const std::string& p : s.basePaths)
                    benchmark::DoNotOptimize(::mkdir(p.c_str(), 0777));
                state.SetIterationTime(secondsBetween(start, Clock::now()));
            }
            check(state, s, s.basePaths);
        });
        add("creation/all_exist/ours", [this](benchmark::State& state) {
            CreationSetup& s = setup();
            makeFolders(s.oursPaths);
            for (auto _ : state)
                state.SetIterationTime(s.run());
            check(state, s, s.oursPaths);
        });
        add("creation/all_exist/stat_loop", [this](benchmark::State& state) {
            CreationSetup& s = setup();
            makeFolders(s.basePaths);
            for (auto _ : state) {
                const auto start = Clock::now();
                for (const std::string& p : s.basePaths) {
                    struct stat st {};
                    benchmark::DoNotOptimize(::stat(p.c_str(), &st));
                }
                state.SetIterationTime(secondsBetween(start, Clock::now()));
            }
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

    static void check(benchmark::State& state, const CreationSetup& s, const std::vector<std::string>& paths)
    {
        if (s.errorBoxes != 0)
            state.SkipWithError("the run showed an error box");
        else if (!s.allMade(paths))
            state.SkipWithError("not every folder was made");
    }

    std::unique_ptr<CreationSetup> setup_;
};

} // namespace

std::unique_ptr<Area> creationArea()
{
    return std::make_unique<CreationArea>();
}

} // namespace bench
