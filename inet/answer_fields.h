#pragma once
// What the client reads in an answer's header block: its status and the
// values of its fields.

#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

namespace kavoro::net {

// The status code of a block that begins with "HTTP/x.y NNN"; 0 when none.
int StatusOf(std::string_view block);

// The value of the block's first field of that name (any letter case),
// without the blanks around it; none when no line names it.
std::optional<std::string_view> FieldValue(std::string_view block, std::string_view name);

// A Retry-After value as a wait from now: delay seconds, or an HTTP date
// (a date past is no wait); none when it is neither.
std::optional<std::chrono::seconds> ReadRetryAfter(std::string_view value, std::time_t now);

}  // namespace kavoro::net
