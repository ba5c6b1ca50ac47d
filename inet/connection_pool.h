#pragma once
// The connections the client keeps open between requests, one store per
// process:
// - idle curl multi handles, each with the connections its last exchanges
//   left open; an exchange takes one for itself, so no curl handle is ever
//   used by two threads at once, and gives it back when it ends (curl's
//   shared connection cache is not made for transfers on several threads
//   at once, and requests here run on several);
// - sockets connected ahead of a request, handed to curl when it opens a
//   connection to the same address.
// Whatever stays unused for the keep time of InetTimeouts is closed by a
// thread of the store.

#include <curl/curl.h>
#include <sys/socket.h>

#include <string>

// A multi handle for an exchange to the peer named by key (scheme, host,
// port and proxy): one whose connections last served that peer when there
// is one, else a fresh one; null when curl has no memory left.
CURLM* TakeMulti(const std::string& key);
// Back to the store once no easy handle is in it.
void GiveMulti(CURLM* multi, const std::string& key);

// Closes every connection that no exchange is using.
void CloseIdleConnections();

// Keeps a connected socket for the next connection to its peer.
void ParkSocket(int fd);
// A parked socket connected to that address and still open, or -1.
int TakeParkedSocket(const sockaddr* address, socklen_t length);
