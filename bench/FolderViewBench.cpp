// Goal 2: reading a root into the folder tree against a bare readdir and a
// byte-order sort of the same names, at 1,000 and 100,000 folders.
//
// The window's own fillFolderTree is private, so this times the pieces it is
// made of: FolderListing::reread (listing, hidden/system filter, locale sort,
// dedupe), FolderTreeModel::setFolders with the entries, and the
// tree view laying the rows out and painting once, as the window does.
//
// A root read again with the names of its last reading is answered from that
// reading's order, up to 4,096 names; a larger one is sorted anew each time.
// So the growth is measured on first readings at both sizes: at 1,000, each
// fill moves the listing to the other of two roots, as a click on the other
// drive does.

#include "bench/BenchSupport.h"

#include "app/Artwork.h"
#include "app/Environment.h"
#include "app/FolderTreeView.h"
#include "drives/DriveLanes.h"
#include "drives/DriveTable.h"
#include "drives/FolderListing.h"
#include "drives/FolderTreeModel.h"

#include <QApplication>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace bench {

namespace {

namespace fs = std::filesystem;

// Names like those of a real data folder: mixed case, digits, blanks, a few
// accents; every 64th a hidden folder and every 50th a plain file, which the
// listing must leave out.
void fillRoot(const fs::path& root, int folders, std::uint32_t seed)
{
    fs::create_directories(root);
    static constexpr const char* words[] = {"Photos", "projet",  "Backup", "données", "Music", "src",
                                            "Été",    "archive", "Docs",   "video",   "Temp",  "zeta"};
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(folders));
    for (int i = 0; i < folders; ++i) {
        std::string name = words[next() % std::size(words)];
        name += (next() % 3 == 0) ? " " : "_";
        name += std::to_string(next() % 100000);
        name += '-';
        name += std::to_string(i);
        paths.push_back((root / name).string());
    }
    for (int i = 0; i < folders / 64; ++i)
        paths.push_back((root / ("." + std::to_string(i))).string());
    makeFolders(paths);
    for (int i = 0; i < folders / 50; ++i) {
        const int fd =
            ::open((root / ("file" + std::to_string(i) + ".txt")).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

// The bare side: what any program pays to read the names and order them.
std::vector<std::string> bareListing(const fs::path& root)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && entry->d_type == DT_DIR)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The folder tree of a window whose drives c: and d: are the given roots,
// each filled with its own names; the listing starts on c:.
class FolderView {
public:
    FolderView(const std::vector<fs::path>& roots, int folders)
        : drives_(mountedDrives(roots)),
          lanes_(drives_),
          listing_(lanes_, 'c')
    {
        std::uint32_t seed = 12345;
        for (const fs::path& root : roots)
            fillRoot(root, folders, seed++);
        model_.setPicture(app::artwork(QStringLiteral(":/folder.svg"), QSize(36, 37)));
        // As the window's folder tree is set up.
        view_.setIconSize(QSize(36, 37));
        view_.setIndentation(39);
        view_.setUniformRowHeights(true);
        view_.setItemsExpandable(false);
        view_.setHeaderHidden(true);
        view_.setModel(&model_);
        view_.resize(640, 300);
        view_.show();
        QApplication::processEvents();
    }

    // The listed root read again.
    double fill()
    {
        return timed([this] { listing_.reread(waiting_); });
    }

    // The listing moved to the next drive, whose root it reads.
    double fillNext()
    {
        const std::size_t next = static_cast<std::size_t>(listing_.listedDrive() - 'c' + 1) % drives_.drives().size();
        return timed([this, next] { listing_.pointAt(drives_.drives()[next].letter, waiting_); });
    }

    int shown = 0;

    ~FolderView()
    {
        for (const platform::Drive& drive : drives_.drives())
            testsupport::unbind(drive.mountPoint);
    }

private:
    static std::vector<platform::Drive> mountedDrives(const std::vector<fs::path>& roots)
    {
        std::vector<platform::Drive> drives;
        for (const fs::path& root : roots) {
            fs::create_directories(root);
            if (!testsupport::bindOnItself(root))
                throw std::runtime_error("the folder view benchmark runs as root (it mounts its drives' roots)");
            drives.push_back(
                testsupport::driveOn(static_cast<char>('c' + drives.size()), platform::DriveKind::Fixed, root));
        }
        return drives;
    }

    template <class Read>
    double timed(Read read)
    {
        const auto start = Clock::now();
        read();
        const QStringList& entries = listing_.entries();
        model_.setFolders(entries);
        view_.doItemsLayout();
        view_.viewport()->repaint();
        const auto end = Clock::now();
        QApplication::processEvents();
        shown = static_cast<int>(model_.rowCount());
        return secondsBetween(start, end);
    }

    drives::DriveTable drives_;
    drives::DriveLanes lanes_;
    platform::Waiting waiting_{app::Environment{}.driveTimeLimit}; // as the window waits
    drives::FolderListing listing_;
    drives::FolderTreeModel model_;
    app::FolderTreeView view_;
};

constexpr int small = 1000;
constexpr int large = 100000;

std::string name(const char* side, int folders)
{
    return std::string("folder_view/") + side + "/" + std::to_string(folders);
}

class FolderViewArea final : public Area {
public:
    void registerBenchmarks() override
    {
        for (const int folders : {small, large}) {
            const int iterations = folders == small ? 40 : 1;
            const int repetitions = 15;
            // The tree filled by fill (the root read again) or by fillNext
            // (the other root read first).
            const auto addOurs = [&](const char* side, double (FolderView::*fill)()) {
                benchmark::RegisterBenchmark(name(side, folders).c_str(),
                                             [this, folders, fill](benchmark::State& state) {
                                                 FolderView& view = this->view(folders);
                                                 for (auto _ : state)
                                                     state.SetIterationTime((view.*fill)());
                                                 if (view.shown != folders)
                                                     state.SkipWithError("the tree does not show every folder");
                                             })
                    ->UseManualTime()
                    ->Iterations(iterations)
                    ->Repetitions(repetitions)
                    ->ReportAggregatesOnly(true)
                    ->Unit(benchmark::kMillisecond);
            };
            addOurs("ours", &FolderView::fill);
            if (folders == small)
                addOurs("ours_first", &FolderView::fillNext);
            benchmark::RegisterBenchmark(name("readdir_sort", folders).c_str(),
                                         [this, folders](benchmark::State& state) {
                                             this->view(folders);
                                             const fs::path root = rootOf(folders);
                                             std::size_t count = 0;
                                             for (auto _ : state) {
                                                 const auto start = Clock::now();
                                                 const std::vector<std::string> names = bareListing(root);
                                                 state.SetIterationTime(secondsBetween(start, Clock::now()));
                                                 count = names.size();
                                             }
                                             if (count != std::size_t(folders))
                                                 state.SkipWithError("the bare listing missed folders");
                                         })
                ->UseManualTime()
                ->Iterations(iterations)
                ->Repetitions(repetitions)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
    }

    bool summarise(const MedianReporter& medians, std::vector<std::string>& lines) override
    {
        bool met = ratioLine(medians, "2. folder view, 1,000 folders read again vs readdir+sort", name("ours", small),
                             name("readdir_sort", small), 0, lines);
        met &= ratioLine(medians, "2. folder view, 1,000 folders read first (after another root) vs readdir+sort",
                         name("ours_first", small), name("readdir_sort", small), 0, lines);
        met &= ratioLine(medians, "2. folder view, 100,000 folders vs readdir+sort", name("ours", large),
                         name("readdir_sort", large), 3.0, lines);
        const double nLogN = (large * std::log(double(large))) / (small * std::log(double(small)));
        // First readings at both sizes (see the top of this file).
        for (const char* side : {"ours", "readdir_sort"}) {
            const bool ours = std::string(side) == "ours";
            const auto a = medians.median(name(ours ? "ours_first" : side, small));
            const auto b = medians.median(name(side, large));
            if (!a || !b)
                continue;
            const double growth = *b / *a;
            const bool ok = growth <= nLogN;
            char text[256];
            std::snprintf(text, sizeof text,
                          "2. folder view growth 1,000 -> 100,000 (%s): x%.1f, n log n gives x%.1f, "
                          "relative %.2f%s",
                          side, growth, nLogN, growth / nLogN,
                          ours ? (ok ? " (goal <= 1): met" : " (goal <= 1): MISSED") : "");
            lines.emplace_back(text);
            if (ours)
                met &= ok;
        }
        return met;
    }

private:
    fs::path rootOf(int folders) const { return dir_.path() / std::to_string(folders); }

    FolderView& view(int folders)
    {
        auto& slot = folders == small ? small_ : large_;
        if (!slot) {
            std::vector<fs::path> roots{rootOf(folders)};
            if (folders == small)
                roots.push_back(dir_.path() / (std::to_string(folders) + "-other"));
            slot = std::make_unique<FolderView>(roots, folders);
        }
        return *slot;
    }

    TempDir dir_;
    std::unique_ptr<FolderView> small_;
    std::unique_ptr<FolderView> large_;
};

} // namespace

std::unique_ptr<Area> folderViewArea()
{
    return std::make_unique<FolderViewArea>();
}

} // namespace bench
