#pragma once
// A local stand-in of the file-hosting service, answering as the program
// relies on the service to answer: a captcha picture with a session cookie,
// the verification of a typed code, and the download page that carries the
// direct address once the session's code was accepted. Loopback only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavoro {

struct StandinRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::size_t connection = 0;  // which connection carried it, counting from 1

  // The value of the first header of that name (any case), if any.
  std::optional<std::string> Header(const std::string& name) const;
  // The fields of a form body, decoded as the service decodes them.
  std::map<std::string, std::string> FormFields() const;
};

// Ways to make the stand-in answer differently, for tests.
struct StandinBehaviour {
  bool captchaSetsCookie = true;
  int captchaDelayMilliseconds = 0;
  std::optional<std::string> captchaPicture;  // served instead of the drawn code
  // How long the verification's answer is held back.
  int verificationDelayMilliseconds = 0;
  std::optional<std::string> verificationAnswer;  // given instead of "1" or "0"
  std::optional<std::string> downloadPage;         // served instead of the real page
  // An accepted code's page without the address's anchor, as the service
  // gives for a file that is gone.
  bool pageWithoutAddress = false;
  // A server this far away: every answer is held one round trip, and the
  // first request on a connection one more, counted from its opening.
  int roundTripMilliseconds = 0;
  // The first busyAnswers of the service's answers (the captcha, the
  // verification and the page, in whatever order they are asked for) are
  // busyStatus, with Retry-After: retryAfter unless that is empty.
  int busyAnswers = 0;
  int busyStatus = 503;
  std::string retryAfter;
  // "HOST:PORT" where the verification and the download page moved to:
  // asked on any other host, they answer 307 (the verification) or 302
  // (the page) to the same target there.
  std::string movedToHost;
  // The download page answers 302 to itself, with an address in its body.
  bool pageRedirectLoop = false;

  // The file at the direct address: this many bytes, with an ETag, honouring
  // Range and If-Range.
  std::uint64_t fileBytes = 4 * 1024 * 1024;
  // The first cutAnswers answers of the file end after cutAfterBytes bytes
  // of body: the connection closed, or held silent with stallAtCut.
  std::uint64_t cutAfterBytes = 0;
  int cutAnswers = 1;
  bool stallAtCut = false;
  // Ranges are ignored: every answer is the whole file.
  bool ignoreRange = false;
  // At each cut the file becomes another, with another ETag.
  bool changeAtCut = false;
};

// The byte at `offset` of the stand-in's file in its `version` (from 1).
char StandinFileByte(std::uint64_t version, std::uint64_t offset);

// The stand-in's session id in a cookie text ("a=1; PHPSESSID=…; b=2");
// empty when the text holds none.
std::string SessionInCookies(std::string_view cookies);

class Standin {
 public:
  // Serves on 127.0.0.1:port (0: a free port) from a thread of its own.
  // `logRequests`: every request goes to stderr, with its connection.
  explicit Standin(int port = 0, bool logRequests = false);
  ~Standin();
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  int Port() const;
  // Blocks until the server stops (for the command-line stand-in).
  void Wait();

  // Replaces the behaviour; its cuts and busy answers are counted afresh.
  void SetBehaviour(const StandinBehaviour& behaviour);
  std::vector<StandinRequest> Requests() const;
  // Connections accepted so far.
  std::size_t Connections() const;
  void ClearRequests();
  // The code of a session's latest captcha; of the latest captcha of all
  // when `session` is empty. Empty when there is none.
  std::string CurrentCode(const std::string& session = "") const;
  // The captcha picture last served to a session.
  std::string CaptchaOf(const std::string& session) const;
  // The direct address the download page gives for a download ID.
  std::string DirectAddress(const std::string& host, const std::string& downloadId) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kavoro
