#pragma once
// The network's failures as the window tells them: a short reason in the
// user's language, then the client's technical detail on a line of its own.

#include "inet/http_client.h"
#include "runtime/text/text.h"
#include "workflow/error_reasons.h"

namespace kavoro {

// The short reason, CR LF, the detail (when there is one).
Text ReasonText(const net::Error& error);

}  // namespace kavoro
