/*
 * Counts runtime errors atomically; any count above zero stops event delivery.
 */
#include "runtime/window/error_count.h"

#include <atomic>

namespace kavoro {

namespace {
std::atomic<int> errorCount{0};
}

void RaiseErrorCount() { errorCount.fetch_add(1); }

bool EventsStopped() { return errorCount.load() > 0; }

}  // namespace kavoro
