// Goal 2: reading a root into the folder tree against a bare readdir and a
// byte-order sort of the same names, at 1,000 and 100,000 folders.
//
// The window's own FillFolderTree is private, so this times the pieces it is
// made of: FolderListing::reread (listing, hidden/system filter, locale sort,
// dedupe), FolderTreeModel::setFolders with the entries after "x:\", and the
// tree view laying the rows out and painting once, as the window does.

#include "bench/BenchSupport.h"

#include "app/Artwork.h"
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
void fillRoot(const fs::path& root, int folders)
{
    fs::create_directories(root);
    static constexpr const char* words[] = {"Photos", "projet",  "Backup", "données", "Music", "src",
                                            "Été",    "archive", "Docs",   "video",   "Temp",  "zeta"};
    std::uint32_t seed = 12345;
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

class FolderView {
public:
    FolderView(const fs::path& root, int folders)
        : mounted_((fs::create_directories(root), testsupport::bindOnItself(root))),
          drives_({testsupport::driveOn('c', platform::DriveKind::Fixed, root)}),
          listing_(drives_, lanes_, 'c')
    {
        if (!mounted_)
            throw std::runtime_error("the folder view benchmark runs as root (it mounts its drive's root)");
        fillRoot(root, folders);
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

    double fill()
    {
        const auto start = Clock::now();
        listing_.reread(waiting_);
        const QStringList& entries = listing_.entries();
        model_.setFolders(entries.mid(1));
        view_.doItemsLayout();
        view_.viewport()->repaint();
        const auto end = Clock::now();
        QApplication::processEvents();
        shown = static_cast<int>(model_.rowCount());
        return secondsBetween(start, end);
    }

    int shown = 0;

    ~FolderView() { testsupport::unbind(drives_.drives().front().mountPoint); }

private:
    bool mounted_;
    drives::DriveTable drives_;
    drives::DriveLanes lanes_;
    platform::Waiting waiting_;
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
            benchmark::RegisterBenchmark(name("ours", folders).c_str(),
                                         [this, folders](benchmark::State& state) {
                                             FolderView& view = this->view(folders);
                                             for (auto _ : state)
                                                 state.SetIterationTime(view.fill());
                                             if (view.shown != folders)
                                                 state.SkipWithError("the tree does not show every folder");
                                         })
                ->UseManualTime()
                ->Iterations(iterations)
                ->Repetitions(repetitions)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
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
        bool met = ratioLine(medians, "2. folder view, 1,000 folders vs readdir+sort", name("ours", small),
                             name("readdir_sort", small), 0, lines);
        met &= ratioLine(medians, "2. folder view, 100,000 folders vs readdir+sort", name("ours", large),
                         name("readdir_sort", large), 3.0, lines);
        const double nLogN = (large * std::log(double(large))) / (small * std::log(double(small)));
        for (const char* side : {"ours", "readdir_sort"}) {
            const auto a = medians.median(name(side, small));
            const auto b = medians.median(name(side, large));
            if (!a || !b)
                continue;
            const double growth = *b / *a;
            const bool ours = std::string(side) == "ours";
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
        if (!slot)
            slot = std::make_unique<FolderView>(rootOf(folders), folders);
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
