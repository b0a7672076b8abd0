#include "drives/FolderListing.h"

#include "platform/Folders.h"
#include "platform/IoError.h"

#include <QFile>
#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>

namespace drives {

namespace {

QLocale collationLocale()
{
    QLocale locale;
    // The C locale would compare code points, case and all.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

using Collator = std::unique_ptr<UCollator, decltype(&ucol_close)>;

// The collation QCollator would use for the locale, opened on ICU itself so
// that the sort keys land in one buffer instead of two allocations each.
Collator openCollator(const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    char id[ULOC_FULLNAME_CAPACITY] = {};
    uloc_forLanguageTag(locale.bcp47Name().toLatin1().constData(), id, sizeof id, nullptr, &status);
    if (U_FAILURE(status))
        id[0] = 0;
    status = U_ZERO_ERROR;
    Collator collator(ucol_open(id, &status), &ucol_close);
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status));
    }
    if (!collator)
        return collator;
    // Secondary strength: accents count, case does not.
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    return collator;
}

constexpr std::size_t mostCachedKeys = 4096;

// Whether two names that the collation finds equal are one folder listed
// twice: they differ in letter case alone. Names that are not UTF-8 are
// compared as stored, so two of them never merge for sharing a
// replacement character.
QString caseKey(const std::string& raw, const QString& decoded)
{
    if (decoded.toUtf8() != QByteArray::fromRawData(raw.data(), static_cast<qsizetype>(raw.size())))
        return QStringLiteral("\x01") + QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
    return QStringLiteral("\x02") + decoded.toCaseFolded();
}

// The indices of the names to list, in listing order.
std::vector<std::size_t> listingOrder(UCollator* collator, const std::vector<std::string>& raw,
                                      const std::vector<QString>& names, SortKeyCache& cache)
{
    if (collator == nullptr) {
        // Without a collation the names are still all shown, as enumerated.
        std::vector<std::size_t> asRead(names.size());
        std::iota(asRead.begin(), asRead.end(), std::size_t(0));
        return asRead;
    }
    // Each item carries the first key bytes, so most comparisons never
    // leave the array being sorted.
    struct Item {
        std::uint64_t prefix;
        std::size_t offset;
        std::size_t index;
    };
    std::vector<std::uint8_t> keys;
    keys.reserve(names.size() * 32);
    std::vector<Item> items;
    items.reserve(names.size());
    std::size_t misses = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t offset = keys.size();
        if (const auto known = cache.find(raw[i]); known != cache.end()) {
            keys.insert(keys.end(), known->second.begin(), known->second.end());
            const auto size = static_cast<int32_t>(known->second.size());
            std::uint64_t prefix = 0;
            for (int32_t b = 0; b < 8; ++b)
                prefix = prefix << 8 | (b < size ? keys[offset + std::size_t(b)] : 0u);
            items.push_back({prefix, offset, i});
            continue;
        }
        ++misses;
        const auto* text = reinterpret_cast<const UChar*>(names[i].utf16());
        const auto length = static_cast<int32_t>(names[i].size());
        int32_t room = 16 + 4 * length;
        keys.resize(offset + std::size_t(room));
        int32_t size = ucol_getSortKey(collator, text, length, keys.data() + offset, room);
        if (size > room) {
            room = size;
            keys.resize(offset + std::size_t(room));
            size = ucol_getSortKey(collator, text, length, keys.data() + offset, room);
        }
        keys.resize(offset + std::size_t(size));
        std::uint64_t prefix = 0;
        for (int32_t b = 0; b < 8; ++b)
            prefix = prefix << 8 | (b < size ? keys[offset + std::size_t(b)] : 0u);
        items.push_back({prefix, offset, i});
    }
    // The keys of a root of usual size are kept for its next reading (after
    // a creation run, say), which then makes only the keys of new names.
    if (misses > 0) {
        cache.clear();
        if (names.size() <= mostCachedKeys) {
            for (const Item& item : items) {
                const auto* key = keys.data() + item.offset;
                cache.emplace(
                    raw[item.index],
                    std::basic_string<std::uint8_t>(key, key + std::strlen(reinterpret_cast<const char*>(key)) + 1));
            }
        }
    }
    // A key ends at its only zero byte: strcmp compares whole keys.
    const char* base = reinterpret_cast<const char*>(keys.data());
    const auto compare = [base](const Item& a, const Item& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        return std::strcmp(base + a.offset, base + b.offset);
    };
    // Stable, so of names equal but for case the first enumerated comes
    // first and is the one kept.
    std::stable_sort(items.begin(), items.end(),
                     [&compare](const Item& a, const Item& b) { return compare(a, b) < 0; });

    std::vector<std::size_t> order;
    order.reserve(items.size());
    std::vector<QString> runKeys;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t end = i + 1;
        while (end < items.size() && compare(items[i], items[end]) == 0)
            ++end;
        if (end == i + 1) {
            order.push_back(items[i].index);
        } else {
            // Rare: names the collation cannot tell apart. Only those that
            // differ in case alone are one folder.
            runKeys.clear();
            for (std::size_t k = i; k < end; ++k) {
                const std::size_t n = items[k].index;
                QString key = caseKey(raw[n], names[n]);
                if (std::find(runKeys.begin(), runKeys.end(), key) == runKeys.end()) {
                    runKeys.push_back(std::move(key));
                    order.push_back(n);
                }
            }
        }
        i = end;
    }
    return order;
}

} // namespace

void FolderNameSorter::CollatorClose::operator()(UCollator* collator) const noexcept
{
    ucol_close(collator);
}

FolderNameSorter::FolderNameSorter() = default;
FolderNameSorter::~FolderNameSorter() = default;

QStringList FolderNameSorter::sorted(const std::vector<std::string>& names)
{
    if (!opened_) {
        collator_.reset(openCollator(collationLocale()).release());
        opened_ = true;
    }
    // Keys are made once per name and compared as bytes: collating pairwise
    // is far too slow for a root with a hundred thousand folders.
    std::vector<QString> decoded;
    decoded.reserve(names.size());
    for (const std::string& name : names)
        // Qt 6 takes file names on Unix as UTF-8, which is what decodeName
        // does, minus a decoder set up for every name.
        decoded.push_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    const std::vector<std::size_t> order = listingOrder(collator_.get(), names, decoded, keys_);
    QStringList sorted;
    sorted.reserve(static_cast<qsizetype>(order.size()));
    for (std::size_t i : order)
        sorted.append(std::move(decoded[i]));
    return sorted;
}

QStringList sortedFolderNames(const std::vector<std::string>& names)
{
    FolderNameSorter sorter;
    return sorter.sorted(names);
}

namespace {

// Reads a drive's root on the drive's own lane. Owns its drive: it may
// outlive the caller when the drive stops answering.
struct ReadRoot {
    platform::Drive drive;
    bool quietWhenUnreadable; // a root that cannot be entered reads as empty

    std::vector<std::string> operator()(platform::Progress&) const
    {
        try {
            return platform::openDriveRoot(drive).visibleSubfolders();
        } catch (const platform::IoError& e) {
            if (!quietWhenUnreadable || e.code() == platform::IoCode::NoSuchDrive)
                throw;
            return {};
        }
    }
};

} // namespace

FolderListing::FolderListing(const DriveTable& drives, char listedDrive) : drives_(drives), listed_(listedDrive) {}

void FolderListing::pointAt(char letter, const platform::Waiting& waiting)
{
    if (std::tolower(static_cast<unsigned char>(letter)) == std::tolower(static_cast<unsigned char>(listed_)))
        return;
    const platform::Drive* drive = drives_.ofLetter(letter);
    if (drive == nullptr)
        throw platform::IoError(platform::IoCode::NoSuchDrive);
    // Read first, switch after: a failure leaves the old drive and content.
    std::vector<std::string> names = drives_.call(*drive, ReadRoot{*drive, false}, waiting);
    show(letter, std::move(names));
}

void FolderListing::reread(const platform::Waiting& waiting)
{
    const platform::Drive* drive = drives_.ofLetter(listed_);
    unsorted_ = drive != nullptr ? drives_.call(*drive, ReadRoot{*drive, true}, waiting) : std::vector<std::string>{};
    sorted_ = false;
}

void FolderListing::show(char letter, std::vector<std::string> names)
{
    listed_ = letter;
    unsorted_ = std::move(names);
    sorted_ = false;
}

const QStringList& FolderListing::entries() const
{
    if (!sorted_) {
        QStringList entries = sorter_.sorted(unsorted_);
        entries.prepend(QString(QChar::fromLatin1(listed_)) + QStringLiteral(":\\"));
        entries_ = std::move(entries);
        unsorted_.clear();
        sorted_ = true;
    }
    return entries_;
}

} // namespace drives
