#pragma once

namespace kavoro::net {

// The scheme's port: 443 for https, 80 for http.
inline constexpr int DefaultPort(bool secure) { return secure ? 443 : 80; }

}  // namespace kavoro::net
