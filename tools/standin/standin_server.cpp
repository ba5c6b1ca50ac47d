#include "tools/standin/standin_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <strings.h>
#include <thread>
#include <vector>

#include "tools/standin/accepted_connections.h"
#include "tools/standin/captcha_picture.h"

namespace kavoro {

namespace {

constexpr char kSessionCookie[] = "PHPSESSID";
constexpr char kPassCookie[] = "kv_pass";

struct Session {
  std::string code;  // empty once used: a code can be tried once
  bool accepted = false;
  std::string captcha;
};

// The value of the item `name` in a cookie text of items joined by ";".
std::string CookieIn(std::string_view cookies, const std::string& name) {
  std::size_t at = 0;
  while (at < cookies.size()) {
    std::size_t end = cookies.find(';', at);
    if (end == std::string_view::npos) end = cookies.size();
    std::string item(cookies.substr(at, end - at));
    item.erase(0, item.find_first_not_of(' '));
    if (item.compare(0, name.size() + 1, name + "=") == 0) return item.substr(name.size() + 1);
    at = end + 1;
  }
  return "";
}

std::string CookieValue(const httplib::Request& request, const std::string& name) {
  return CookieIn(request.get_header_value("Cookie"), name);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FormDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::map<std::string, std::string> ParseForm(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at <= body.size()) {
    std::size_t end = body.find('&', at);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) fields.emplace(FormDecode(pair.substr(0, equals)), FormDecode(pair.substr(equals + 1)));
    at = end + 1;
  }
  return fields;
}

using Clock = std::chrono::steady_clock;

// The connection whose requests the calling thread serves: the server runs
// each connection's whole keep-alive loop as one task on one thread.
struct ServedConnection {
  std::size_t number = 0;
  Clock::time_point openedAt;
  std::size_t requests = 0;
};
thread_local ServedConnection servedConnection;

// Runs each connection's task on a thread of its own, stamped with the
// connection's number and the time it was accepted (the task is queued
// right after the accept). A thread per connection also keeps idle kept
// connections from starving the others, as a fixed pool would.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(std::atomic<std::size_t>& accepted) : accepted_(accepted) {}

  void enqueue(std::function<void()> task) override {
    ServedConnection stamp{++accepted_, Clock::now(), 0};
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    // Threads of connections that ended are joined here, so that a long run
    // does not keep them all.
    std::erase_if(workers_, [](Worker& worker) {
      if (!*worker.done) return false;
      worker.thread.join();
      return true;
    });
    workers_.push_back({std::thread([stamp, done, task = std::move(task)] {
                          servedConnection = stamp;
                          task();
                          *done = true;
                        }),
                        done});
  }

  void shutdown() override {
    std::vector<Worker> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (Worker& worker : workers) worker.thread.join();
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::atomic<std::size_t>& accepted_;
  std::mutex mutex_;
  std::vector<Worker> workers_;
};

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

}  // namespace

std::string SessionInCookies(std::string_view cookies) { return CookieIn(cookies, kSessionCookie); }

std::map<std::string, std::string> StandinRequest::FormFields() const { return ParseForm(body); }

std::optional<std::string> StandinRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

char StandinFileByte(std::uint64_t version, std::uint64_t offset) {
  std::uint64_t x = (offset / 8 + 1) * 0x9E3779B97F4A7C15ull + version * 0xBF58476D1CE4E5B9ull;
  x ^= x >> 31;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 29;
  return static_cast<char>(x >> (8 * (offset % 8)));
}

struct Standin::State {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  bool logRequests = false;

  mutable std::mutex mutex;
  std::mt19937_64 random{std::random_device{}()};
  std::map<std::string, Session> sessions;
  std::string latestCode;
  std::vector<StandinRequest> requests;
  StandinBehaviour behaviour;
  std::atomic<std::size_t> connections{0};
  std::atomic<bool> stopping{false};
  // The file's version, and how many of its answers were cut.
  std::uint64_t fileVersion = 1;
  int cutsMade = 0;
  int busyMade = 0;

  std::string NewSessionId() {
    static const char hex[] = "0123456789abcdef";
    std::string id(26, '0');
    for (char& c : id) c = hex[random() % 16];
    return id;
  }

  std::string NewCode() {
    std::string code(4, 'A');
    for (char& c : code) c = kCaptchaAlphabet[random() % kCaptchaAlphabet.size()];
    return code;
  }

  void Record(const httplib::Request& request) {
    StandinRequest recorded{request.method, request.target, {}, request.body};
    for (const auto& [name, value] : request.headers) {
      // httplib adds these of its own; they were not sent.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
      recorded.headers.emplace_back(name, value);
    }
    recorded.connection = servedConnection.number;
    if (logRequests) {
      std::string line = "#" + std::to_string(recorded.connection) + " " + recorded.method + " " + recorded.target;
      for (const auto& [name, value] : recorded.headers) line += " | " + name + ": " + value;
      line += " | body: " + Escaped(recorded.body);
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::lock_guard lock(mutex);
    requests.push_back(std::move(recorded));
  }

  // Holds the answer as a server one round trip away would: the request
  // took half of it to come and the answer takes the other half, and on a
  // connection's first request the handshake's round trip from the opening
  // must be over before the request could have been sent.
  void HoldAsFarAway() {
    int roundTrip;
    {
      std::lock_guard lock(mutex);
      roundTrip = behaviour.roundTripMilliseconds;
    }
    const bool first = servedConnection.requests++ == 0;
    if (roundTrip <= 0) return;
    const auto trip = std::chrono::milliseconds(roundTrip);
    Clock::time_point sent = Clock::now();
    if (first) sent = std::max(sent, servedConnection.openedAt + trip);
    std::this_thread::sleep_until(sent + trip);
  }

  // A busy service's answer, while the behaviour asks for one.
  bool AnsweredBusy(httplib::Response& response) {
    std::lock_guard lock(mutex);
    if (busyMade >= behaviour.busyAnswers) return false;
    ++busyMade;
    response.status = behaviour.busyStatus;
    if (!behaviour.retryAfter.empty()) response.set_header("Retry-After", behaviour.retryAfter);
    response.set_content("busy", "text/plain");
    return true;
  }

  // A redirect to the host the behaviour moved the request to.
  bool AnsweredMoved(const httplib::Request& request, httplib::Response& response, int status) {
    std::string to;
    {
      std::lock_guard lock(mutex);
      to = behaviour.movedToHost;
    }
    if (to.empty() || request.get_header_value("Host") == to) return false;
    response.status = status;
    response.set_header("Location", "http://" + to + request.target);
    return true;
  }

  void ServeCaptcha(const httplib::Request& request, httplib::Response& response) {
    if (AnsweredBusy(response)) return;
    int delay;
    bool setsCookie;
    std::optional<std::string> served;
    std::string session = CookieValue(request, kSessionCookie);
    std::string code;
    unsigned seed;
    {
      std::lock_guard lock(mutex);
      delay = behaviour.captchaDelayMilliseconds;
      served = behaviour.captchaPicture;
      setsCookie = behaviour.captchaSetsCookie;
      if (!sessions.count(session)) session = NewSessionId();
      code = NewCode();
      sessions[session] = Session();
      sessions[session].code = code;
      latestCode = code;
      seed = static_cast<unsigned>(random());
    }
    std::string picture = RenderCaptchaPng(code, seed);
    {
      std::lock_guard lock(mutex);
      sessions[session].captcha = picture;
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (setsCookie) response.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + session + "; path=/");
    response.set_header("Cache-Control", "no-store");
    response.set_content(served.value_or(picture), "image/png");
  }

  void ServeVerification(const httplib::Request& request, httplib::Response& response) {
    if (AnsweredBusy(response) || AnsweredMoved(request, response, 307)) return;
    const auto form = ParseForm(request.body);
    const auto action = form.find("action");
    const auto code = form.find("code");
    const auto id = form.find("id");
    bool accepted = false;
    std::optional<std::string> answer;
    int delay;
    {
      std::lock_guard lock(mutex);
      answer = behaviour.verificationAnswer;
      delay = behaviour.verificationDelayMilliseconds;
      auto session = sessions.find(CookieValue(request, kSessionCookie));
      if (session != sessions.end() && action != form.end() && action->second == "yz" && id != form.end() &&
          !id->second.empty() && code != form.end()) {
        accepted = !session->second.code.empty() && strcasecmp(code->second.c_str(), session->second.code.c_str()) == 0;
        session->second.code.clear();
        session->second.accepted = accepted;
      }
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (accepted) response.set_header("Set-Cookie", std::string(kPassCookie) + "=1; path=/; HttpOnly");
    response.set_content(answer.value_or(accepted ? "1" : "0"), "text/html");
  }

  void ServeDownloadPage(const httplib::Request& request, httplib::Response& response) {
    if (AnsweredBusy(response) || AnsweredMoved(request, response, 302)) return;
    bool loop;
    {
      std::lock_guard lock(mutex);
      loop = behaviour.pageRedirectLoop;
    }
    if (loop) {
      response.status = 302;
      response.set_header("Location", request.target);
      response.set_content("<a id=\"downs\" href=\"http://127.0.0.1/looped\">", "text/html");
      return;
    }
    const std::string id = request.get_param_value("file_key");
    std::optional<std::string> page;
    bool accepted = false;
    bool withoutAddress = false;
    {
      std::lock_guard lock(mutex);
      page = behaviour.downloadPage;
      withoutAddress = behaviour.pageWithoutAddress;
      auto session = sessions.find(CookieValue(request, kSessionCookie));
      accepted = session != sessions.end() && session->second.accepted && CookieValue(request, kPassCookie) == "1";
    }
    if (!page && accepted && withoutAddress) {
      page = "<html><body><p>文件下载</p><p>文件不存在或已删除</p></body></html>";
    }
    if (!page) {
      page = accepted ? "<html><body><p>文件下载</p><a id=\"downs\" href=\"" +
                            DirectAddressFor(request.get_header_value("Host"), id) + "\">下载</a></body></html>"
                      : std::string("<html><body><p>验证码错误，请返回重试</p></body></html>");
    }
    response.set_content(*page, "text/html; charset=gbk");
  }

  void ServeCode(const httplib::Request& request, httplib::Response& response) {
    response.set_content(CodeOf(request.get_param_value("session")), "text/plain");
  }

  std::string CodeOf(const std::string& session) const {
    std::lock_guard lock(mutex);
    if (session.empty()) return latestCode;
    auto found = sessions.find(session);
    return found == sessions.end() ? "" : found->second.code;
  }

  void ServeFile(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex);
    const StandinBehaviour b = behaviour;
    const std::uint64_t version = fileVersion;
    const std::string etag = "\"v" + std::to_string(version) + "\"";
    std::uint64_t from = 0;
    const std::string range = request.get_header_value("Range");
    const bool sameVersion = !request.has_header("If-Range") || request.get_header_value("If-Range") == etag;
    if (!b.ignoreRange && sameVersion && range.starts_with("bytes=") && range.find(',') == std::string::npos) {
      from = std::strtoull(range.c_str() + 6, nullptr, 10);
    }
    // The answer is this handler's alone: the library would cut the body to
    // the asked range again, or ignore it when this server must not.
    const_cast<httplib::Request&>(request).ranges.clear();
    response.set_header("ETag", etag);
    if (from >= b.fileBytes && from > 0) {
      response.status = 416;
      response.set_header("Content-Range", "bytes */" + std::to_string(b.fileBytes));
      return;
    }
    if (from > 0) {
      response.status = 206;
      response.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(b.fileBytes - 1) +
                                               "/" + std::to_string(b.fileBytes));
    }
    std::uint64_t cutAt = b.fileBytes - from;
    if (request.method != "HEAD" && b.cutAfterBytes > 0 && cutsMade < b.cutAnswers && b.cutAfterBytes < cutAt) {
      ++cutsMade;
      cutAt = b.cutAfterBytes;
      if (b.changeAtCut) ++fileVersion;
    }
    lock.unlock();
    const std::uint64_t length = b.fileBytes - from;
    const bool stall = b.stallAtCut;
    response.set_content_provider(
        length, "application/octet-stream",
        [this, version, from, cutAt, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset >= cutAt) {
            // Silent until the stand-in stops or two minutes pass: a
            // client that gave up is not seen from here.
            const auto until = Clock::now() + std::chrono::minutes(2);
            while (stall && !stopping && sink.is_writable() && Clock::now() < until) {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
          }
          char block[64 * 1024];
          const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, cutAt - offset));
          for (std::size_t i = 0; i < count; ++i) block[i] = StandinFileByte(version, from + offset + i);
          return sink.write(block, count);
        });
  }

  void ServeNotFound(const httplib::Request&, httplib::Response& response) { response.status = 404; }

  static std::string DirectAddressFor(const std::string& host, const std::string& id) {
    return "http://" + host + "/download/" + id + "/file.bin";
  }
};

Standin::Standin(int port, bool logRequests) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.logRequests = logRequests;
  // Recorded inside the handlers, where the body has been read, and before
  // the answer leaves, so that a client that has its answer finds its
  // request recorded.
  using Serve = void (State::*)(const httplib::Request&, httplib::Response&);
  auto recorded = [&s](Serve serve) {
    return [&s, serve](const httplib::Request& request, httplib::Response& response) {
      s.Record(request);
      s.HoldAsFarAway();
      (s.*serve)(request, response);
    };
  };
  s.server.Get("/downcode.php", recorded(&State::ServeCaptcha));
  s.server.Post("/downcode.php", recorded(&State::ServeVerification));
  s.server.Get("/dd.php", recorded(&State::ServeDownloadPage));
  s.server.Get("/standin/code", recorded(&State::ServeCode));
  s.server.Get(R"(/download/[^/]+/file\.bin)", recorded(&State::ServeFile));
  // Any other request is recorded and refused; a route of its own rather
  // than the error handler, which also runs for the routes' own errors.
  const auto notFound = recorded(&State::ServeNotFound);
  s.server.Get(".*", notFound);
  s.server.Post(".*", notFound);
  s.server.Put(".*", notFound);
  s.server.Delete(".*", notFound);
  s.server.Options(".*", notFound);
  s.server.Patch(".*", notFound);
  s.server.new_task_queue = [&s] { return new ConnectionThreads(s.connections); };
  // An answer's head and body go in separate writes: with Nagle's rule the
  // body would wait for the client's delayed acknowledgement of the head.
  s.server.set_tcp_nodelay(true);
  s.port = port == 0 ? s.server.bind_to_any_port("127.0.0.1") : (s.server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (s.port <= 0) throw std::runtime_error("the stand-in cannot listen on the port");
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  // A stop before the loop runs would be lost, and the end would wait on it
  // for good.
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Standin::~Standin() {
  state_->stopping = true;
  state_->server.stop();
  EndAcceptedConnections(state_->port);
  if (state_->thread.joinable()) state_->thread.join();
}

int Standin::Port() const { return state_->port; }

void Standin::Wait() {
  if (state_->thread.joinable()) state_->thread.join();
}

void Standin::SetBehaviour(const StandinBehaviour& behaviour) {
  std::lock_guard lock(state_->mutex);
  state_->behaviour = behaviour;
  // The cuts and busy answers a behaviour asks for are counted from when it
  // is set.
  state_->cutsMade = 0;
  state_->busyMade = 0;
}

std::vector<StandinRequest> Standin::Requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::size_t Standin::Connections() const { return state_->connections; }

void Standin::ClearRequests() {
  std::lock_guard lock(state_->mutex);
  state_->requests.clear();
}

std::string Standin::CaptchaOf(const std::string& session) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->sessions.find(session);
  return found == state_->sessions.end() ? "" : found->second.captcha;
}

std::string Standin::CurrentCode(const std::string& session) const { return state_->CodeOf(session); }

std::string Standin::DirectAddress(const std::string& host, const std::string& downloadId) const {
  return State::DirectAddressFor(host, downloadId);
}

}  // namespace kavoro
