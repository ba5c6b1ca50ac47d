#pragma once
// curl's failures as the client's error codes: each to the one it is.

#include <curl/curl.h>

#include "inet/http_client.h"

namespace kavoro::net {

// The code of a transfer's failure, with the system's error number behind
// it (0 when there is none).
ErrorCode ErrorCodeOf(CURLcode code, long systemError);

// The code of a failed call on a multi handle.
ErrorCode ErrorCodeOf(CURLMcode code);

// The code of a connection that could not be made, by the system's error
// number (errno, or Winsock's): refused, no network (no route, no interface), a time-out, or
// another failure to connect.
ErrorCode ConnectErrorCode(long systemError);

}  // namespace kavoro::net
