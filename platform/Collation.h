#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Sort keys that order names the way the system's own file manager lists
// them for a locale: letter case does not count, accents do. Two names whose
// keys are equal are names the collation cannot tell apart (they differ in
// case alone, or in ways it ignores).
class NameCollation {
public:
    // localeTag is a BCP 47 tag ("en-US", "sv-SE"); a locale the system does
    // not know gets the system's default order.
    explicit NameCollation(const std::string& localeTag);
    ~NameCollation();
    NameCollation(const NameCollation&) = delete;
    NameCollation& operator=(const NameCollation&) = delete;

    // False when the system has no collation to offer: no keys are made.
    bool usable() const noexcept;

    // Appends the key of name to keys and returns its length in bytes. Keys
    // compare as byte strings (memcmp over the shorter, then the shorter
    // first) in the order of their names.
    std::size_t appendKey(std::u16string_view name, std::vector<std::uint8_t>& keys) const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Orders two keys made by NameCollation: negative, zero or positive.
int compareKeys(const std::uint8_t* a, std::size_t aLength, const std::uint8_t* b, std::size_t bLength) noexcept;

} // namespace platform
