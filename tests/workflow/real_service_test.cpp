// The session against services that behave as real ones do: busy at peak
// hours, moved between their own hosts and to https, closing the
// connections they kept, answering with statuses that are no success; and
// the form body and the agent as they go out.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http/routine_request.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/test_https_server.h"
#include "tools/standin/standin_server.h"
#include "workflow/error_reasons.h"
#include "workflow/service_session.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;
using net::ErrorCode;

// A download ID of hex digits. The form body carries it unescaped, as the last check of
// AnIdIsOneFormFieldWhateverItHolds shows.
constexpr char kDownloadId[] = "aeea4f9608859d09";

// The value of the request's Cookie line; empty when it has none.
std::string CookieOf(const RecordedRequest& request) {
  // Header lines are scanned in order and the first "Cookie: " line wins. The match is
  // case-sensitive, so a line spelled "cookie:" is not seen.
  for (const std::string& line : request.HeaderLines()) {
    // Eight characters is the length of "Cookie: ", so only the value is left.
    if (line.starts_with("Cookie: ")) return line.substr(8);
  }
  return "";
}

std::vector<StandinRequest> RequestsTo(const Standin& standin, const std::string& method, const std::string& path) {
  std::vector<StandinRequest> found;
  for (const StandinRequest& request : standin.Requests()) {
    if (request.method == method && request.target.starts_with(path)) found.push_back(request);
  }
  return found;
}

class StandinServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin = std::make_unique<Standin>(); }
  static void TearDownTestSuite() { standin.reset(); }
  void SetUp() override {
    standin->SetBehaviour({});
    standin->ClearRequests();
  }

  static std::string Host() { return "127.0.0.1:" + std::to_string(standin->Port()); }
  static std::string WwwHost() { return "localhost:" + std::to_string(standin->Port()); }

  std::string CodeShown() const { return standin->CurrentCode(SessionInCookies(session.CookieJar().View())); }

  // The stand-in answers the next `answers` requests with status and
  // Retry-After (none when empty); the requests recorded start anew.
  static void AnswerBusy(int answers, int status, const std::string& retryAfter) {
    StandinBehaviour behaviour;
    behaviour.busyAnswers = answers;
    behaviour.busyStatus = status;
    behaviour.retryAfter = retryAfter;
    standin->SetBehaviour(behaviour);
    // Clearing here means the counts a caller checks start with the busy answers, even when
    // AnswerBusy runs once per case of a loop.
    standin->ClearRequests();
  }

  // The busy notices a call told of.
  ServiceCall Noting(std::vector<BusyWait>& notices) {
    // The callback holds `notices` by reference, so the vector must outlive the call it is passed
    // to. A null cancel means the call cannot be cancelled.
    return {.cancel = nullptr, .busy = [&notices](const BusyWait& wait) { notices.push_back(wait); }};
  }

  static std::unique_ptr<Standin> standin;
  // The first host is the bare one, used for the verification and the page. The second is the www
  // host, from which the captcha comes.
  ServiceSession session{Text(Host()), Text(WwwHost()), net::MakeHttpClient};
};

std::unique_ptr<Standin> StandinServiceTest::standin;

TEST_F(StandinServiceTest, ABusyCaptchaIsAskedForAgainAfterTheWaitItNames) {
  struct Case {
    int status;
    std::string retryAfter;
    std::chrono::seconds wait;
  };
  // The wait told is the Retry-After when one is given. A 408 without one is waited one second,
  // although 503 and 429 without one fail in the next test. A 30 is waited (see
  // ACancelEndsTheWaitForABusyService), but 31 is refused.
  const Case cases[] = {{503, "1", 1s}, {429, "0", 0s}, {408, "", 1s}, {408, "0", 0s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " Retry-After: " + c.retryAfter);
    // Only the first request is busy, so the one retry after the wait gets the real captcha.
    AnswerBusy(1, c.status, c.retryAfter);
    std::vector<BusyWait> notices;

    const auto captcha = session.RefreshCaptcha(Noting(notices));

    ASSERT_TRUE(captcha.has_value()) << captcha.error().detail;
    const std::string shown = SessionInCookies(session.CookieJar().View());
    // The bytes must be the captcha for the session the jar names after the retry; the busy answer
    // leaves nothing in the jar.
    EXPECT_EQ(std::string(captcha->begin(), captcha->end()), standin->CaptchaOf(shown));
    // The fields are the busy status, the wait and the try number; here a single wait, on the
    // first try.
    EXPECT_EQ(notices, (std::vector<BusyWait>{{c.status, c.wait, 1}}));
    // Two GETs: the busy answer and the one request sent again after the wait.
    EXPECT_EQ(RequestsTo(*standin, "GET", "/downcode.php").size(), 2u);
  }
  // And the captcha that came after the wait serves its resolution.
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(CodeShown()));
  EXPECT_EQ(outcome.kind, ResolutionKind::Address);
}

TEST_F(StandinServiceTest, ABusyAnswerThatNamesNoUsableWaitFailsAtOnceWithItsStatus) {
  struct Case {
    int status;
    std::string retryAfter;
  };
  // These waits are unusable: one too long (120, 31, 60), one missing for 503 and 429, or one that
  // is no number ("soon"). A 500 or 404 is no busy answer even with a short Retry-After.
  const Case cases[] = {{503, "120"}, {503, "31"}, {503, ""}, {429, "soon"}, {429, ""}, {408, "60"}, {500, "1"},
                        {404, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " Retry-After: " + c.retryAfter);
    AnswerBusy(1, c.status, c.retryAfter);
    std::vector<BusyWait> notices;

    const auto captcha = session.RefreshCaptcha(Noting(notices));

    ASSERT_FALSE(captcha.has_value());
    EXPECT_EQ(captcha.error().code, ErrorCode::HttpStatus);
    EXPECT_EQ(captcha.error().partial.status, c.status);
    // A status error's short reason is the reason for HttpStatus followed by the number; for 503
    // that is the HttpStatus text, a blank, and "503".
    EXPECT_EQ(ShortReason(captcha.error()).Str(), ShortReason(ErrorCode::HttpStatus).Str() + " " +
                                                      std::to_string(c.status));
    // Failing at once means no notice, a single request and a jar still empty.
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(RequestsTo(*standin, "GET", "/downcode.php").size(), 1u);
    EXPECT_EQ(session.CookieJar().Str(), "");
  }
}

TEST_F(StandinServiceTest, AServiceStillBusyAfterTwoWaitsFailsWithItsStatus) {
  // Three busy answers with no wait each: two waits are told, and the third request's busy answer
  // ends the refresh with its status.
  AnswerBusy(3, 503, "0");
  std::vector<BusyWait> notices;
  const auto captcha = session.RefreshCaptcha(Noting(notices));
  ASSERT_FALSE(captcha.has_value());
  EXPECT_EQ(captcha.error().code, ErrorCode::HttpStatus);
  EXPECT_EQ(captcha.error().partial.status, 503);
  // The try number counts up across the waits, 1 then 2.
  EXPECT_EQ(notices, (std::vector<BusyWait>{{503, 0s, 1}, {503, 0s, 2}}));
  EXPECT_EQ(RequestsTo(*standin, "GET", "/downcode.php").size(), 3u);
}

// The verification may have done its work: a busy answer to it is told,
// and the code and its captcha stay for another try.
TEST_F(StandinServiceTest, ABusyVerificationIsNotSentAgain) {
  ASSERT_TRUE(session.RefreshCaptcha().has_value());
  const std::string code = CodeShown();
  // Set after the refresh, so the one busy answer goes to the verification POST.
  AnswerBusy(1, 503, "1");
  std::vector<BusyWait> notices;

  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code), Noting(notices));

  // A busy verification is reported as Unreachable, not as a rejected code.
  EXPECT_EQ(outcome.kind, ResolutionKind::Unreachable);
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.error->code, ErrorCode::HttpStatus);
  EXPECT_EQ(outcome.error->partial.status, 503);
  EXPECT_TRUE(notices.empty());
  // A single POST and no notice: the verification is not sent again after the busy answer.
  EXPECT_EQ(RequestsTo(*standin, "POST", "/downcode.php").size(), 1u);
  EXPECT_TRUE(RequestsTo(*standin, "GET", "/dd.php").empty());
  EXPECT_EQ(session.ResolveDownloadAddress(kDownloadId, Text(code)).kind, ResolutionKind::Address);
}

// The wait is a timed wait a cancel ends: were it not, the second request
// after it would bring the captcha.
TEST_F(StandinServiceTest, ACancelEndsTheWaitForABusyService) {
  // Thirty seconds is still a usable wait, and long enough that the test would hang without the
  // cancel.
  AnswerBusy(1, 503, "30");
  net::CancelToken cancel;
  std::promise<BusyWait> told;
  // The refresh runs on its own thread. The busy callback fires on that thread, and the promise
  // lets this thread wait until the wait has begun.
  auto refresh = std::async(std::launch::async, [&] {
    return session.RefreshCaptcha({.cancel = &cancel, .busy = [&](const BusyWait& wait) { told.set_value(wait); }});
  });
  // Blocks until the notice arrives, so the cancel below lands inside the wait and not before the
  // first request.
  EXPECT_EQ(told.get_future().get(), (BusyWait{503, 30s, 1}));
  cancel.Cancel();
  const auto captcha = refresh.get();
  ASSERT_FALSE(captcha.has_value());
  EXPECT_EQ(captcha.error().code, ErrorCode::Cancelled);
  // Only the busy request was sent; the retry never went out.
  EXPECT_EQ(RequestsTo(*standin, "GET", "/downcode.php").size(), 1u);
}

TEST_F(StandinServiceTest, ARedirectLoopOnTheDownloadPageFailsAsTooManyRedirects) {
  StandinBehaviour behaviour;
  behaviour.pageRedirectLoop = true;
  standin->SetBehaviour(behaviour);
  ASSERT_TRUE(session.RefreshCaptcha().has_value());
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(CodeShown()));
  EXPECT_EQ(outcome.kind, ResolutionKind::PageFailed);
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.error->code, ErrorCode::TooManyRedirects);
  EXPECT_EQ(outcome.detail.Str(), "");
  // Eleven page requests are recorded: the first and ten redirects followed before the client
  // gives up.
  EXPECT_EQ(RequestsTo(*standin, "GET", "/dd.php").size(), 11u);
}

// The service moved its verification and its page to the www host: the
// session's cookies go along, so the right code is accepted and the page
// holds the address.
TEST_F(StandinServiceTest, CookiesFollowTheServiceToItsOtherHost) {
  StandinBehaviour behaviour;
  behaviour.movedToHost = WwwHost();
  standin->SetBehaviour(behaviour);
  ASSERT_TRUE(session.RefreshCaptcha().has_value());
  // Taken before the resolution, because the verification adds the kv_pass cookie to the jar.
  const std::string jar = session.CookieJar().Str();

  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(CodeShown()));

  EXPECT_EQ(outcome.kind, ResolutionKind::Address);
  EXPECT_EQ(outcome.detail.Str(), standin->DirectAddress(WwwHost(), kDownloadId));
  const auto verifications = RequestsTo(*standin, "POST", "/downcode.php");
  ASSERT_EQ(verifications.size(), 2u);
  // The first POST goes to the bare host and is moved; the second arrives at the www host with the
  // jar as the refresh left it.
  EXPECT_EQ(verifications[0].Header("Host"), Host());
  EXPECT_EQ(verifications[1].Header("Host"), WwwHost());
  EXPECT_EQ(verifications[1].Header("Cookie"), jar);
  const auto pages = RequestsTo(*standin, "GET", "/dd.php");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].Header("Host"), WwwHost());
  // The verification's cookie comes first in the line, ahead of the session cookie.
  EXPECT_EQ(pages[1].Header("Cookie"), "kv_pass=1; " + jar);
}

// Whatever is typed into the ID box is one field of the form, and a code
// one more; a hex ID and a letter code go as they are.
TEST_F(StandinServiceTest, AnIdIsOneFormFieldWhateverItHolds) {
  // One refresh serves every case; the code AB12 may be wrong, but only the POST bodies are
  // checked.
  ASSERT_TRUE(session.RefreshCaptcha().has_value());
  // Each ID holds characters a form body gives meaning to (blank, &, =, %, +), high bytes, or an
  // embedded "&code=". Each must come back whole as the id field.
  const std::string ids[] = {"ab c&x=1", "a=b", "100%", "a+b", "\xce\xc4\xbc\xfe", "x&code=ABCD", kDownloadId};
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    standin->ClearRequests();
    session.ResolveDownloadAddress(Text(id), "AB12");
    const auto verifications = RequestsTo(*standin, "POST", "/downcode.php");
    ASSERT_EQ(verifications.size(), 1u);
    // The body decoded into its fields; anything leaking out of the ID would show up as another
    // key or another value.
    const std::map<std::string, std::string> fields = verifications[0].FormFields();
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"action", "yz"}, {"id", id}, {"code", "AB12"}}));
  }
  // Requests were cleared for each ID, so this is the last one's POST. The hex ID and the letter
  // code appear in the body exactly as typed.
  EXPECT_EQ(RequestsTo(*standin, "POST", "/downcode.php")[0].body,
            std::string("action=yz&id=") + kDownloadId + "&code=AB12");
}

// A service split over raw servers, to script what a real one may do: the
// www host gives the captcha with a session cookie and one marked Secure;
// the bare host's answers are the case's.
class ScriptedServiceTest : public ::testing::Test {
 protected:
  using Script = std::function<void(const RecordedRequest&, RawConnection&)>;

  // Writes the status line, the extra header lines (each ending in CRLF), a Content-Length
  // matching the body, the blank line and the body. The connection is left open unless the caller
  // closes it.
  static void Answer(RawConnection& connection, const std::string& status, const std::string& lines,
                     const std::string& body) {
    connection.Send("HTTP/1.1 " + status + "\r\n" + lines + "Content-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body);
  }

  // The service_ server thread reads the script, so it is swapped under the mutex.
  void SetScript(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }

  // The bare host is service_ by address, the www host is www_ as localhost. Trusting the https
  // server's certificate lets a move to secure_ complete.
  ServiceSession MakeSession() {
    net::ClientSettings settings = ProgramClientSettings();
    settings.trustedCertificates = secure_.CertificateFile();
    return ServiceSession{Text("127.0.0.1:" + std::to_string(service_.Port())),
                          Text("localhost:" + std::to_string(www_.Port())), net::MakeHttpClient, settings};
  }

  // Returns a copy taken under the lock, because the https handlers append from their own thread.
  std::vector<std::string> SecureCookies() {
    std::lock_guard lock(mutex_);
    return secureCookies_;
  }

  // Guards script_ and secureCookies_. Declared before the servers, these members are built before
  // and destroyed after the handlers that use them.
  std::mutex mutex_;
  Script script_;
  std::vector<std::string> secureCookies_;
  // A captcha GET gets the session cookie and one marked Secure. Any other request, such as a POST
  // moved here, gets "1".
  RawHttpServer www_{[this](const RecordedRequest& request, RawConnection& connection) {
    if (request.RequestLine().starts_with("GET /downcode.php")) {
      Answer(connection, "200 OK", "Set-Cookie: PHPSESSID=abc; path=/\r\nSet-Cookie: tls=t; Secure; path=/\r\n",
             "GIF89a");
    } else {
      Answer(connection, "200 OK", "", "1");
    }
  }};
  RawHttpServer service_{[this](const RecordedRequest& request, RawConnection& connection) {
    // The script is copied under the lock and run outside it, so a script that blocks does not
    // hold the mutex.
    Script script;
    {
      std::lock_guard lock(mutex_);
      script = script_;
    }
    script(request, connection);
  }};
  // Another port on the same address; it answers everything with a page holding an address, and
  // also takes the download HEAD.
  RawHttpServer other_{[](const RecordedRequest&, RawConnection& connection) {
    Answer(connection, "200 OK", "", "<a id=\"downs\" href=\"http://other/\">");
  }};
  // An https server. Its /dd.php records the Cookie line and gives an https address; its /down
  // records it and sends the client back down to plain http on service_.
  TestHttpsServer secure_{[this](httplib::Server& http) {
    http.Get("/dd.php", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        secureCookies_.push_back(request.get_header_value("Cookie"));
      }
      response.set_content("<a id=\"downs\" href=\"https://secure/\">", "text/html");
    });
    http.Get("/down", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        secureCookies_.push_back(request.get_header_value("Cookie"));
      }
      response.set_redirect("http://127.0.0.1:" + std::to_string(service_.Port()) + "/plain-page");
    });
  }};
};

TEST_F(ScriptedServiceTest, CookiesGoUpToHttpsOnTheSameHostButNeverToAnotherPortOrDownToHttp) {
  const std::string secureBase = "https://127.0.0.1:" + std::to_string(secure_.Port());
  const std::string otherBase = "http://127.0.0.1:" + std::to_string(other_.Port());
  struct Case {
    const char* name;
    std::string pageLocation;  // where the bare host sends the page
    std::string address;
    std::vector<std::string> secureCookies;  // seen by the https server
    std::size_t otherRequests;
  };
  // For each case the cookies the https server saw, and how many requests the other port got.
  const Case cases[] = {
      {"up to https on the same host", secureBase + "/dd.php", "https://secure/", {"kv=1; PHPSESSID=abc; tls=t"}, 0},
      {"to another port", otherBase + "/dd.php", "http://other/", {}, 1},
      {"up to https, then down to http", secureBase + "/down", "http://plain/", {"kv=1; PHPSESSID=abc; tls=t"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The servers are shared by all cases and record everything, so only requests after these
    // marks count.
    const std::size_t otherBefore = other_.Requests().size();
    const std::size_t serviceBefore = service_.Requests().size();
    {
      std::lock_guard lock(mutex_);
      secureCookies_.clear();
    }
    // Captures `c` by reference, which holds because the session and the script are used only
    // within this iteration.
    SetScript([&c](const RecordedRequest& request, RawConnection& connection) {
      const std::string line = request.RequestLine();
      if (line.starts_with("POST")) {
        // The answer "1" accepts the code and sets kv for the page request that follows.
        Answer(connection, "200 OK", "Set-Cookie: kv=1; path=/\r\n", "1");
      } else if (line.starts_with("GET /plain-page")) {
        Answer(connection, "200 OK", "", "<a id=\"downs\" href=\"http://plain/\">");
      } else {
        // Any other request, the page GET, is redirected to the case's location.
        Answer(connection, "302 Found", "Location: " + c.pageLocation + "\r\n", "");
      }
    });
    ServiceSession session = MakeSession();
    ASSERT_TRUE(session.RefreshCaptcha().has_value());
    // Both www cookies are kept in the jar, the Secure one included, in the order they were set.
    EXPECT_EQ(session.CookieJar().Str(), "PHPSESSID=abc; tls=t");

    const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, "ABCD");

    EXPECT_EQ(outcome.kind, ResolutionKind::Address) << (outcome.error ? outcome.error->detail : "");
    EXPECT_EQ(outcome.detail.Str(), c.address);
    // The https requests carry kv, then the session cookie, then the Secure one.
    EXPECT_EQ(SecureCookies(), c.secureCookies);
    const auto requests = service_.Requests();
    // Over http the cookie marked Secure stays behind.
    const std::map<std::string, std::string> plainCookies = {
        {"POST", "PHPSESSID=abc"}, {"GET /dd.php", "kv=1; PHPSESSID=abc"}, {"GET /plain-page", ""}};
    for (std::size_t i = serviceBefore; i < requests.size(); ++i) {
      const RecordedRequest& request = requests[i];
      SCOPED_TRACE(request.RequestLine());
      // The prefixes do not overlap, so at most one expectation applies to each request.
      for (const auto& [start, cookie] : plainCookies) {
        if (request.RequestLine().starts_with(start)) {
          EXPECT_EQ(CookieOf(request), cookie);
        }
      }
    }
    const auto others = other_.Requests();
    // ASSERT stops the case before indexing if the count is off.
    ASSERT_EQ(others.size() - otherBefore, c.otherRequests);
    // Whatever reached the other port carried no cookie.
    for (std::size_t i = otherBefore; i < others.size(); ++i) EXPECT_EQ(CookieOf(others[i]), "");
  }
}

// A verification the bare host moved (307) to the www host keeps its body
// and the session's cookie there.
TEST_F(ScriptedServiceTest, AVerificationMovedToTheWwwHostCarriesTheSessionsCookie) {
  // The www host exactly as MakeSession names it, so the jar's cookies for it apply after the
  // move.
  const std::string wwwBase = "http://localhost:" + std::to_string(www_.Port());
  SetScript([&](const RecordedRequest& request, RawConnection& connection) {
    if (request.RequestLine().starts_with("POST")) {
      // A 307 keeps the method and the body, so the POST is repeated at the www host.
      Answer(connection, "307 Temporary Redirect", "Location: " + wwwBase + "/downcode.php\r\n", "");
    } else {
      Answer(connection, "200 OK", "", "<a id=\"downs\" href=\"http://x/\">");
    }
  });
  ServiceSession session = MakeSession();
  ASSERT_TRUE(session.RefreshCaptcha().has_value());
  EXPECT_EQ(session.ResolveDownloadAddress(kDownloadId, "ABCD").kind, ResolutionKind::Address);
  const auto atWww = www_.Requests();
  // The captcha GET, then the moved POST.
  ASSERT_EQ(atWww.size(), 2u);
  EXPECT_TRUE(atWww[1].RequestLine().starts_with("POST /downcode.php"));
  EXPECT_EQ(atWww[1].body, std::string("action=yz&id=") + kDownloadId + "&code=ABCD");
  // Only the session cookie goes along: the move is over http, so the Secure one stays behind.
  EXPECT_EQ(CookieOf(atWww[1]), "PHPSESSID=abc");
}

// An answer whose status is no success is never taken for a captcha, nor
// searched for an address, whatever its body holds.
TEST_F(ScriptedServiceTest, AnAnswerThatIsNoSuccessIsNeitherACaptchaNorAPage) {
  // A body that a 200 answer would turn into an address.
  const std::string anchor = "<a id=\"downs\" href=\"http://chosen/\">";
  // The 302 has no Location header, so it counts as an answer that is no success rather than as a
  // redirect.
  for (const char* status : {"404 Not Found", "500 Internal Server Error", "302 Found"}) {
    SCOPED_TRACE(status);
    SetScript([&](const RecordedRequest& request, RawConnection& connection) {
      if (request.RequestLine().starts_with("POST")) {
        Answer(connection, "200 OK", "", "1");
      } else {
        Answer(connection, status, "", anchor);
      }
    });
    ServiceSession session = MakeSession();
    ASSERT_TRUE(session.RefreshCaptcha().has_value());
    const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, "ABCD");
    EXPECT_EQ(outcome.kind, ResolutionKind::PageFailed);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, ErrorCode::HttpStatus);
    // The detail quotes the whole status line after the HTTP version, as the loop gives it.
    EXPECT_EQ(outcome.error->detail, std::string("the service answered ") + status);
    // The body is kept in the error although it was not used.
    EXPECT_EQ(outcome.error->partial.body, anchor);
    EXPECT_EQ(outcome.detail.Str(), "");

    // The captcha from the bare host, as the www host.
    ServiceSession captchaFromService{Text("127.0.0.1:" + std::to_string(www_.Port())),
                                      Text("127.0.0.1:" + std::to_string(service_.Port())), net::MakeHttpClient};
    const auto captcha = captchaFromService.RefreshCaptcha();
    ASSERT_FALSE(captcha.has_value());
    EXPECT_EQ(captcha.error().code, ErrorCode::HttpStatus);
    // A captcha answer that is no success leaves the jar empty.
    EXPECT_EQ(captchaFromService.CookieJar().Str(), "");
  }
}

// A server that ends every connection it kept, either right after its
// answer or as the next request arrives on it: each resolution's page is
// asked for at most twice, its verification once.
TEST_F(ScriptedServiceTest, AServerThatClosesItsKeptConnectionsSeesThePageAtMostTwiceAndThePostOnce) {
  // The two modes are: close right after each answer, or close when a second request arrives on a
  // kept connection.
  for (const bool atNextRequest : {false, true}) {
    SCOPED_TRACE(atNextRequest ? "closed as the next request arrives" : "closed after the answer");
    SetScript([atNextRequest](const RecordedRequest& request, RawConnection& connection) {
      // The second request on a connection gets no answer, so the client must notice and send it
      // again on a new connection.
      if (atNextRequest && request.onConnection > 1) {
        connection.Close();
        return;
      }
      Answer(connection, "200 OK", "",
             request.RequestLine().starts_with("POST") ? "1" : "<a id=\"downs\" href=\"http://x/\">");
      if (!atNextRequest) connection.Close();
    });
    ServiceSession session = MakeSession();
    const std::size_t before = service_.Requests().size();
    // Three resolutions on one session, so later ones meet the connections the earlier ones left.
    for (int resolution = 1; resolution <= 3; ++resolution) {
      SCOPED_TRACE(resolution);
      const std::size_t start = service_.Requests().size();
      ASSERT_TRUE(session.RefreshCaptcha().has_value());
      EXPECT_EQ(session.ResolveDownloadAddress(kDownloadId, "ABCD").kind, ResolutionKind::Address);
      std::size_t posts = 0;
      std::size_t pages = 0;
      const auto requests = service_.Requests();
      for (std::size_t i = start; i < requests.size(); ++i) {
        posts += requests[i].RequestLine().starts_with("POST");
        pages += requests[i].RequestLine().starts_with("GET /dd.php");
      }
      // The verification is never sent again: exactly one POST per resolution.
      EXPECT_EQ(posts, 1u);
      // The page may be asked for twice when its first try met a closed connection, but no more.
      EXPECT_GE(pages, 1u);
      EXPECT_LE(pages, 2u);
    }
    // Guards against the loop passing without the scripted server having seen anything.
    EXPECT_GT(service_.Requests().size(), before);
  }
}

// What the service's requests send as their agent, a download sends too
// unless it names another.
TEST_F(ScriptedServiceTest, ADownloadClientSendsTheAgentOfTheServiceRequests) {
  ServiceSession session = MakeSession();
  ASSERT_TRUE(session.RefreshCaptcha().has_value());
  // The download client is made after a refresh has set the agent used for the service.
  auto client = session.MakeDownloadClient();
  ASSERT_TRUE(client.has_value());
  net::Request request;
  request.method = net::Method::Head;
  // A HEAD to the other port, which answers any request with 200.
  request.url = *net::ReadUrl("http://127.0.0.1:" + std::to_string(other_.Port()) + "/file.bin");
  ASSERT_TRUE((*client)->Send(request).has_value());

  const std::string agent = std::string("User-Agent: ") + DefaultUserAgent;
  const auto captchas = www_.Requests();
  ASSERT_FALSE(captchas.empty());
  // CRLF on both sides makes this match a whole header line, not the start of a longer agent.
  EXPECT_NE(captchas.back().head.find("\r\n" + agent + "\r\n"), std::string::npos) << captchas.back().head;
  const auto downloads = other_.Requests();
  ASSERT_FALSE(downloads.empty());
  EXPECT_NE(downloads.back().head.find("\r\n" + agent + "\r\n"), std::string::npos) << downloads.back().head;
}

}  // namespace
