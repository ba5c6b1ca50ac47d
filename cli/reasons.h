#pragma once
// The terminal's short reasons for the client's error codes, UTF-8. The
// window has its own in GBK; the terminal program links nothing of it.

#include <string_view>

#include "inet/http_client.h"

namespace kavoro::cli {

std::string_view ShortReasonUtf8(net::ErrorCode code);

}  // namespace kavoro::cli
