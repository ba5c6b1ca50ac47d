#pragma once

#include <string_view>

// Whether a redirect from the URL first asked for to next may carry the
// caller's Cookie and Authorization lines: only to the same scheme and port
// (so never from https to http, nor to another service of the host); for IP
// addresses and single-label names only to the identical host; for other
// names to any host of the same registrable domain, as the public suffix
// list draws it (so "kavoro.com" and "www.kavoro.com" share, "a.github.io"
// and "b.github.io" do not). Unreadable URLs share nothing.
bool MayCarryCredentials(std::string_view firstUrl, std::string_view nextUrl);
