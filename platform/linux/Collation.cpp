/*
 * Builds binary sort keys for names with ICU, so that names can be ordered by comparing bytes. The
 * constructor opens the collator once and may end up with none, so usable() has to be true before
 * appendKey passes it to ICU. Keys are packed one after another in the caller's buffer, told apart
 * by the returned lengths.
 */
#include "platform/Collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace platform {

namespace {

struct CollatorClose {
    void operator()(UCollator* collator) const noexcept { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorClose>;

// ICU's collation for the locale, as Qt's QCollator would open it.
Collator openCollator(const std::string& localeTag)
{
    UErrorCode status = U_ZERO_ERROR;
    char id[ULOC_FULLNAME_CAPACITY] = {};
    uloc_forLanguageTag(localeTag.c_str(), id, sizeof id, nullptr, &status);
    if (U_FAILURE(status))
        id[0] = 0;
    status = U_ZERO_ERROR;
    Collator collator(ucol_open(id, &status));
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
    // Digits compare one by one, so "a10" sorts before "a2".
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    return collator;
}

} // namespace

class NameCollation::Impl {
public:
    Collator collator;
};

NameCollation::NameCollation(const std::string& localeTag) : impl_(std::make_unique<Impl>())
{
    impl_->collator = openCollator(localeTag);
}

NameCollation::~NameCollation() = default;

bool NameCollation::usable() const noexcept
{
    return impl_->collator != nullptr;
}

std::size_t NameCollation::appendKey(std::u16string_view name, std::vector<std::uint8_t>& keys) const
{
    const std::size_t offset = keys.size();
    const auto length = static_cast<int32_t>(name.size());
    // A first guess: a name of 10 UTF-16 units gets 56 bytes. ICU returns the size it needs even
    // when that exceeds room, so one retry is enough.
    int32_t room = 16 + 4 * length;
    keys.resize(offset + std::size_t(room));
    int32_t size = ucol_getSortKey(impl_->collator.get(), name.data(), length, keys.data() + offset, room);
    if (size > room) {
        room = size;
        keys.resize(offset + std::size_t(room));
        size = ucol_getSortKey(impl_->collator.get(), name.data(), length, keys.data() + offset, room);
    }
    // Drops the unused room; the zero byte that ends the key stays and is counted.
    keys.resize(offset + std::size_t(size));
    return std::size_t(size);
}

} // namespace platform
