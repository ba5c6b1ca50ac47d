/*
 * Reads a raw answer header block: the status from the three digits after the first space, a
 * field's value by scanning the CRLF-ended lines after the status line, and a Retry-After value as
 * either delay seconds or an HTTP date measured against a given now. Field values and Retry-After
 * share Trimmed, which strips spaces and tabs only.
 */
#include "inet/answer_fields.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "inet/ascii_case.h"

namespace kavoro::net {
namespace {

// An empty or all-blank text gives an empty view; other whitespace such as CR stays.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

int StatusOf(std::string_view block) {
  std::size_t space = block.find(' ');
  // Three characters must follow the first space, so "HTTP/1.1 20" gives 0.
  if (space == std::string_view::npos || block.size() < space + 4) return 0;
  int status = 0;
  // For "HTTP/1.1 404 Not Found" the digits 4, 0, 4 give 404; a non-digit among the three gives 0.
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (block[i] < '0' || block[i] > '9') return 0;
    status = status * 10 + (block[i] - '0');
  }
  return status;
}

std::optional<std::string_view> FieldValue(std::string_view block, std::string_view name) {
  // The first line, the status line, is skipped before any comparison; a last line with no CRLF is
  // still read, since substr(0, npos) takes the rest.
  std::size_t end = block.find("\r\n");
  while (end != std::string_view::npos) {
    block.remove_prefix(end + 2);
    end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    const std::size_t colon = line.find(':');
    // A line without a colon, such as the empty line ending the block, never matches.
    if (colon != std::string_view::npos && EqualsNoCase(line.substr(0, colon), name)) {
      return Trimmed(line.substr(colon + 1));
    }
  }
  return std::nullopt;
}

std::optional<std::chrono::seconds> ReadRetryAfter(std::string_view value, std::time_t now) {
  value = Trimmed(value);
  if (value.empty()) return std::nullopt;
  // Digits only means delay seconds, "120" giving 120 s; a count too large for int64 becomes
  // seconds::max rather than none.
  if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::int64_t seconds = 0;
    const auto [last, code] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (code == std::errc::result_out_of_range) return std::chrono::seconds::max();
    return std::chrono::seconds(seconds);
  }
  // curl_getdate returns -1 for text it cannot read as a date; a date before now gives zero.
  const std::time_t date = curl_getdate(std::string(value).c_str(), nullptr);
  if (date == -1) return std::nullopt;
  return std::chrono::seconds(std::max<std::int64_t>(0, static_cast<std::int64_t>(date - now)));
}

}  // namespace kavoro::net
