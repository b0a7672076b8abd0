#include "platform/Collation.h"
#include "platform/windows/Win32.h"

namespace platform {

class NameCollation::Impl {
public:
    std::wstring locale; // empty: the user's own
};

NameCollation::NameCollation(const std::string& localeTag) : impl_(std::make_unique<Impl>())
{
    std::wstring locale = toWide(localeTag);
    if (!locale.empty() && ::IsValidLocaleName(locale.c_str()))
        impl_->locale = std::move(locale);
}

NameCollation::~NameCollation() = default;

bool NameCollation::usable() const noexcept
{
    return true;
}

std::size_t NameCollation::appendKey(std::u16string_view name, std::vector<std::uint8_t>& keys) const
{
    // Explorer's order: the system's collation for the locale, case ignored.
    const wchar_t* locale = impl_->locale.empty() ? LOCALE_NAME_USER_DEFAULT : impl_->locale.c_str();
    constexpr DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    // wchar_t is UTF-16 here, as char16_t is.
    const auto* text = reinterpret_cast<const wchar_t*>(name.data());
    const int length = static_cast<int>(name.size());
    const std::size_t offset = keys.size();
    int room = 16 + 6 * length;
    keys.resize(offset + std::size_t(room));
    // With LCMAP_SORTKEY the destination is bytes, counted in bytes.
    int size = ::LCMapStringEx(locale, flags, text, length, reinterpret_cast<LPWSTR>(keys.data() + offset), room,
                               nullptr, nullptr, 0);
    if (size == 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        room = ::LCMapStringEx(locale, flags, text, length, nullptr, 0, nullptr, nullptr, 0);
        keys.resize(offset + std::size_t(room));
        size = ::LCMapStringEx(locale, flags, text, length, reinterpret_cast<LPWSTR>(keys.data() + offset), room,
                               nullptr, nullptr, 0);
    }
    // A name the system cannot map gets the empty key: it sorts first.
    keys.resize(offset + std::size_t(size > 0 ? size : 0));
    return keys.size() - offset;
}

} // namespace platform
