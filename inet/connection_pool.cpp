/*
 * Keeps idle curl multi handles, keyed by peer, and sockets connected ahead, each with an expiry
 * keep_ after it came in, all under mutex_. GiveMulti and ParkSocket append at the back and evict
 * the front once past eight entries; TakeMulti and TakeParkedSocket remove a match. The reaper
 * thread, started on the first entry, sleeps on wake_ until the earliest expiry and closes expired
 * entries with the lock released. The destructor stops and joins the reaper before closing what is
 * left.
 */
#include "inet/connection_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kavoro::net {
namespace {

// Enough for the few hosts a program talks to; the oldest goes first.
constexpr std::size_t kMaxIdleMultis = 8;
// Same cap and order as the multis: the ninth socket pushes out the oldest.
constexpr std::size_t kMaxParkedSockets = 8;
// Connections one multi handle keeps: a host, its redirect targets, a proxy.
constexpr long kConnectionsPerMulti = 4;

}  // namespace

ConnectionPool::~ConnectionPool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the reaper cannot check stopping_ and then miss the notify before it
    // waits.
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined before the cleanup so that no other thread still touches multis_ or sockets_.
  if (reaper_.joinable()) reaper_.join();
  for (IdleMulti& idle : multis_) curl_multi_cleanup(idle.multi);
  for (ParkedSocket& parked : sockets_) CloseSocket(parked.fd);
}

CURLM* ConnectionPool::TakeMulti(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    // Searching from the back takes the newest handle for the key; std::next(found).base() turns
    // the reverse iterator into that element's forward one.
    auto found =
        std::find_if(multis_.rbegin(), multis_.rend(), [&](const IdleMulti& idle) { return idle.key == key; });
    if (found != multis_.rend()) {
      CURLM* multi = found->multi;
      multis_.erase(std::next(found).base());
      return multi;
    }
  }
  // A null from curl_multi_init goes to the caller, who reports it as out of memory.
  CURLM* multi = curl_multi_init();
  if (multi) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kConnectionsPerMulti);
  return multi;
}

void ConnectionPool::GiveMulti(CURLM* multi, const std::string& key) {
  CURLM* evicted = nullptr;
  {
    std::lock_guard lock(mutex_);
    multis_.push_back({multi, key, Clock::now() + keep_});
    if (multis_.size() > kMaxIdleMultis) {
      evicted = multis_.front().multi;
      multis_.erase(multis_.begin());
    }
    // StartReaper needs mutex_ held, so it runs inside this block.
    StartReaper();
  }
  wake_.notify_all();
  // The evicted handle is cleaned after the lock is released, so other threads do not wait on
  // curl.
  if (evicted) curl_multi_cleanup(evicted);
}

void ConnectionPool::CloseIdle() {
  std::vector<IdleMulti> multis;
  std::vector<ParkedSocket> sockets;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties both lists under the lock; the closing happens after it.
    multis.swap(multis_);
    sockets.swap(sockets_);
  }
  for (IdleMulti& idle : multis) curl_multi_cleanup(idle.multi);
  for (ParkedSocket& parked : sockets) CloseSocket(parked.fd);
}

void ConnectionPool::ParkSocket(Socket fd) {
  ParkedSocket parked{fd, {}, Clock::now() + keep_};
  // A socket whose peer cannot be read could never match a TakeParkedSocket, so it is closed at
  // once.
  if (!PeerAddress(fd, parked.peer)) {
    CloseSocket(fd);
    return;
  }
  Socket evicted = kNoSocket;
  {
    std::lock_guard lock(mutex_);
    sockets_.push_back(parked);
    if (sockets_.size() > kMaxParkedSockets) {
      evicted = sockets_.front().fd;
      sockets_.erase(sockets_.begin());
    }
    StartReaper();
  }
  wake_.notify_all();
  if (evicted != kNoSocket) CloseSocket(evicted);
}

Socket ConnectionPool::TakeParkedSocket(const sockaddr* address, int length) {
  std::lock_guard lock(mutex_);
  // Each entry with the same peer is removed whether open or not; a dead one is closed and the
  // search goes on.
  for (auto it = sockets_.begin(); it != sockets_.end();) {
    if (!SamePeer(address, length, it->peer)) {
      ++it;
      continue;
    }
    Socket fd = it->fd;
    it = sockets_.erase(it);
    if (StillOpen(fd)) return fd;
    CloseSocket(fd);
  }
  return kNoSocket;
}

void ConnectionPool::StartReaper() {
  if (!reaper_.joinable()) reaper_ = std::thread([this] { Reap(); });
}

void ConnectionPool::Reap() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto now = Clock::now();
    std::vector<CURLM*> expiredMultis;
    std::vector<Socket> expiredSockets;
    // Expired means until at or before now; after closing, the loop scans again, since other
    // threads may have changed the lists while the lock was released.
    std::erase_if(multis_, [&](const IdleMulti& idle) {
      if (idle.until > now) return false;
      expiredMultis.push_back(idle.multi);
      return true;
    });
    std::erase_if(sockets_, [&](const ParkedSocket& parked) {
      if (parked.until > now) return false;
      expiredSockets.push_back(parked.fd);
      return true;
    });
    if (!expiredMultis.empty() || !expiredSockets.empty()) {
      lock.unlock();
      for (CURLM* multi : expiredMultis) curl_multi_cleanup(multi);
      for (Socket fd : expiredSockets) CloseSocket(fd);
      lock.lock();
      continue;
    }
    auto next = Clock::time_point::max();
    for (const IdleMulti& idle : multis_) next = std::min(next, idle.until);
    for (const ParkedSocket& parked : sockets_) next = std::min(next, parked.until);
    // With nothing pooled it waits for a notify alone; a spurious wakeup only leads to another
    // scan.
    if (next == Clock::time_point::max()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, next);
    }
  }
}

}  // namespace kavoro::net
