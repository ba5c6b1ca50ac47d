#pragma once
// The connections one client keeps open between requests:
// - idle curl multi handles, each with the connections its last exchanges
//   left open; an exchange takes one for itself, so no curl handle is ever
//   used by two threads at once, and gives it back when it ends (curl's
//   shared connection cache is not made for transfers on several threads
//   at once, and requests here run on several);
// - sockets connected ahead of a request, handed to curl when it opens a
//   connection to the same address.
// Whatever stays unused for the keep time is closed by a thread of the pool.

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "inet/socket_calls.h"

namespace kavoro::net {

class ConnectionPool {
 public:
  explicit ConnectionPool(std::chrono::milliseconds keep) : keep_(keep) {}
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // A multi handle for an exchange to the peer named by key (scheme, host,
  // port and proxy): one whose connections last served that peer when there
  // is one, else a fresh one; null when curl has no memory left.
  CURLM* TakeMulti(const std::string& key);
  // Back to the pool once no easy handle is in it.
  void GiveMulti(CURLM* multi, const std::string& key);

  // Keeps a connected socket for the next connection to its peer.
  void ParkSocket(Socket fd);
  // A parked socket connected to that address and still open, or kNoSocket.
  Socket TakeParkedSocket(const sockaddr* address, int length);

  // Closes every connection that no exchange is using.
  void CloseIdle();

 private:
  using Clock = std::chrono::steady_clock;
  struct IdleMulti {
    CURLM* multi;
    std::string key;
    Clock::time_point until;
  };
  struct ParkedSocket {
    Socket fd;
    sockaddr_storage peer;
    Clock::time_point until;
  };

  // Called with mutex_ held.
  void StartReaper();
  void Reap();

  const std::chrono::milliseconds keep_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<IdleMulti> multis_;      // oldest first
  std::vector<ParkedSocket> sockets_;  // oldest first
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace kavoro::net
