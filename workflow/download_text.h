#pragma once
// A download's progress and failures in the user's language (GBK), told
// alike by the window and the terminal program. Paths are not part of these
// texts: they are UTF-8 and each program shows them its own way.

#include <cstdint>

#include "runtime/text/text.h"
#include "workflow/download.h"

namespace kavoro {

// "12.5 MB", "980 字节": 1024-based, one decimal from KB on.
Text SizeText(std::uint64_t bytes);

// "12.5 MB / 100.0 MB（12%），1.2 MB/s，还剩 1 分 5 秒"; the parts that are
// unknown (total, speed, time left) are left out.
Text ProgressText(const DownloadProgress& progress);

// Whole percent done, 0 to 100; none while the total is unknown.
std::optional<int> PercentDone(const DownloadProgress& progress);

// What went wrong, and whether the unfinished part is kept for a later
// resume; the engine's English detail on a line of its own where it adds
// to the reason. Lines end with "\r\n".
Text DownloadFailureText(const DownloadError& error);

}  // namespace kavoro
