#pragma once
// The network's failures in a few words of the user's language, one for
// each of the client's error codes: the window and the terminal program
// both tell them.

#include "inet/http_client.h"
#include "runtime/text/text.h"

namespace kavoro {

Text ShortReason(net::ErrorCode code);

}  // namespace kavoro
