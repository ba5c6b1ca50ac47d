#include "inet/exchange.h"

#include <algorithm>
#include <cstring>

#include "inet/answer_fields.h"
#include "inet/curl_errors.h"
#include "inet/header_list.h"
#include "inet/url.h"

namespace kavoro::net {
namespace {

constexpr int kMaxRedirects = 10;
// A header block larger than this is an attack or a broken server.
constexpr std::size_t kMaxHeaderBlock = 256 * 1024;
// curl's receive buffer: what one call of the body's sink gets at most.
constexpr long kReceiveBuffer = 128 * 1024;

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string Milliseconds(std::chrono::milliseconds limit) { return std::to_string(limit.count()) + " ms"; }

}  // namespace

Exchange::Exchange(ExchangeSettings settings, ConnectionPool& pool) : settings_(std::move(settings)), pool_(pool) {}

Exchange::~Exchange() {
  if (settings_.cancel) settings_.cancel->SetWake(nullptr);
  if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
  if (easy_) curl_easy_cleanup(easy_);
  if (multi_) pool_.GiveMulti(multi_, peer_);
  curl_slist_free_all(headerList_);
  curl_slist_free_all(proxyHeaderList_);
}

Result Exchange::Run() {
  start_ = Clock::now();
  if (Configure()) {
    Transfer();
    if (resendFresh_ || ConnectionDiedUnseen()) {
      SendAgain();
      Transfer();
    }
    if (!error_ && !answerComplete_) {
      Fail(ErrorCode::BadAnswer, "the answer ended inside its header block");
    }
  }
  if (easy_) {
    long connects = 0;
    curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &connects);
    answer_.reusedConnection = tookParked_ || (connected_ && connects == 0);
  }
  answer_.finalUrl = hop_.Url();
  // A block cut short, or a redirect's, is not the final answer's.
  if (!answerComplete_) answer_.headerBlock.clear();
  if (error_) {
    error_->partial = std::move(answer_);
    return std::unexpected(std::move(*error_));
  }
  return std::move(answer_);
}

// A connection opened ahead can be closed by the server between the check
// that it is still open and the request. curl took it for a new connection,
// so it does not send the request again, as it does on one it kept itself.
// Only a GET or a HEAD goes again, and once: a POST may have reached the
// server.
bool Exchange::ConnectionDiedUnseen() const {
  const bool died = result_ == CURLE_GOT_NOTHING || result_ == CURLE_SEND_ERROR || result_ == CURLE_RECV_ERROR;
  return settings_.method != Method::Post && tookParked_ && finished_ && died && hops_ == 0 && received_ == 0 &&
         sends_ == 1;
}

// The request again, on a connection of its own.
void Exchange::SendAgain() {
  tookParked_ = false;
  resendFresh_ = false;
  sends_ = 1;
  socketsAtFirstSend_ = socketsOpened_;
  curl_multi_remove_handle(multi_, easy_);
  curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
  answer_.headerBlock.clear();
  connected_ = false;
  finished_ = false;
  result_ = CURLE_OK;
  curlError_[0] = '\0';
  error_.reset();
  CURLMcode code = curl_multi_add_handle(multi_, easy_);
  if (code != CURLM_OK) FailMulti(code);
}

bool Exchange::Configure() {
  const ExchangeSettings& s = settings_;
  easy_ = curl_easy_init();
  proxyHeaderList_ = curl_slist_append(nullptr, "Proxy-Connection:");
  if (!easy_ || !proxyHeaderList_) {
    Fail(ErrorCode::OutOfMemory, "out of memory");
    return false;
  }

  CURL* e = easy_;
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curlError_);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Exchange::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Exchange::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Exchange::OnConnected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Exchange::OnOpenSocket);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &Exchange::OnSocketOptions);
  curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(e, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
  curl_easy_setopt(e, CURLOPT_PROXYHEADER, proxyHeaderList_);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (s.limits.connect.count() > 0) {
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.limits.connect.count()));
  }
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  // Each hop's proxy is chosen here; curl is to look at no list of its own.
  curl_easy_setopt(e, CURLOPT_NOPROXY, "");
  if (!s.trustedCertificates.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, s.trustedCertificates.c_str());
  if (!s.agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, s.agent.c_str());

  switch (s.method) {
    case Method::Post:
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body ? s.body->c_str() : "");
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body ? s.body->size() : 0));
      // curl sends a request again when a connection it kept turns out
      // dead, and a server may have read a POST by then: a POST takes a
      // connection of its own (or one opened ahead, just checked).
      curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
      break;
    case Method::Head:
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
      break;
    case Method::Get:
      if (s.body) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body->c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body->size()));
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
      }
      break;
  }

  hop_ = s.url;
  if (!ConfigureHop()) return false;

  // The multi handle holds the connections that earlier exchanges left open.
  peer_ = hop_.Origin() + "/ " + proxy_;
  multi_ = pool_.TakeMulti(peer_);
  if (!multi_) {
    Fail(ErrorCode::OutOfMemory, "out of memory");
    return false;
  }
  if (s.cancel) {
    CURLM* multi = multi_;
    s.cancel->SetWake([multi] { curl_multi_wakeup(multi); });
  }
  CURLMcode code = curl_multi_add_handle(multi_, easy_);
  if (code != CURLM_OK) {
    FailMulti(code);
    return false;
  }
  return true;
}

// The hop's URL, proxy, request target and header lines; false when memory
// ran out.
bool Exchange::ConfigureHop() {
  proxy_ = ProxyFor(settings_.proxies, hop_.secure, hop_.host);
  // The target goes as given: curl is to read nothing of the URL but its
  // scheme, host and port.
  const std::string origin = hop_.Origin() + "/";
  curl_easy_setopt(easy_, CURLOPT_URL, origin.c_str());
  // An empty text also keeps curl from taking a proxy from the environment.
  curl_easy_setopt(easy_, CURLOPT_PROXY, proxy_.c_str());
  // Through an HTTP proxy, a plain-HTTP request line names the whole URL.
  const std::string target = !hop_.secure && ProxyWantsAbsoluteTarget(proxy_) ? hop_.Url() : hop_.target;
  curl_easy_setopt(easy_, CURLOPT_REQUEST_TARGET, target.c_str());

  std::vector<Header> lines = credentialsDropped_ ? WithoutCredentials(settings_.headers) : settings_.headers;
  if (!credentialsDropped_) {
    std::string cookies = CookieLine(settings_.cookies, hop_.secure);
    if (!cookies.empty()) lines.push_back({"Cookie", std::move(cookies)});
  }
  curl_slist* list = HeaderList(lines);
  if (!list) {
    Fail(ErrorCode::OutOfMemory, "out of memory");
    return false;
  }
  curl_slist_free_all(headerList_);
  headerList_ = list;
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  return true;
}

void Exchange::FollowRedirect() {
  curl_multi_remove_handle(multi_, easy_);
  // A 303 makes every request but HEAD a plain GET; a 301 or 302 does so for
  // a POST and for a GET that carried a body.
  const bool toGet = redirectStatus_ == 303 ? settings_.method != Method::Head
                                            : redirectStatus_ <= 302 && settings_.method != Method::Head;
  if (toGet) {
    settings_.method = Method::Get;
    settings_.body.reset();
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, settings_.method == Method::Post ? 1L : 0L);
  // Once the credentials are left behind, the rest of the chain was chosen
  // by another party: they stay behind for good.
  if (!CredentialsFollow(hop_, *redirectTo_, settings_.site)) credentialsDropped_ = true;
  hop_ = std::move(*redirectTo_);
  redirectTo_.reset();
  if (!ConfigureHop()) return;

  ++hops_;
  sends_ = 0;
  answer_.headerBlock.clear();
  answerComplete_ = false;
  connected_ = false;
  finished_ = false;
  result_ = CURLE_OK;
  curlError_[0] = '\0';
  CURLMcode code = curl_multi_add_handle(multi_, easy_);
  if (code != CURLM_OK) FailMulti(code);
}

void Exchange::Transfer() {
  const Limits& limits = settings_.limits;
  auto lastActivity = Clock::now();
  std::size_t lastReceived = received_;
  curl_off_t lastSent = 0;
  while (!finished_) {
    if (settings_.cancel && settings_.cancel->Cancelled()) {
      Fail(ErrorCode::Cancelled, "cancelled");
      return;
    }
    int running = 0;
    CURLMcode code = curl_multi_perform(multi_, &running);
    if (code != CURLM_OK) {
      FailMulti(code);
      return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      finished_ = true;
      result_ = message->data.result;
    }
    if (error_) {
      // A callback of ours ended the transfer and said why.
      Fail(error_->code, std::move(error_->detail));
      return;
    }
    if (redirectTo_) {
      FollowRedirect();
      lastActivity = Clock::now();
      continue;
    }
    if (finished_) {
      if (result_ != CURLE_OK) error_ = Describe(result_);
      return;
    }

    const auto now = Clock::now();
    if (limits.total.count() > 0 && now - start_ >= limits.total) {
      Fail(ErrorCode::TotalTimeout, "no complete answer within " + Milliseconds(limits.total));
      return;
    }
    curl_off_t sent = 0;
    curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &sent);
    if (!connected_ || received_ != lastReceived || sent != lastSent) {
      lastActivity = now;
      lastReceived = received_;
      lastSent = sent;
    } else if (limits.idle.count() > 0 && now - lastActivity >= limits.idle) {
      Fail(ErrorCode::IdleTimeout, "nothing received for " + Milliseconds(limits.idle));
      return;
    }
    using std::chrono::milliseconds;
    auto wait = milliseconds(1000);
    if (connected_ && limits.idle.count() > 0) {
      wait = std::min(wait, limits.idle - std::chrono::duration_cast<milliseconds>(now - lastActivity));
    }
    if (limits.total.count() > 0) {
      wait = std::min(wait, limits.total - std::chrono::duration_cast<milliseconds>(now - start_));
    }
    wait = std::clamp(wait, milliseconds(1), milliseconds(1000));
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
}

// curl's texts name its own steps; these name what went wrong on the way.
Error Exchange::Describe(CURLcode code) const {
  long osError = 0;
  curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osError);
  const std::string peer = proxy_.empty() ? hop_.host : "the proxy " + proxy_;
  const std::string curlText = curlError_[0] ? curlError_ : curl_easy_strerror(code);
  const std::string because = osError != 0 ? ": " + SystemErrorText(osError) : std::string();
  const ErrorCode errorCode = ErrorCodeOf(code, osError);
  switch (errorCode) {
    case ErrorCode::NameNotFound:
      if (code == CURLE_COULDNT_RESOLVE_PROXY) return {errorCode, "proxy host name not found: " + proxy_, {}};
      return {errorCode, "host name not found: " + hop_.host, {}};
    case ErrorCode::Refused:
      return {errorCode, "connection refused by " + peer, {}};
    case ErrorCode::NoNetwork:
      return {errorCode, "no network to reach " + peer + because, {}};
    case ErrorCode::Unreachable:
      return {errorCode, "cannot connect to " + peer + because, {}};
    case ErrorCode::ConnectTimeout:
      return {errorCode, "no connection to " + peer + " within " + Milliseconds(settings_.limits.connect), {}};
    case ErrorCode::Reset:
      if (KindOfSystemError(osError) == SystemError::Reset) return {errorCode, "connection reset by " + peer, {}};
      return {errorCode, curlText, {}};
    case ErrorCode::OutOfMemory:
      // curl's word for a header line past its own limit, too.
      if (connected_ && !answerComplete_) return {ErrorCode::BadAnswer, curlText, {}};
      return {errorCode, curlText, {}};
    default:
      return {errorCode, curlText, {}};
  }
}

void Exchange::Fail(ErrorCode code, std::string detail) {
  if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
  finished_ = true;
  result_ = CURLE_ABORTED_BY_CALLBACK;
  error_ = Error{code, std::move(detail), {}};
}

void Exchange::FailMulti(CURLMcode code) { Fail(ErrorCodeOf(code), curl_multi_strerror(code)); }

void Exchange::HeaderLine(std::string_view line) {
  received_ += line.size();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::string& block = answer_.headerBlock;
  if (line.substr(0, 5) == "HTTP/") {
    block.assign(line);
    block += "\r\n";
    return;
  }
  // Lines after a complete block are trailers of a chunked body.
  if (answerComplete_ || redirectTo_ || block.empty()) return;
  if (!line.empty()) {
    if (block.size() + line.size() > kMaxHeaderBlock) {
      headerTooLarge_ = true;
      return;
    }
    block += line;
    block += "\r\n";
    return;
  }
  const int status = StatusOf(block);
  if (status >= 100 && status < 200) {
    block.clear();
    return;
  }
  block += "\r\n";
  if (settings_.followRedirects && IsRedirect(status)) {
    const std::optional<std::string_view> location = FieldValue(block, "Location");
    if (auto target = location ? ResolveLocation(hop_, *location) : std::nullopt) {
      if (hops_ < kMaxRedirects) {
        redirectTo_ = std::move(target);
        redirectStatus_ = status;
        return;
      }
      // Its body is never taken for the answer.
      answer_.status = status;
      answerComplete_ = true;
      error_ = Error{ErrorCode::TooManyRedirects, "too many redirects", {}};
      return;
    }
  }
  answer_.status = status;
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
    answer_.contentLength = length;
  }
  if (const auto wait = FieldValue(block, "Retry-After")) answer_.retryAfter = ReadRetryAfter(*wait, std::time(nullptr));
  answerComplete_ = true;
  if (settings_.head) {
    answer_.finalUrl = hop_.Url();
    if (!settings_.head(answer_)) {
      error_ = Error{ErrorCode::Cancelled, "the answer was declined after its header block", {}};
    }
  }
}

bool Exchange::TakeBody(std::string_view bytes) {
  bodyBytes_ += bytes.size();
  const std::size_t most = settings_.limits.maxBodyBytes;
  if (most != 0 && bodyBytes_ > most) {
    error_ = Error{ErrorCode::TooLarge, "answer larger than " + std::to_string(most) + " bytes", {}};
    return false;
  }
  if (settings_.sink) {
    if (!settings_.sink(bytes)) {
      error_ = Error{ErrorCode::WriteFailed, "the body's bytes could not be kept", {}};
      return false;
    }
  } else {
    answer_.body.append(bytes);
  }
  if (settings_.progress) {
    const bool resumed = answer_.status == 206;
    const std::uint64_t offset = resumed ? settings_.resumeFrom : 0;
    Progress progress{offset + bodyBytes_, -1};
    if (answer_.contentLength >= 0) progress.expected = static_cast<std::int64_t>(offset) + answer_.contentLength;
    settings_.progress(progress);
  }
  return true;
}

size_t Exchange::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* exchange = static_cast<Exchange*>(self);
  exchange->HeaderLine(std::string_view(data, size * count));
  if (exchange->headerTooLarge_) {
    exchange->error_ =
        Error{ErrorCode::BadAnswer, "answer header block over " + std::to_string(kMaxHeaderBlock) + " bytes", {}};
    return 0;
  }
  // The caller declined the answer on its header block, or it was one
  // redirect too many.
  if (exchange->error_) return 0;
  return size * count;
}

size_t Exchange::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* exchange = static_cast<Exchange*>(self);
  const std::size_t total = size * count;
  if (exchange->redirectTo_) return total;  // a redirect's own body
  exchange->received_ += total;
  if (exchange->settings_.cancel && exchange->settings_.cancel->Cancelled()) {
    exchange->error_ = Error{ErrorCode::Cancelled, "cancelled", {}};
    return 0;
  }
  return exchange->TakeBody(std::string_view(data, total)) ? total : 0;
}

curl_socket_t Exchange::OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address) {
  auto* exchange = static_cast<Exchange*>(self);
  ++exchange->socketsOpened_;
  if (purpose == CURLSOCKTYPE_IPCXN && address->socktype == SOCK_STREAM) {
    Socket fd = exchange->pool_.TakeParkedSocket(&address->addr, static_cast<int>(address->addrlen));
    if (fd != kNoSocket) {
      exchange->parkedSocket_ = fd;
      exchange->tookParked_ = true;
      return fd;
    }
  }
  return OpenSocket(address->family, address->socktype, address->protocol);
}

int Exchange::OnSocketOptions(void* self, curl_socket_t fd, curlsocktype) {
  auto* exchange = static_cast<Exchange*>(self);
  if (fd != exchange->parkedSocket_) return CURL_SOCKOPT_OK;
  // Numbers of closed sockets come back; only this one was connected ahead.
  exchange->parkedSocket_ = kNoSocket;
  return CURL_SOCKOPT_ALREADY_CONNECTED;
}

// Called before each send of a hop's request: the first, and a resend of
// curl's own after a kept connection died under it.
int Exchange::OnConnected(void* self, char*, char*, int, int) {
  auto* exchange = static_cast<Exchange*>(self);
  exchange->connected_ = true;
  if (++exchange->sends_ == 1) {
    exchange->socketsAtFirstSend_ = exchange->socketsOpened_;
    return CURL_PREREQFUNC_OK;
  }
  if (exchange->sends_ == 2 && exchange->socketsOpened_ > exchange->socketsAtFirstSend_) return CURL_PREREQFUNC_OK;
  // curl would resend into another kept connection, which may have died as
  // well: the one resend goes on a fresh connection instead.
  if (exchange->sends_ == 2) {
    exchange->resendFresh_ = true;
  } else {
    exchange->error_ = Error{ErrorCode::Reset, "the connection closed before the answer twice", {}};
  }
  return CURL_PREREQFUNC_ABORT;
}

}  // namespace kavoro::net
