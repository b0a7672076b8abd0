#include "drives/FolderNameSorter.h"

#include "platform/Collation.h"

#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>

namespace drives {

namespace {

// The locale whose collation sorts the names: the user's, or English where
// it is the C locale, which would compare code points, case and all.
std::string collationLocale()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale.bcp47Name().toStdString();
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
std::vector<std::size_t> listingOrder(const platform::NameCollation& collation, const std::vector<std::string>& raw,
                                      const std::vector<QString>& names, SortKeyCache& cache)
{
    if (!collation.usable()) {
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
        std::size_t length;
        std::size_t index;
    };
    std::vector<std::uint8_t> keys;
    keys.reserve(names.size() * 32);
    std::vector<Item> items;
    items.reserve(names.size());
    std::size_t misses = 0;
    const auto prefixOf = [&keys](std::size_t offset, std::size_t length) {
        std::uint64_t prefix = 0;
        for (std::size_t b = 0; b < 8; ++b)
            prefix = prefix << 8 | (b < length ? keys[offset + b] : 0u);
        return prefix;
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t offset = keys.size();
        std::size_t length = 0;
        if (const auto known = cache.find(raw[i]); known != cache.end()) {
            keys.insert(keys.end(), known->second.begin(), known->second.end());
            length = known->second.size();
        } else {
            ++misses;
            const QStringView name(names[i]);
            length = collation.appendKey({name.utf16(), static_cast<std::size_t>(name.size())}, keys);
        }
        items.push_back({prefixOf(offset, length), offset, length, i});
    }
    // The keys of a root of usual size are kept for its next reading (after
    // a creation run, say), which then makes only the keys of new names.
    if (misses > 0) {
        cache.clear();
        if (names.size() <= mostCachedKeys) {
            for (const Item& item : items) {
                const auto* key = keys.data() + item.offset;
                cache.emplace(raw[item.index], std::basic_string<std::uint8_t>(key, key + item.length));
            }
        }
    }
    const std::uint8_t* base = keys.data();
    const auto compare = [base](const Item& a, const Item& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        return platform::compareKeys(base + a.offset, a.length, base + b.offset, b.length);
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

FolderNameSorter::FolderNameSorter() = default;
FolderNameSorter::~FolderNameSorter() = default;

QStringList FolderNameSorter::sorted(const std::vector<std::string>& names)
{
    if (!names.empty() && names == lastNames_)
        return lastSorted_;
    if (!collation_)
        collation_ = std::make_unique<platform::NameCollation>(collationLocale());
    // Keys are made once per name and compared as bytes: collating pairwise
    // is far too slow for a root with a hundred thousand folders.
    std::vector<QString> decoded;
    decoded.reserve(names.size());
    for (const std::string& name : names)
        // Qt 6 takes file names on Unix as UTF-8, which is what decodeName
        // does, minus a decoder set up for every name.
        decoded.push_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    const std::vector<std::size_t> order = listingOrder(*collation_, names, decoded, keys_);
    QStringList sorted;
    sorted.reserve(static_cast<qsizetype>(order.size()));
    for (std::size_t i : order)
        sorted.append(std::move(decoded[i]));
    if (names.size() <= mostCachedKeys) {
        lastNames_ = names;
        lastSorted_ = sorted;
    } else {
        lastNames_.clear();
        lastSorted_.clear();
    }
    return sorted;
}

QStringList sortedFolderNames(const std::vector<std::string>& names)
{
    FolderNameSorter sorter;
    return sorter.sorted(names);
}

} // namespace drives
