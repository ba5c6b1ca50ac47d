#pragma once

#include "runtime/text/text.h"

namespace kavoro {

// The one line of an ID box's text that counts: its first line holding more
// than blanks, trimmed. A paste may bring line breaks (CR, LF or both) and
// text after them; none of that is ever sent. Empty when there is no such line.
Text IdBoxLine(const Text& typed);

// The download ID that an ID box's text stands for: when its line is
// the address of a file page on one of the hosts, "http://HOST/file/KEY.html"
// (or https) with a 16-digit hexadecimal KEY, that KEY; otherwise the line.
Text DownloadIdFromInput(const Text& typed, const Text& serviceHost, const Text& serviceWwwHost);

}  // namespace kavoro
