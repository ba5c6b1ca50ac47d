#pragma once

#include "runtime/text/text.h"

namespace kavoro {

// The download ID that an ID box's text stands for: when the trimmed text is
// the address of a file page on one of the hosts, "http://HOST/file/KEY.html"
// (or https) with a 16-digit hexadecimal KEY, that KEY; otherwise the trimmed text.
Text DownloadIdFromInput(const Text& typed, const Text& serviceHost, const Text& serviceWwwHost);

}  // namespace kavoro
