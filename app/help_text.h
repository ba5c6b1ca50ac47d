#pragma once
// The help on download IDs, shown on a press on the help label and by F1.

#include "runtime/text/text.h"

namespace kavoro {

// The help text, with an example page address on the service's host.
Text HelpText(const Text& serviceHost);

}  // namespace kavoro
