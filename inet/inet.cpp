/*
 * A handle-based request interface. InetOpen makes a root object with the agent and proxy list,
 * and InetConnect makes a connection object that copies them and adds host and port.
 * InetOpenRequest makes a request object that copies those and adds verb, path, version and flags.
 * Each call finds its parent in the handle table by kind and locks that object's mutex.
 * InetSendRequest builds settings from the request object, the process-wide timeouts and the
 * certificate file, and starts one exchange; InetReadFile and InetQueryRawHeaders then read from
 * it.
 */
#include "inet/inet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>

#include "inet/connect_socket.h"
#include "inet/connection_pool.h"
#include "inet/handle_table.h"
#include "inet/host_name.h"

namespace {

// These limits are atomic so that InetSetTimeouts can run while requests read them; they start
// from InetTimeouts' defaults.
std::atomic<long long> connectLimitMs{InetTimeouts{}.connect.count()};
std::atomic<long long> idleLimitMs{InetTimeouts{}.idle.count()};
std::atomic<long long> keepMs{InetTimeouts{}.keep.count()};
// A connection that takes longer to open is no help opened ahead, and
// whatever the caller does next would wait behind it.
constexpr std::chrono::milliseconds kPreconnectLimit{3000};
// Guards trustedCertificates, a string that cannot be read and replaced atomically.
std::mutex trustedCertificatesMutex;
std::string trustedCertificates;

// curl_global_init must run once before any other curl call and is not safe
// to race with one.
bool StartCurl() {
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return code == CURLE_OK;
}

std::string_view OrEmpty(const char* text) { return text ? text : ""; }

// A token is printable ASCII without spaces or separators, so "GET" passes while "GET /" and ""
// fail. A NUL byte never reaches strchr, because 0 is at most 0x20 and is rejected first.
bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  }
  return true;
}

}  // namespace

InetHandle InetOpen(const char* agent, int accessType, const char* proxyList) {
  if (!StartCurl()) {
    RecordFailure(nullptr, "InetOpen: curl could not be initialised");
    return nullptr;
  }
  auto root = std::make_shared<InetObject>(InetKind::kRoot);
  // A line break would end the User-Agent line early and start another.
  std::string_view agentText = OrEmpty(agent);
  // Only CR and LF are cut here; the agent is read as a C string, so it holds no NUL.
  root->agent = agentText.substr(0, agentText.find_first_of("\r\n"));
  if (accessType == INTERNET_OPEN_TYPE_PROXY) {
    std::string error;
    // An unreadable list or an unknown access type returns null, with the reason recorded against
    // no handle.
    if (!ParseProxyList(OrEmpty(proxyList), root->proxies, error)) {
      RecordFailure(nullptr, "InetOpen: " + error);
      return nullptr;
    }
  } else if (accessType == INTERNET_OPEN_TYPE_PRECONFIG) {
    root->proxies = EnvironmentProxies();
  } else if (accessType != INTERNET_OPEN_TYPE_DIRECT) {
    RecordFailure(nullptr, "InetOpen: unknown access type " + std::to_string(accessType));
    return nullptr;
  }
  return AddHandle(std::move(root));
}

InetHandle InetConnect(InetHandle root, const char* host, int port) {
  auto parent = FindHandle(root, InetKind::kRoot, "InetConnect");
  if (!parent) return nullptr;
  std::lock_guard lock(parent->mutex);
  // Port 0 is kept as given, and the host text is not checked here, unlike in InetPreconnect.
  if (OrEmpty(host).empty() || port < 0 || port > 65535) {
    RecordFailure(parent.get(), "InetConnect: bad host or port");
    return nullptr;
  }
  auto connection = std::make_shared<InetObject>(InetKind::kConnection);
  connection->agent = parent->agent;
  connection->proxies = parent->proxies;
  connection->host = host;
  connection->port = port;
  return AddHandle(std::move(connection));
}

InetHandle InetOpenRequest(InetHandle connection, const char* verb, const char* objectName,
                           const char* version, std::uint32_t flags) {
  auto parent = FindHandle(connection, InetKind::kConnection, "InetOpenRequest");
  if (!parent) return nullptr;
  std::lock_guard lock(parent->mutex);
  std::string_view versionText = OrEmpty(version);
  // The verb must be a single token, so it cannot carry a space or a line break into the request
  // line. An empty version counts as HTTP/1.1, since http10 is set only for "HTTP/1.0".
  if (!IsToken(OrEmpty(verb))) {
    RecordFailure(parent.get(), "InetOpenRequest: bad verb");
    return nullptr;
  }
  if (!versionText.empty() && versionText != "HTTP/1.1" && versionText != "HTTP/1.0") {
    RecordFailure(parent.get(), "InetOpenRequest: unsupported version " + std::string(versionText));
    return nullptr;
  }
  auto request = std::make_shared<InetObject>(InetKind::kRequest);
  request->agent = parent->agent;
  request->proxies = parent->proxies;
  request->host = parent->host;
  request->port = parent->port;
  request->verb = verb;
  request->objectName = OrEmpty(objectName);
  request->http10 = versionText == "HTTP/1.0";
  request->flags = flags;
  return AddHandle(std::move(request));
}

bool InetSendRequest(InetHandle request, const char* headers, std::size_t headersLength,
                     const void* body, std::size_t bodyLength) {
  auto object = FindHandle(request, InetKind::kRequest, "InetSendRequest");
  if (!object) return false;
  std::lock_guard lock(object->mutex);
  // A request object carries at most one exchange, so a second send fails rather than replacing
  // the first.
  if (object->exchange) {
    RecordFailure(object.get(), "InetSendRequest: the request was sent already");
    return false;
  }
  // Null data is allowed only with a zero length. Non-null data of zero length sends no body,
  // because sendBody depends on the length alone.
  if ((!headers && headersLength != 0) || (!body && bodyLength != 0)) {
    RecordFailure(object.get(), "InetSendRequest: a length without its data");
    return false;
  }
  ExchangeSettings settings;
  settings.secure = (object->flags & INTERNET_FLAG_SECURE) != 0;
  settings.host = object->host;
  settings.port = object->port;
  settings.verb = object->verb;
  settings.objectName = object->objectName;
  settings.http10 = object->http10;
  settings.agent = object->agent;
  settings.proxies = object->proxies;
  settings.followRedirects = (object->flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  if (headers) settings.headers.assign(headers, headersLength);
  settings.sendBody = bodyLength != 0;
  if (body) settings.body.assign(static_cast<const char*>(body), bodyLength);
  // Timeouts and certificates are copied now, so later changes to them reach only requests sent
  // afterwards.
  settings.timeouts = InetGetTimeouts();
  {
    std::lock_guard certificatesLock(trustedCertificatesMutex);
    settings.trustedCertificates = trustedCertificates;
  }
  // The exchange stays on the object even when Send fails, so a second send on the same handle is
  // refused as already sent.
  object->exchange = std::make_unique<Exchange>(std::move(settings));
  if (!object->exchange->Send()) {
    RecordFailure(object.get(), "InetSendRequest: " + object->exchange->Error());
    return false;
  }
  return true;
}

bool InetReadFile(InetHandle request, void* buffer, std::size_t toRead, std::size_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  auto object = FindHandle(request, InetKind::kRequest, "InetReadFile");
  if (!object) return false;
  std::lock_guard lock(object->mutex);
  if (!bytesRead || (!buffer && toRead != 0)) {
    RecordFailure(object.get(), "InetReadFile: no buffer or count");
    return false;
  }
  if (!object->exchange) {
    RecordFailure(object.get(), "InetReadFile: the request was not sent");
    return false;
  }
  *bytesRead = object->exchange->Read(static_cast<char*>(buffer), toRead);
  // Zero bytes without a failure marks the end of the body and returns true.
  if (*bytesRead == 0 && object->exchange->Failed()) {
    RecordFailure(object.get(), "InetReadFile: " + object->exchange->Error());
    return false;
  }
  return true;
}

bool InetQueryRawHeaders(InetHandle request, char* buffer, std::size_t* length) {
  auto object = FindHandle(request, InetKind::kRequest, "InetQueryRawHeaders");
  if (!object) return false;
  std::lock_guard lock(object->mutex);
  if (!length || (!buffer && *length != 0)) {
    RecordFailure(object.get(), "InetQueryRawHeaders: no buffer or length");
    return false;
  }
  const std::string* block = object->exchange ? object->exchange->RawHeaders() : nullptr;
  if (!block) {
    RecordFailure(object.get(), "InetQueryRawHeaders: no answer headers");
    return false;
  }
  // The buffer needs room for the closing NUL: a 120-byte block needs a *length of at least 121.
  // When the buffer is short, *length is set to that size so the caller can retry; on success it
  // holds 120.
  if (block->size() + 1 > *length) {
    *length = block->size() + 1;
    RecordFailure(object.get(), "InetQueryRawHeaders: the buffer is too small");
    return false;
  }
  std::memcpy(buffer, block->c_str(), block->size() + 1);
  *length = block->size();
  return true;
}

bool InetPreconnect(InetHandle root, const char* host, int port, bool secure) {
  auto object = FindHandle(root, InetKind::kRoot, "InetPreconnect");
  if (!object) return false;
  std::lock_guard lock(object->mutex);
  std::string_view name = OrEmpty(host);
  // Unlike InetConnect, this call requires the host to pass IsHostName before it is connected to.
  if (!IsHostName(name) || port < 0 || port > 65535) {
    RecordFailure(object.get(), "InetPreconnect: bad host or port");
    return false;
  }
  if (!ProxyFor(object->proxies, secure, name).empty()) {
    RecordFailure(object.get(), "InetPreconnect: the host is reached through a proxy");
    return false;
  }
  std::string error;
  // The limit is the shorter of the connect limit and 3000 ms.
  const auto limit = std::min(InetGetTimeouts().connect, kPreconnectLimit);
  // Port 0 picks the scheme's default: 443 when secure, 80 otherwise.
  int fd = ConnectSocket(std::string(name), port != 0 ? port : secure ? 443 : 80, limit, error);
  if (fd < 0) {
    RecordFailure(object.get(), "InetPreconnect: " + error);
    return false;
  }
  ParkSocket(fd);
  return true;
}

void InetCloseIdleConnections() { CloseIdleConnections(); }

// True only when the handle was found in the table and removed.
bool InetCloseHandle(InetHandle handle) { return RemoveHandle(handle) != nullptr; }

void InetSetTimeouts(const InetTimeouts& timeouts) {
  connectLimitMs = timeouts.connect.count();
  idleLimitMs = timeouts.idle.count();
  keepMs = timeouts.keep.count();
}

InetTimeouts InetGetTimeouts() {
  return {std::chrono::milliseconds(connectLimitMs.load()), std::chrono::milliseconds(idleLimitMs.load()),
          std::chrono::milliseconds(keepMs.load())};
}

void InetSetTrustedCertificates(const std::string& pemFile) {
  std::lock_guard lock(trustedCertificatesMutex);
  trustedCertificates = pemFile;
}
