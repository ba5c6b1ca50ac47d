#pragma once

namespace kavoro {

// A TCP socket bound to a free port on 127.0.0.1, listening with the given
// backlog unless it is negative. Its port goes into `port`; -1 when the
// socket could not be had.
int BindLoopbackSocket(int& port, int backlog = -1);

}  // namespace kavoro
