#pragma once
// The network's failures in a few words of the user's language, one for
// each of the client's error codes, and the wait for a busy service: the
// window and the terminal program both tell them.

#include "inet/http_client.h"
#include "runtime/text/text.h"
#include "workflow/service_session.h"

namespace kavoro {

Text ShortReason(net::ErrorCode code);

// The code's reason, with the status for an answer the service gave with a
// status that is not 2xx ("服务返回错误状态 503").
Text ShortReason(const net::Error& error);

// "服务繁忙（503），5 秒后重试（第 1 次）"
Text BusyWaitText(const BusyWait& wait);

}  // namespace kavoro
