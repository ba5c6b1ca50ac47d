#pragma once
// The help on download IDs, shown on a press on the help label.

#include "runtime/text/text.h"

namespace kavoro {

// The help text, with an example page address on the service's host.
Text HelpText(const Text& serviceHost);

// Shows HelpText in a message box with the default title; returns when the
// user has closed it.
void ShowDownloadIdHelp(const Text& serviceHost);

}  // namespace kavoro
