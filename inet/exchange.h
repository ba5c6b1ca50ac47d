#pragma once
// One HTTP exchange on its own curl easy handle: the request, any redirects,
// and the final answer's header block and body. Its multi handle, with the
// connections earlier exchanges left open, is the pool's while it is idle; a
// connection the exchange leaves in the middle of an answer is closed.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inet/connection_pool.h"
#include "inet/http_client.h"
#include "inet/proxy_list.h"
#include "inet/url.h"

namespace kavoro::net {

// A request as the client has checked and completed it.
struct ExchangeSettings {
  UrlParts url;
  Method method = Method::Get;
  std::vector<Header> headers;
  std::vector<Cookie> cookies;
  std::vector<Authority> site;
  std::string agent;
  ProxyList proxies;
  bool followRedirects = true;
  std::optional<std::string> body;
  Limits limits;
  std::string trustedCertificates;  // a PEM file; empty: the system's
  std::uint64_t resumeFrom = 0;
  std::function<bool(const Answer&)> head;
  std::function<bool(std::string_view)> sink;
  std::function<void(const Progress&)> progress;
  CancelToken* cancel = nullptr;
};

class Exchange {
 public:
  Exchange(ExchangeSettings settings, ConnectionPool& pool);
  ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // Runs the exchange to its end.
  Result Run();

 private:
  using Clock = std::chrono::steady_clock;

  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static int OnConnected(void* self, char*, char*, int, int);
  static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int OnSocketOptions(void* self, curl_socket_t fd, curlsocktype);

  bool Configure();
  bool ConnectionDiedUnseen() const;
  void SendAgain();
  bool ConfigureHop();
  void FollowRedirect();
  void HeaderLine(std::string_view line);
  void Transfer();
  void Fail(ErrorCode code, std::string detail);
  void FailMulti(CURLMcode code);
  Error Describe(CURLcode code) const;
  bool TakeBody(std::string_view bytes);

  ExchangeSettings settings_;
  ConnectionPool& pool_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  curl_slist* proxyHeaderList_ = nullptr;
  char curlError_[CURL_ERROR_SIZE] = {};
  std::optional<Error> error_;
  Clock::time_point start_;

  UrlParts hop_;  // where the request of this hop goes
  bool credentialsDropped_ = false;
  std::string proxy_;         // the proxy of the current hop; empty: direct
  std::string peer_;          // the first hop's scheme, host, port and proxy
  Socket parkedSocket_ = kNoSocket;  // a socket connected ahead, until curl takes it
  bool tookParked_ = false;   // the request went into a connection opened ahead
  int hops_ = 0;
  std::optional<UrlParts> redirectTo_;
  int redirectStatus_ = 0;
  // The sends of this hop's request, and the sockets opened for the
  // exchange, to tell curl's own resend on a fresh connection from one into
  // another kept connection.
  int sends_ = 0;
  int socketsOpened_ = 0;
  int socketsAtFirstSend_ = 0;
  bool resendFresh_ = false;
  bool connected_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  std::size_t received_ = 0;  // header and body bytes of every hop

  Answer answer_;
  bool answerComplete_ = false;
  bool headerTooLarge_ = false;
  std::uint64_t bodyBytes_ = 0;  // of the final answer
};

}  // namespace kavoro::net
