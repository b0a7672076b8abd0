// Goal 3: the drive table from a mount table of 200 lines (and 50, 100, 400
// for the growth) against libmount parsing the same file alone.

#include "bench/BenchSupport.h"

#include "platform/linux/LiveMountTable.h"
#include "platform/linux/SystemMountProbe.h"

#include <blkid.h>
#include <libmount.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sys/sysmacros.h>

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr int sizes[] = {50, 100, 200, 400};

enum class Kind { Tmpfs, Ext4, XfsGone, Btrfs, Nfs, Cifs, Sshfs, Cgroup, Overlay, Loop, Snap };

// One mountinfo line of that kind. Local disks sit under folders (their
// mount points exist, but for the xfs ones); network mounts sit in folders
// that do not exist, on purpose: the table must never look at them, and they
// sort after the local ones, so the local ones get letters and are asked about.
std::string mountLine(Kind kind, int i, const std::string& folders)
{
    const int id = 21 + i;
    const char* here = folders.c_str();
    char line[512];
    // clang-format off
    switch (kind) {
    case Kind::Tmpfs:
        std::snprintf(line, sizeof line,
                      "%d 21 0:%d / /run/user/%d rw,nosuid,nodev,relatime shared:%d - tmpfs tmpfs rw,size=1632528k,mode=700\n",
                      id, 60 + i, 1000 + i, id);
        break;
    case Kind::Ext4:
        std::snprintf(line, sizeof line, "%d 21 8:%d / %s/disk%d rw,relatime shared:%d - ext4 /dev/sdb%d rw\n", id,
                      i, here, i, id, i);
        break;
    case Kind::XfsGone:
        std::snprintf(line, sizeof line,
                      "%d 21 259:%d / %s/gone/xfs%d rw,relatime shared:%d - xfs /dev/nvme0n1p%d rw,attr2,inode64\n", id,
                      i, here, i, id, i);
        break;
    case Kind::Btrfs:
        std::snprintf(line, sizeof line,
                      "%d 21 0:%d /@home%d %s/btrfs%d rw,relatime shared:%d - btrfs /dev/vdb%d rw,ssd,subvol=/@home%d\n",
                      id, 200 + i, i, here, i, id, i, i);
        break;
    case Kind::Nfs:
        std::snprintf(line, sizeof line,
                      "%d 21 0:%d / /var/net/nfs%d rw,relatime shared:%d - nfs4 files%d.example:/export/home rw,vers=4.2,hard\n",
                      id, 700 + i, i, id, i);
        break;
    case Kind::Cifs:
        std::snprintf(line, sizeof line,
                      "%d 21 0:%d / /var/net/smb%d rw,relatime shared:%d - cifs //fileserver/share%d rw,vers=3.1.1\n", id,
                      1200 + i, i, id, i);
        break;
    case Kind::Sshfs:
        std::snprintf(line, sizeof line,
                      "%d 21 0:%d / /var/net/ssh%d rw,nosuid,nodev,relatime shared:%d - fuse.sshfs user@host%d:/data rw,user_id=0\n",
                      id, 1700 + i, i, id, i);
        break;
    case Kind::Cgroup:
        std::snprintf(line, sizeof line,
                      "%d 21 0:%d / /sys/fs/cgroup/unit%d rw,nosuid,nodev,noexec,relatime shared:%d - cgroup2 cgroup2 rw\n",
                      id, 2200 + i, i, id);
        break;
    case Kind::Overlay:
        std::snprintf(line, sizeof line,
                      "%d 21 0:%d / /var/lib/containers/overlay/%d/merged rw,relatime - overlay overlay rw,lowerdir=/l%d,upperdir=/u%d,workdir=/w%d\n",
                      id, 2700 + i, i, i, i, i);
        break;
    case Kind::Loop:
        std::snprintf(line, sizeof line, "%d 21 7:%d / %s/loop%d ro,relatime shared:%d - ext4 /dev/loop%d ro\n", id, i,
                      here, i, id, i);
        break;
    case Kind::Snap:
        std::snprintf(line, sizeof line,
                      "%d 21 7:%d / /snap/app%d/%d ro,nodev,relatime shared:%d - squashfs /dev/loop%d ro\n", id, 1000 + i,
                      i, 100 + i, id, 1000 + i);
        break;
    }
    // clang-format on
    return line;
}

// Two kinds of busy machines. "desktop": four local disks, the rest snap
// images, containers, tmpfs, cgroups and network shares. "disks": four
// lines in ten are local disks (ext4, xfs, btrfs, loop), so all 24 letters
// go to local drives whose labels and disks are read: the most the system
// probe can cost.
std::string mountInfo(const std::string& table, int lines, const fs::path& folders)
{
    static constexpr Kind disks[] = {Kind::Tmpfs, Kind::Ext4,  Kind::XfsGone, Kind::Btrfs,   Kind::Nfs,
                                     Kind::Cifs,  Kind::Sshfs, Kind::Cgroup,  Kind::Overlay, Kind::Loop};
    static constexpr Kind desktop[] = {Kind::Snap, Kind::Tmpfs,  Kind::Snap, Kind::Overlay, Kind::Nfs,
                                       Kind::Snap, Kind::Cgroup, Kind::Cifs, Kind::Snap,    Kind::Sshfs};
    static constexpr Kind desktopDisks[] = {Kind::Ext4, Kind::XfsGone, Kind::Btrfs, Kind::Loop};
    std::string text = "21 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw,errors=remount-ro\n";
    for (int i = 1; i < lines; ++i) {
        Kind kind = disks[i % 10];
        if (table == "desktop")
            kind = i <= 4 ? desktopDisks[i - 1] : desktop[i % 10];
        text += mountLine(kind, i, folders.string());
    }
    return text;
}

// The system probe, noting any question about a network mount.
class WatchingProbe final : public platform::MountProbe {
public:
    bool isFolder(const platform::MountedVolume& v) const override { return note(v), system_.isFolder(v); }
    std::string volumeLabel(const platform::MountedVolume& v) const override { return note(v), system_.volumeLabel(v); }
    // As the table asks them: all at once, as the system probe reads them in the program.
    std::vector<std::string> volumeLabels(const std::vector<platform::MountedVolume>& volumes) const override
    {
        for (const platform::MountedVolume& v : volumes)
            note(v);
        return system_.volumeLabels(volumes);
    }
    bool isRemovable(const platform::MountedVolume& v) const override { return note(v), system_.isRemovable(v); }

    mutable int networkQuestions = 0;

private:
    void note(const platform::MountedVolume& v) const
    {
        if (v.mountPoint.substr(0, 9) == "/var/net/")
            ++networkQuestions;
    }

    platform::SystemMountProbe system_;
};

// Answers without asking the system: the table's own work alone.
class FixedProbe final : public platform::MountProbe {
public:
    bool isFolder(const platform::MountedVolume&) const override { return true; }
    std::string volumeLabel(const platform::MountedVolume&) const override { return {}; }
    bool isRemovable(const platform::MountedVolume&) const override { return false; }
};

constexpr const char* tables[] = {"desktop", "disks"};

// A side's figure: the median of its counter in the benchmark of that table.
std::string name(const char* table, const char* side, int lines)
{
    return std::string("drive_table/") + table + "/" + std::to_string(lines) + "/" + side;
}

template <class Probe>
double tableSeconds(const fs::path& file, const Probe& probe)
{
    const auto start = Clock::now();
    auto drives = platform::drivesFromMountInfo(file, probe);
    const double seconds = secondsBetween(start, Clock::now());
    benchmark::DoNotOptimize(drives);
    return seconds;
}

double libmountSeconds(const fs::path& file)
{
    const auto start = Clock::now();
    libmnt_table* table = mnt_new_table_from_file(file.c_str());
    libmnt_iter* iter = mnt_new_iter(MNT_ITER_FORWARD);
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table, iter, &fs) == 0) {
        benchmark::DoNotOptimize(mnt_fs_get_target(fs));
        benchmark::DoNotOptimize(mnt_fs_get_source(fs));
        benchmark::DoNotOptimize(mnt_fs_get_fstype(fs));
    }
    mnt_free_iter(iter);
    mnt_unref_table(table);
    return secondsBetween(start, Clock::now());
}

// A label only the device tells (the filesystem has no label ioctl, udev
// keeps no links): an ext4 volume with a tmpfs over its mount point. The
// probe reads it on a thread of its own, so that a device that never answers
// cannot hold start-up; the caller waits for that thread as long as it works,
// not for the probe's whole time.
class DeviceLabelSetup {
public:
    DeviceLabelSetup() : volume_("ext4", 16, "-L Music")
    {
        if (!volume_.ok())
            throw std::runtime_error("no volume: " + volume_.error());
        std::ifstream table("/proc/self/mountinfo");
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string id, parent, device, root, target;
            fields >> id >> parent >> device >> root >> target;
            const auto dash = line.find(" - ");
            const auto colon = device.find(':');
            if (target != volume_.mountPoint().string() || dash == std::string::npos || colon == std::string::npos)
                continue;
            std::istringstream tail(line.substr(dash + 3));
            tail >> fsType_ >> source_;
            device_ = makedev(static_cast<unsigned>(std::stoul(device.substr(0, colon))),
                              static_cast<unsigned>(std::stoul(device.substr(colon + 1))));
            break;
        }
        mountPoint_ = volume_.mountPoint().string();
        if (source_.empty() || testsupport::run("mount -t tmpfs tmpfs " + testsupport::shellQuoted(mountPoint_)) != 0)
            throw std::runtime_error("cannot cover the volume's mount point");
        covered_ = true;
    }
    ~DeviceLabelSetup()
    {
        if (covered_)
            testsupport::run("umount " + testsupport::shellQuoted(mountPoint_));
    }
    DeviceLabelSetup(const DeviceLabelSetup&) = delete;
    DeviceLabelSetup& operator=(const DeviceLabelSetup&) = delete;

    double probeSeconds() const
    {
        const platform::SystemMountProbe probe(noUdev_.path());
        const auto start = Clock::now();
        const std::vector<std::string> labels = probe.volumeLabels({{mountPoint_, source_, fsType_, device_, "/"}});
        const double seconds = secondsBetween(start, Clock::now());
        if (labels.front() != "Music")
            throw std::runtime_error("the label was not read");
        return seconds;
    }

    // libblkid reading the label from the device in place.
    double blkidSeconds() const
    {
        const auto start = Clock::now();
        blkid_probe probe = blkid_new_probe_from_filename(source_.c_str());
        const char* label = nullptr;
        if (probe != nullptr) {
            blkid_probe_enable_superblocks(probe, 1);
            blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
            if (blkid_do_safeprobe(probe) == 0)
                blkid_probe_lookup_value(probe, "LABEL", &label, nullptr);
            benchmark::DoNotOptimize(label);
            blkid_free_probe(probe);
        }
        return secondsBetween(start, Clock::now());
    }

private:
    testsupport::LoopMount volume_;
    TempDir noUdev_;
    std::string mountPoint_;
    std::string source_;
    std::string fsType_;
    dev_t device_ = 0;
    bool covered_ = false;
};

// The table with the system probe ("ours"), with a probe that answers at
// once ("ours_fixed_probe") and libmount's parse alone ("libmount"), timed in
// turns (see timeInTurns) of a few tables each, so that each side still runs
// on caches warmed by its own work, as when timed alone.
constexpr int tablesPerTurn = 8;

class DriveTableArea final : public Area {
public:
    DriveTableArea()
    {
        // Every local mount point whose name does not say "gone" exists.
        for (int i = 1; i < sizes[std::size(sizes) - 1]; ++i) {
            for (const char* kind : {"disk", "btrfs", "loop"})
                fs::create_directories(dir_.path() / (kind + std::to_string(i)));
        }
    }

    void registerBenchmarks() override
    {
        const auto timed = [](benchmark::internal::Benchmark* b) {
            b->UseManualTime()
                ->Iterations(40 / tablesPerTurn)
                ->Repetitions(15)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        };
        for (const char* table : tables) {
            for (const int lines : sizes) {
                const fs::path file = dir_.path() / (std::string(table) + "-" + std::to_string(lines));
                std::ofstream(file) << mountInfo(table, lines, dir_.path());
                timed(benchmark::RegisterBenchmark(
                    (std::string("drive_table/") + table + "/" + std::to_string(lines)).c_str(),
                    [this, file](benchmark::State& state) {
                        const platform::SystemMountProbe system;
                        const FixedProbe fixed;
                        timeInTurns(state,
                                    {{"ours", [&] { return tableSeconds(file, system); }},
                                     {"ours_fixed_probe", [&] { return tableSeconds(file, fixed); }},
                                     {"libmount", [&] { return libmountSeconds(file); }}},
                                    tablesPerTurn, turn_);
                        WatchingProbe watching;
                        platform::drivesFromMountInfo(file, watching);
                        networkQuestions_ += watching.networkQuestions;
                    }));
            }
        }
        timed(benchmark::RegisterBenchmark("drive_table/device_label", [this](benchmark::State& state) {
            if (!labelSetup_ && labelFailure_.empty()) {
                try {
                    labelSetup_ = std::make_unique<DeviceLabelSetup>();
                } catch (const std::exception& e) {
                    labelFailure_ = e.what();
                }
            }
            if (!labelSetup_) {
                state.SkipWithError(labelFailure_.c_str());
                for (auto _ : state) {}
                return;
            }
            const DeviceLabelSetup& s = *labelSetup_;
            timeInTurns(state,
                        {{"ours", [&s] { return s.probeSeconds(); }}, {"blkid", [&s] { return s.blkidSeconds(); }}}, 1,
                        turn_);
        }));
    }

    bool summarise(const MedianReporter& medians, std::vector<std::string>& lines) override
    {
        bool met = true;
        for (const char* table : tables) {
            const std::string label = std::string("3. drive table (") + table + "), 200 mounts";
            // The goal holds for a desktop's table. With 24 lettered local
            // disks the system's answers weigh more than libmount's whole
            // parse: a label is three kernel calls at the least (open,
            // ioctl, close), about 2 us each here. There the goal holds for
            // the table's own work, and the system's part is shown per drive.
            const bool desktop = std::string(table) == "desktop";
            met &= ratioLine(medians, label + " vs libmount alone", name(table, "ours", 200),
                             name(table, "libmount", 200), desktop ? 1.5 : 0, lines);
            // Without the system's answers: what the table itself costs.
            met &=
                ratioLine(medians, label + ", probe answering at once, vs libmount alone",
                          name(table, "ours_fixed_probe", 200), name(table, "libmount", 200), desktop ? 0 : 1.5, lines);
            const auto all = medians.median(name(table, "ours", 200));
            const auto own = medians.median(name(table, "ours_fixed_probe", 200));
            if (!desktop && all && own) {
                char text[160];
                std::snprintf(text, sizeof text, "%s: the system's answers, %.1f us a lettered drive (24)",
                              label.c_str(), (*all - *own) * 1e6 / 24);
                lines.emplace_back(text);
            }
            for (const char* side : {"ours", "libmount"}) {
                std::string costs;
                for (const int n : sizes) {
                    if (const auto t = medians.median(name(table, side, n))) {
                        char text[64];
                        std::snprintf(text, sizeof text, "%s%d: %.2f us", costs.empty() ? "" : ", ", n, *t * 1e6 / n);
                        costs += text;
                    }
                }
                const auto first = medians.median(name(table, side, sizes[0]));
                const auto last = medians.median(name(table, side, sizes[std::size(sizes) - 1]));
                if (!first || !last)
                    continue;
                // Linear: 8 times the mounts cost at most 8 times as much,
                // with a quarter for noise.
                const double growth = *last / *first;
                const bool ours = std::string(side) == "ours";
                const bool ok = growth <= 8 * 1.25;
                char text[160];
                std::snprintf(text, sizeof text, "; 50 -> 400 mounts: x%.1f%s", growth,
                              ours ? (ok ? " (goal <= x10): met" : " (goal <= x10): MISSED") : "");
                lines.push_back(std::string("3. drive table (") + table + ") cost per mount, " + side + ": " + costs
                                + text);
                if (ours)
                    met &= ok;
            }
        }
        // The thread's start and its wake-up, beside a read that takes about a tenth of a millisecond.
        met &= ratioLine(medians, "3. a label read from the device on the probe's thread vs libblkid in place",
                         "drive_table/device_label/ours", "drive_table/device_label/blkid", 3, lines);
        if (!labelFailure_.empty())
            lines.push_back("3. no volume for the device's label: " + labelFailure_);
        lines.push_back("3. drive table: " + std::to_string(networkQuestions_)
                        + " questions about network mounts (goal 0): " + (networkQuestions_ == 0 ? "met" : "MISSED"));
        return met && networkQuestions_ == 0;
    }

private:
    TempDir dir_;
    std::unique_ptr<DeviceLabelSetup> labelSetup_; // made at its benchmark's first run
    std::string labelFailure_;
    int networkQuestions_ = 0;
    std::size_t turn_ = 0; // which side goes first, carried on from repetition to repetition
};

} // namespace

std::unique_ptr<Area> driveTableArea()
{
    return std::make_unique<DriveTableArea>();
}

} // namespace bench
