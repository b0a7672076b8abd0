#pragma once

#include <string>
#include <string_view>

namespace platform {

// The server and share a network mount source names, the share written the
// Windows way: "//srv/share" -> {"srv", "share"}, "srv:/export/x" -> {"srv",
// "export\\x"}, "user@host:/path" -> {"host", "path"}, "https://host/dav" ->
// {"host", "dav"}. Both empty when the source names no server.
struct RemoteName {
    std::string host;
    std::string share;
};
RemoteName remoteName(std::string_view source);

} // namespace platform
