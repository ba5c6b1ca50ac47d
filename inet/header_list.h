#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>
#include <vector>

#include "inet/http_client.h"

namespace kavoro::net {

// Whether a header can go out as one line: a name of token bytes, and a
// value without CR, LF or NUL.
bool IsSendableHeader(const Header& header);

// The curl header list for the request's lines, "Name: value" in their
// order, then entries that keep curl from adding Accept, Expect and
// Content-Type lines of its own. The caller frees the list with
// curl_slist_free_all; null when memory ran out.
curl_slist* HeaderList(const std::vector<Header>& headers);

// The lines without Cookie and Authorization (names matched without letter
// case), every other line as it was.
std::vector<Header> WithoutCredentials(const std::vector<Header>& headers);

}  // namespace kavoro::net
