/*
 * Compares sort keys as unsigned bytes over their common length, then by length.
 */
#include "platform/Collation.h"

#include <algorithm>
#include <cstring>

namespace platform {

int compareKeys(const std::uint8_t* a, std::size_t aLength, const std::uint8_t* b, std::size_t bLength) noexcept
{
    if (const int order = std::memcmp(a, b, std::min(aLength, bLength)); order != 0)
        return order;
    // Equal so far: {1,2} sorts before {1,2,0}.
    return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

} // namespace platform
