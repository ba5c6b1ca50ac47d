/*
 * Serves scripted HTTP replies on loopback. An acceptor thread starts one thread per connection,
 * and that thread reads requests one after another, framed by the blank line and Content-Length.
 * Each request is recorded under mutex_, recorded_ is notified, and the request is handed with a
 * RawConnection to the test's Reply, which chooses the bytes and whether to close or reset. Every
 * wait polls in short slices, so setting stopping_ ends all loops. The destructor sets it, joins
 * the acceptor, shuts down the open sockets and joins the connection threads.
 */
#include "tests/support/raw_http_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/loopback_socket.h"

namespace kavoro {

namespace {

// Length of each readiness wait, which bounds how long a stop takes to be noticed.
constexpr int kPollMs = 20;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::size_t ContentLength(const RecordedRequest& request) {
  for (const std::string& line : request.HeaderLines()) {
    // 15 is the length of "content-length:". strtoull skips leading spaces, and a value that is
    // not a number gives 0, so no body is read. Only the first such header counts.
    if (StartsWithNoCase(line, "content-length:")) return std::strtoull(line.c_str() + 15, nullptr, 10);
  }
  return 0;
}

// Waits for fd to become ready; false when the server stops first.
bool WaitFor(LoopbackSocket fd, bool writable, const std::atomic<bool>& stopping) {
  // Waits in kPollMs slices; a select error ends the wait with false.
  while (!stopping) {
    const int ready = WaitForSocket(fd, writable, kPollMs);
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
  return false;
}

// Reads one request from the connection; leftover bytes stay in buffer.
bool ReadRequest(LoopbackSocket fd, std::string& buffer, RecordedRequest& request,
                 const std::atomic<bool>& stopping) {
  // Gives false when the wait was stopped, the peer closed (recv gave 0) or recv failed. A
  // retryable error counts as success with nothing appended.
  auto readMore = [&] {
    if (!WaitFor(fd, false, stopping)) return false;
    char chunk[16384];
    bool again = false;
    const long got = ReceiveFromSocket(fd, chunk, sizeof chunk, again);
    if (got > 0) buffer.append(chunk, static_cast<std::size_t>(got));
    return got > 0 || again;
  };
  std::size_t end;
  // Reads until the blank line ending the head is buffered. For "GET / HTTP/1.1\r\nHost:
  // x\r\n\r\n", end is the index of the final CR LF pair, and end + 4 takes the whole head.
  while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (!readMore()) return false;
  }
  request.head = buffer.substr(0, end + 4);
  // Bytes after the head stay in buffer, since they are the start of the body or of a pipelined
  // request.
  buffer.erase(0, end + 4);
  std::size_t length = ContentLength(request);
  // With no Content-Length the length is 0 and the body is empty.
  while (buffer.size() < length) {
    if (!readMore()) return false;
  }
  request.body = buffer.substr(0, length);
  // Anything past the body stays in buffer for the next call on this connection.
  buffer.erase(0, length);
  return true;
}

}  // namespace

// With no CR LF at all, the whole head is returned.
std::string RecordedRequest::RequestLine() const { return head.substr(0, head.find("\r\n")); }

std::vector<std::string> RecordedRequest::HeaderLines() const {
  std::vector<std::string> lines;
  // Skips the request line. Each round moves pos to the start of the next line and stops at the
  // empty line of the final CR LF, or when no further CR LF exists.
  std::size_t pos = head.find("\r\n");
  while (pos != std::string::npos) {
    pos += 2;
    std::size_t end = head.find("\r\n", pos);
    if (end == std::string::npos || end == pos) break;
    lines.push_back(head.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

std::string RecordedRequest::HeaderBlock() const {
  std::string block;
  for (const std::string& line : HeaderLines()) {
    if (!block.empty()) block += "\r\n";
    block += line;
  }
  return block;
}

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // Waits for writability on each round; a stop or a wait error gives false.
    if (!WaitFor(fd_, true, stopping_)) return false;
    bool again = false;
    const long sent = SendToSocket(fd_, bytes.data(), bytes.size(), again);
    if (sent < 0) {
      // A would-block or interrupted send goes back to the wait.
      if (again) continue;
      return false;
    }
    // send may take only part of the bytes; the rest goes on the next round.
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void RawConnection::Reset() {
  // Also marks the connection closed, so Serve ends its loop and skips the orderly shutdown. Serve
  // then closes the socket, which sends the reset.
  ResetOnClose(fd_);
  closed_ = true;
  reset_ = true;
}

void RawConnection::Stall() {
  char scratch[4096];
  // Reads and discards whatever the client sends. Returns when the client closes, recv fails or
  // the server stops.
  while (WaitFor(fd_, false, stopping_)) {
    bool again = false;
    const long got = ReceiveFromSocket(fd_, scratch, sizeof scratch, again);
    if (got == 0 || (got < 0 && !again)) return;
  }
}

RawHttpServer::RawHttpServer(Reply reply) : reply_(std::move(reply)) {
  // Backlog of 64; port_ receives the port the system chose.
  listener_ = BindLoopbackSocket(port_, 64);
  if (listener_ < 0) throw std::runtime_error("cannot listen on loopback");
  // Started last, so AcceptLoop sees listener_ and port_ already set.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

RawHttpServer::~RawHttpServer() {
  // The acceptor is joined before connections_ is walked, because AcceptLoop appends to it.
  stopping_ = true;
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    // Shutting down both directions ends each connection thread's pending read, so the joins below
    // finish.
    for (LoopbackSocket fd : openFds_) ShutdownSocket(fd, false);
  }
  for (std::thread& connection : connections_) connection.join();
  CloseLoopbackSocket(listener_);
}

RawHttpServer::Reply RawHttpServer::Answer(std::string bytes) {
  // Sends the same bytes for each request and then ends the connection, so each connection answers
  // only one request.
  return [bytes = std::move(bytes)](const RecordedRequest&, RawConnection& connection) {
    connection.Send(bytes);
    connection.Close();
  };
}

RawHttpServer::Reply RawHttpServer::Trickle(std::string head, std::string piece, std::chrono::milliseconds pause) {
  return [head = std::move(head), piece = std::move(piece), pause](const RecordedRequest&,
                                                                    RawConnection& connection) {
    bool open = connection.Send(head);
    // Keeps sending until a Send fails, which happens when the client has gone or the server
    // stops.
    while (open) {
      std::this_thread::sleep_for(pause);
      open = connection.Send(piece);
    }
    connection.Close();
  };
}

std::string RawHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<RecordedRequest> RawHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool RawHttpServer::WaitForRequests(std::size_t n) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked under the lock. The call gives false if five seconds pass without n
  // requests.
  return recorded_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_.size() >= n; });
}

std::size_t RawHttpServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connectionCount_;
}

std::size_t RawHttpServer::ClosedByClient() const {
  std::lock_guard lock(mutex_);
  return closedByClient_;
}

bool RawHttpServer::WaitForClosedByClient(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return recorded_.wait_for(lock, timeout, [&] { return closedByClient_ >= n; });
}

void RawHttpServer::AcceptLoop() {
  while (WaitFor(listener_, false, stopping_)) {
    const LoopbackSocket fd = AcceptLoopbackConnection(listener_);
    // A failed accept is skipped and the loop waits again.
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    openFds_.push_back(fd);
    // Numbers connections from 1 in accept order, under the same lock that guards connections_ and
    // openFds_.
    std::size_t number = ++connectionCount_;
    connections_.emplace_back([this, fd, number] { Serve(fd, number); });
  }
}

void RawHttpServer::Serve(LoopbackSocket fd, std::size_t number) {
  std::string buffer;
  RawConnection connection(fd, stopping_);
  RecordedRequest request;
  request.connection = number;
  // The same request object is reused, so head and body are overwritten by each read. onConnection
  // keeps counting, which gives 1, 2, … on this connection.
  while (!connection.Closed() && ReadRequest(fd, buffer, request, stopping_)) {
    ++request.onConnection;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    // The notification comes before the reply, so a test waiting for the request wakes while the
    // reply may still be going out.
    recorded_.notify_all();
    reply_(request, connection);
  }
  // Sends an orderly end after the last reply. A reset connection skips it, so the close below
  // sends the reset.
  if (!connection.WasReset()) ShutdownSocket(fd, true);
  {
    std::lock_guard lock(mutex_);
    // A connection counts as closed by the client when reading ended while the reply had not
    // closed it and the server was not stopping.
    if (!connection.Closed() && !stopping_) ++closedByClient_;
    openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
    // The socket is removed from openFds_ and closed under one lock, so the destructor's shutdown
    // loop never sees a socket that is already closed.
    CloseLoopbackSocket(fd);
  }
  recorded_.notify_all();
}

}  // namespace kavoro
