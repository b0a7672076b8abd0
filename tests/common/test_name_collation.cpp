// The system's collation of folder names, on both systems: ICU on Linux, the
// system's own sort keys on Windows. Where the two differ (ignorable and
// compatibility characters, say) the cases are left out here.

#include "platform/Collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Key {
    std::u16string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Key> keysOf(const platform::NameCollation& collation, const std::vector<std::u16string>& names)
{
    std::vector<Key> keys;
    keys.reserve(names.size());
    for (const std::u16string& name : names) {
        std::vector<std::uint8_t> bytes;
        const std::size_t length = collation.appendKey(name, bytes);
        EXPECT_EQ(length, bytes.size());
        keys.push_back({name, std::move(bytes)});
    }
    return keys;
}

int compare(const Key& a, const Key& b)
{
    return platform::compareKeys(a.bytes.data(), a.bytes.size(), b.bytes.data(), b.bytes.size());
}

// The names in the order of their keys (stable: names with equal keys keep
// their order).
std::vector<std::u16string> ordered(const std::string& locale, const std::vector<std::u16string>& names)
{
    const platform::NameCollation collation(locale);
    std::vector<Key> keys = keysOf(collation, names);
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return compare(a, b) < 0; });
    std::vector<std::u16string> result;
    result.reserve(keys.size());
    for (const Key& key : keys)
        result.push_back(key.name);
    return result;
}

std::string text(const std::vector<std::u16string>& names)
{
    std::string out;
    for (const std::u16string& name : names) {
        for (const char16_t c : name)
            out += c < 0x80 ? static_cast<char>(c) : '?';
        out += ' ';
    }
    return out;
}

} // namespace

TEST(NameCollation, OrdersNamesWithoutRegardToCase)
{
    struct Case {
        std::vector<std::u16string> names;
        std::vector<std::u16string> sorted;
    };
    const Case cases[] = {
        {{u"zebra", u"Apple", u"mango"}, {u"Apple", u"mango", u"zebra"}},
        // Byte order would put every capital first.
        {{u"b", u"A", u"C", u"a1"}, {u"A", u"a1", u"b", u"C"}},
        // Accented letters sort with their base letter, not after "z".
        {{u"zoo", u"\u00e9t\u00e9", u"ete", u"f"}, {u"ete", u"\u00e9t\u00e9", u"f", u"zoo"}},
        // Digits one by one, as the names are: no numeric order.
        {{u"D2", u"D10", u"D1"}, {u"D1", u"D10", u"D2"}},
        // What a creation run leaves beside folders that were there.
        {{u"Programs", u"SONG", u"IN", u"D7", u"Data", u"D1"}, {u"D1", u"D7", u"Data", u"IN", u"Programs", u"SONG"}},
        {{u"F010", u"f002", u"F001", u"U1"}, {u"F001", u"f002", u"F010", u"U1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ordered("en-US", c.names), c.sorted) << text(c.sorted);
}

TEST(NameCollation, NamesDifferingInCaseAloneHaveOneKeyAndAccentsCount)
{
    const platform::NameCollation collation("en-US");
    struct Case {
        std::u16string a;
        std::u16string b;
        bool equal;
    };
    const Case cases[] = {
        {u"Data", u"data", true},
        {u"DATA", u"data", true},
        {u"\u00c9T\u00c9", u"\u00e9t\u00e9", true},
        {u"\u00e9t\u00e9", u"ete", false},
        {u"\u00c9t\u00e9", u"ete", false},
        {u"Data", u"Date", false},
        {u"ab", u"abc", false},
    };
    for (const Case& c : cases) {
        const std::vector<Key> keys = keysOf(collation, {c.a, c.b});
        EXPECT_EQ(compare(keys[0], keys[1]) == 0, c.equal) << text({c.a, c.b});
        EXPECT_EQ(compare(keys[1], keys[0]) == 0, c.equal) << text({c.a, c.b});
    }
}

TEST(NameCollation, FollowsTheLocale)
{
    const std::vector<std::u16string> names = {u"Zebra", u"\u00c4rlig", u"apa"};
    EXPECT_EQ(ordered("en-GB", names), (std::vector<std::u16string>{u"apa", u"\u00c4rlig", u"Zebra"}));
    // Swedish puts A-umlaut after Z.
    EXPECT_EQ(ordered("sv-SE", names), (std::vector<std::u16string>{u"apa", u"Zebra", u"\u00c4rlig"}));
    // A tag the system does not know still sorts.
    EXPECT_EQ(ordered("xx-unknown", {u"b", u"A"}), (std::vector<std::u16string>{u"A", u"b"}));
}
