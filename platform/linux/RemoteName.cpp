/*
 * Splits a network mount's source into host and share by trying four spellings in turn, the loose
 * host:path form last. Each branch only cuts views out of the source. The shared steps after them
 * strip the host down and rebuild the path with backslashes.
 */
#include "platform/linux/RemoteName.h"

namespace platform {

RemoteName remoteName(std::string_view source)
{
    constexpr auto npos = std::string_view::npos;
    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    std::string_view host;
    std::string_view path;
    bool bracketed = false;
    const auto scheme = source.find("://");
    if (source.size() > 2 && isSeparator(source[0]) && isSeparator(source[1])) {
        // //server/share/folder (CIFS)
        const std::string_view rest = source.substr(2);
        const auto end = rest.find_first_of("/\\");
        host = rest.substr(0, end);
        path = end == npos ? std::string_view() : rest.substr(end);
    } else if (scheme != npos && scheme > 0 && source.substr(0, scheme).find('/') == npos) {
        // https://user@host:port/folder (WebDAV)
        const std::string_view rest = source.substr(scheme + 3);
        const auto end = rest.find('/');
        host = rest.substr(0, end);
        path = end == npos ? std::string_view() : rest.substr(end);
    } else if (!source.empty() && source[0] == '[') {
        // [v6 address]:/export
        const auto close = source.find(']');
        if (close == npos || close + 1 >= source.size() || source[close + 1] != ':')
            return {};
        host = source.substr(1, close - 1);
        path = source.substr(close + 2);
        bracketed = true;
    } else {
        // host:/export, user@host:path, mon1:6789,mon2:6789:/folder, remote:folder
        auto colon = source.find(":/");
        if (colon == npos)
            colon = source.find(':');
        if (colon == npos)
            return {};
        host = source.substr(0, colon);
        path = source.substr(colon + 1);
    }
    // A bracketed address skips this, as the port cut would shorten "fe80::1" to "fe80".
    if (!bracketed) {
        if (const auto at = host.rfind('@'); at != npos)
            host = host.substr(at + 1);
        host = host.substr(0, host.find(','));
        if (!host.empty() && host[0] == '[')
            host = host.substr(1, host.find(']') == npos ? npos : host.find(']') - 1);
        else
            host = host.substr(0, host.find(':')); // a port
    }
    // A separator left in the host means a local path with a colon, such as "/dev/sda:1".
    if (host.empty() || host.find_first_of("/\\") != npos)
        return {};

    RemoteName name{std::string(host), {}};
    std::size_t start = 0;
    // Empty parts are dropped, so "/export//x/" becomes "export\x".
    while (start < path.size()) {
        auto end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        if (end > start) {
            if (!name.share.empty())
                name.share += '\\';
            name.share += path.substr(start, end - start);
        }
        start = end + 1;
    }
    return name;
}

} // namespace platform
