#pragma once

// Ends a start-up probe right after the first paint of its main window: the
// moment the user first sees it. Nothing is torn down or flushed, so both
// probes stop at the same point.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace bench {

// With MOKRAN_START_SMAPS set, the resident memory per mapped file at exit,
// largest first: where a difference in peak memory comes from.
inline void printResidentMappings()
{
    std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (smaps == nullptr)
        return;
    std::map<std::string, long> residentKiB;
    std::string current;
    char line[4096];
    while (std::fgets(line, sizeof line, smaps)) {
        long kib = 0;
        if (std::sscanf(line, "Rss: %ld kB", &kib) == 1) {
            residentKiB[current] += kib;
        } else if (std::strchr(line, '-') && std::strchr(line, '-') < std::strchr(line, ' ')) {
            // A mapping's first line: range, perms, offset, dev, inode, name.
            const char* name = nullptr;
            int field = 0;
            for (char* p = line; *p && field < 5; ++p) {
                if (*p == ' ') {
                    while (p[1] == ' ')
                        ++p;
                    if (++field == 5)
                        name = p + 1;
                }
            }
            current = name && *name && *name != '\n' ? std::string(name, std::strcspn(name, "\n")) : "[anon]";
        }
    }
    std::fclose(smaps);
    std::multimap<long, std::string, std::greater<long>> bySize;
    long total = 0;
    for (const auto& [mapping, kib] : residentKiB) {
        bySize.emplace(kib, mapping);
        total += kib;
    }
    std::fprintf(stderr, "resident %ld KiB\n", total);
    for (const auto& [kib, mapping] : bySize) {
        if (kib >= 64)
            std::fprintf(stderr, "%8ld KiB  %s\n", kib, mapping.c_str());
    }
}

class ExitAtFirstPaint : public QObject {
public:
    explicit ExitAtFirstPaint(QWidget& window) : window_(window)
    {
        window.installEventFilter(this);
        // A window that never paints is a failure, not a hang.
        QTimer::singleShot(30000, [] { std::_Exit(3); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // The window is painted before its children, in the same pass;
            // leave once the pass is over.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    if (std::getenv("MOKRAN_START_SMAPS"))
                        printResidentMappings();
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& window_;
    bool painted_ = false;
};

} // namespace bench
