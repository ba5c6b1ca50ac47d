#include "inet/exchange.h"

#include <algorithm>
#include <cstring>

#include "inet/ascii_case.h"
#include "inet/header_list.h"
#include "inet/redirect_target.h"
#include "inet/url_parts.h"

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

// The status code of a block that begins with "HTTP/x.y NNN"; 0 when none.
int StatusOf(std::string_view block) {
  std::size_t space = block.find(' ');
  if (space == std::string_view::npos || block.size() < space + 4) return 0;
  int status = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (block[i] < '0' || block[i] > '9') return 0;
    status = status * 10 + (block[i] - '0');
  }
  return status;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string HostOf(const std::string& url) {
  const auto parts = ReadUrl(url);
  return parts ? parts->host : std::string();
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
    if (ConnectionDiedUnseen()) {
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
  answer_.finalUrl = url_;
  // A block cut short, or a redirect's, is not the final answer's.
  if (!answerComplete_) {
    answer_.headerBlock.clear();
    answer_.setCookies.clear();
  }
  if (error_) {
    if (!answerComplete_) answer_.headerBlock.clear();
    error_->partial = std::move(answer_);
    return std::unexpected(std::move(*error_));
  }
  return std::move(answer_);
}

// A connection opened ahead can be closed by the server between the check
// that it is still open and the request. curl took it for a new connection,
// so it does not send the request again, as it does on one it kept itself.
// Only a GET or a HEAD goes again: a POST may have reached the server.
bool Exchange::ConnectionDiedUnseen() const {
  const bool died = result_ == CURLE_GOT_NOTHING || result_ == CURLE_SEND_ERROR || result_ == CURLE_RECV_ERROR;
  return settings_.method != Method::Post && tookParked_ && finished_ && died && hops_ == 0 && received_ == 0;
}

void Exchange::SendAgain() {
  tookParked_ = false;
  curl_multi_remove_handle(multi_, easy_);
  answer_.headerBlock.clear();
  connected_ = false;
  finished_ = false;
  result_ = CURLE_OK;
  curlError_[0] = '\0';
  error_.reset();
  CURLMcode code = curl_multi_add_handle(multi_, easy_);
  if (code != CURLM_OK) Fail(ErrorCode::OutOfMemory, curl_multi_strerror(code));
}

bool Exchange::Configure() {
  const ExchangeSettings& s = settings_;
  easy_ = curl_easy_init();
  headerList_ = HeaderList(s.headers);
  proxyHeaderList_ = curl_slist_append(nullptr, "Proxy-Connection:");
  if (!easy_ || !headerList_ || !proxyHeaderList_) {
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
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList_);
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

  url_ = s.url.Url();
  origin_ = s.url.Origin() + "/";
  ConfigureHop(origin_, s.url.host);
  // Through an HTTP proxy, a plain-HTTP request line names the whole URL.
  curl_easy_setopt(e, CURLOPT_REQUEST_TARGET,
                   (!s.url.secure && ProxyWantsAbsoluteTarget(proxy_) ? url_ : s.url.target).c_str());

  // The multi handle holds the connections that earlier exchanges left open.
  peer_ = origin_ + " " + proxy_;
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
    Fail(ErrorCode::OutOfMemory, curl_multi_strerror(code));
    return false;
  }
  return true;
}

void Exchange::ConfigureHop(const std::string& url, std::string_view host) {
  proxy_ = ProxyFor(settings_.proxies, url.compare(0, 8, "https://") == 0, host);
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
  // An empty text also keeps curl from taking a proxy from the environment.
  curl_easy_setopt(easy_, CURLOPT_PROXY, proxy_.c_str());
}

// Once a redirect leaves the origin (another scheme, host or port), the rest
// of the chain was chosen by another party: the caller's credentials stay
// behind for good.
bool Exchange::DropCredentials() {
  if (credentialsDropped_ || SameOrigin(origin_, redirectTo_)) return true;
  credentialsDropped_ = true;
  std::vector<Header> kept = WithoutCredentials(settings_.headers);
  if (kept.size() == settings_.headers.size()) return true;
  curl_slist* list = HeaderList(kept);
  if (!list) return false;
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
  // The caller's target was for the first answer only.
  curl_easy_setopt(easy_, CURLOPT_REQUEST_TARGET, nullptr);
  ConfigureHop(redirectTo_, HostOf(redirectTo_));
  if (!DropCredentials()) {
    Fail(ErrorCode::OutOfMemory, "out of memory");
    return;
  }

  ++hops_;
  url_ = std::move(redirectTo_);
  redirectTo_.clear();
  answer_.headerBlock.clear();
  answer_.setCookies.clear();
  answerComplete_ = false;
  connected_ = false;
  finished_ = false;
  result_ = CURLE_OK;
  curlError_[0] = '\0';
  CURLMcode code = curl_multi_add_handle(multi_, easy_);
  if (code != CURLM_OK) Fail(ErrorCode::OutOfMemory, curl_multi_strerror(code));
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
      Fail(ErrorCode::OutOfMemory, curl_multi_strerror(code));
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
    if (!redirectTo_.empty()) {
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
  const std::string host = hops_ == 0 ? settings_.url.host : HostOf(url_);
  const std::string peer = proxy_.empty() ? host : "the proxy " + proxy_;
  const std::string curlText = curlError_[0] ? curlError_ : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return {ErrorCode::NameNotFound, "host name not found: " + host, {}};
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {ErrorCode::NameNotFound, "proxy host name not found: " + proxy_, {}};
    case CURLE_COULDNT_CONNECT:
      if (KindOfSystemError(osError) == SystemError::Refused) {
        return {ErrorCode::Refused, "connection refused by " + peer, {}};
      }
      if (osError != 0) {
        return {ErrorCode::Unreachable, "cannot connect to " + peer + ": " + SystemErrorText(osError), {}};
      }
      return {ErrorCode::Unreachable, "cannot connect to " + peer, {}};
    case CURLE_OPERATION_TIMEDOUT:
      return {ErrorCode::ConnectTimeout,
              "no connection to " + peer + " within " + Milliseconds(settings_.limits.connect), {}};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      if (KindOfSystemError(osError) == SystemError::Reset) {
        return {ErrorCode::Reset, "connection reset by " + peer, {}};
      }
      return {ErrorCode::Reset, curlText, {}};
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return {ErrorCode::Reset, curlText, {}};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return {ErrorCode::Tls, curlText, {}};
    case CURLE_OUT_OF_MEMORY:
      // curl's word for a header line past its own limit, too.
      if (connected_ && !answerComplete_) return {ErrorCode::BadAnswer, curlText, {}};
      return {ErrorCode::OutOfMemory, curlText, {}};
    case CURLE_URL_MALFORMAT:
      return {ErrorCode::BadRequest, curlText, {}};
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Every URL here is http or https: curl says this of an answer
      // without a status line, which it takes for HTTP/0.9.
      return {ErrorCode::BadAnswer, curlText, {}};
    default:
      return {ErrorCode::BadAnswer, curlText, {}};
  }
}

void Exchange::Fail(ErrorCode code, std::string detail) {
  if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
  finished_ = true;
  result_ = CURLE_ABORTED_BY_CALLBACK;
  error_ = Error{code, std::move(detail), {}};
}

void Exchange::HeaderLine(std::string_view line) {
  received_ += line.size();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::string& block = answer_.headerBlock;
  if (line.substr(0, 5) == "HTTP/") {
    block.assign(line);
    block += "\r\n";
    answer_.setCookies.clear();
    return;
  }
  // Lines after a complete block are trailers of a chunked body.
  if (answerComplete_ || !redirectTo_.empty() || block.empty()) return;
  if (!line.empty()) {
    if (block.size() + line.size() > kMaxHeaderBlock) {
      headerTooLarge_ = true;
      return;
    }
    block += line;
    block += "\r\n";
    if (StartsWithNoCase(line, "set-cookie:")) answer_.setCookies.emplace_back(Trimmed(line.substr(11)));
    return;
  }
  const int status = StatusOf(block);
  if (status >= 100 && status < 200) {
    block.clear();
    return;
  }
  block += "\r\n";
  if (settings_.followRedirects && IsRedirect(status) && hops_ < kMaxRedirects) {
    redirectTo_ = RedirectTarget(block, url_);
    redirectStatus_ = status;
    if (!redirectTo_.empty()) return;
  }
  answer_.status = status;
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
    answer_.contentLength = length;
  }
  answerComplete_ = true;
  if (settings_.head) {
    answer_.finalUrl = url_;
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
  // The caller declined the answer on its header block.
  if (exchange->error_) return 0;
  return size * count;
}

size_t Exchange::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* exchange = static_cast<Exchange*>(self);
  const std::size_t total = size * count;
  if (!exchange->redirectTo_.empty()) return total;  // a redirect's own body
  exchange->received_ += total;
  if (exchange->settings_.cancel && exchange->settings_.cancel->Cancelled()) {
    exchange->error_ = Error{ErrorCode::Cancelled, "cancelled", {}};
    return 0;
  }
  return exchange->TakeBody(std::string_view(data, total)) ? total : 0;
}

curl_socket_t Exchange::OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address) {
  auto* exchange = static_cast<Exchange*>(self);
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

int Exchange::OnConnected(void* self, char*, char*, int, int) {
  static_cast<Exchange*>(self)->connected_ = true;
  return CURL_PREREQFUNC_OK;
}

}  // namespace kavoro::net
