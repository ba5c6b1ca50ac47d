#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

// The curl header list for a caller's header block (lines separated by
// CR LF): its lines in their order, then entries that keep curl from adding
// Accept, Expect and Content-Type lines of its own. Empty lines, lines
// without a colon and lines holding a bare CR, a bare LF or a NUL are
// dropped, so that no line goes out as more than one. The caller frees the
// list with curl_slist_free_all; null when memory ran out.
curl_slist* HeaderList(std::string_view block);

// The block without its Cookie and Authorization lines (names matched
// without letter case; lines end at CR LF as above), every other line as
// it was.
std::string WithoutCredentials(std::string_view block);
