#pragma once
// The server waits out its keep-alive time on each connection a client keeps
// open before it ends; ended here, they let it stop at once. They are the
// process's sockets on the stand-in's port that do not listen, and no new
// one comes once the listener is closed. POSIX's sockets are found in
// /proc/self/fd (accepted_connections_posix.cpp), Winsock's among the
// process's handles (accepted_connections_win32.cpp).

namespace kavoro {

void EndAcceptedConnections(int port);

}  // namespace kavoro
