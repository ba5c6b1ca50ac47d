// The service session against a stand-in of the service in this process,
// and against services that cannot be reached. No window is involved.

#include "workflow/download_id.h"
#include "workflow/service_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_socket.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/refusing_port.h"
#include "tools/standin/standin_server.h"
#include "workflow/job_queue.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;
using namespace kavoro;
using net::ErrorCode;

constexpr char kDownloadId[] = "aeea4f9608859d09";

std::string SessionIn(const Text& jar) { return SessionInCookies(jar.View()); }

// The captcha's bytes; none when the request failed.
Bytes Captcha(const std::expected<Bytes, net::Error>& result) { return result ? *result : Bytes(); }

// Short limits, for services that do not answer.
net::ClientSettings ShortLimits() {
  // A one-second connect limit and a 300 ms idle limit, so a silent server fails fast.
  net::ClientSettings settings = ProgramClientSettings();
  settings.limits.connect = 1000ms;
  settings.limits.idle = 300ms;
  return settings;
}

// Accepts connections on a loopback port and resets each one (RST) once the
// request has arrived.
class ResettingPort {
 public:
  // BindLoopbackSocket fills port_, with a backlog of 8. Failing to listen throws, so no port is
  // handed out that nobody answers.
  ResettingPort() {
    listener_ = BindLoopbackSocket(port_, 8);
    if (listener_ < 0) throw std::runtime_error("cannot listen on loopback");
    // Polling the listener for 50 ms at a time lets the loop see stopping_ soon after the
    // destructor sets it.
    thread_ = std::thread([this] {
      while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 50) != 1) continue;
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        char buffer[4096];
        pollfd readable{connection, POLLIN, 0};
        // Waits up to a second for the request and reads it once; the result is not needed.
        if (poll(&readable, 1, 1000) == 1) (void)recv(connection, buffer, sizeof buffer, 0);
        // Lingering on with a zero timeout makes close send a reset instead of an orderly end.
        const linger reset{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(connection);
      }
    });
  }
  // The thread is joined before the listener is closed, so it never polls a closed descriptor.
  ~ResettingPort() {
    stopping_ = true;
    thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

class ServiceSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin = std::make_unique<Standin>(); }
  static void TearDownTestSuite() { standin.reset(); }

  void SetUp() override {
    standin->SetBehaviour({});
    standin->ClearRequests();
  }

  std::string Port() const { return std::to_string(standin->Port()); }

  std::vector<StandinRequest> RequestsTo(const std::string& method, const std::string& pathStart) const {
    std::vector<StandinRequest> found;
    for (const StandinRequest& request : standin->Requests()) {
      if (request.method == method && request.target.starts_with(pathStart)) found.push_back(request);
    }
    return found;
  }

  // Refreshes and gives the code the captcha shows, as a user reads it.
  std::string RefreshAndReadTheCode() {
    session.RefreshCaptcha();
    return standin->CurrentCode(SessionIn(session.CookieJar()));
  }

  static std::unique_ptr<Standin> standin;
  ServiceSession session{Text("127.0.0.1:" + Port()), Text("localhost:" + Port()), net::MakeHttpClient};
};

std::unique_ptr<Standin> ServiceSessionTest::standin;

TEST_F(ServiceSessionTest, TheRightCodeGivesTheDirectAddressFetchedWithTheVerificationsCookies) {
  const std::string code = RefreshAndReadTheCode();

  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));

  EXPECT_EQ(outcome.kind, ResolutionKind::Address);
  EXPECT_EQ(outcome.detail.Str(), standin->DirectAddress("127.0.0.1:" + Port(), kDownloadId));
  const auto pages = RequestsTo("GET", "/dd.php");
  ASSERT_EQ(pages.size(), 1u);
  // The page is asked for with the ID as file_key and p=0.
  EXPECT_EQ(pages[0].target, std::string("/dd.php?file_key=") + kDownloadId + "&p=0");
  // The verification's kv_pass comes first, then the session cookie.
  const std::string jar = "kv_pass=1; PHPSESSID=" + SessionIn(session.CookieJar());
  EXPECT_EQ(pages[0].Header("Cookie"), jar);
  // After the resolution the jar holds both cookies, in the same order.
  EXPECT_EQ(session.CookieJar().Str(), jar);
}

TEST_F(ServiceSessionTest, TheResolvedFileGetsTheJarAndNoOtherSiteDoes) {
  const std::string code = RefreshAndReadTheCode();
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));
  ASSERT_EQ(outcome.kind, ResolutionKind::Address);
  const std::string jar = session.CookieJar().Str();
  ASSERT_FALSE(jar.empty());

  // Joins the cookies given for a download into one Cookie line, so it can be compared with the
  // jar's text.
  const auto line = [](const std::vector<net::Cookie>& cookies) { return net::CookieLine(cookies, true); };
  EXPECT_EQ(line(session.CookiesForDownload(outcome.detail.Str())), jar);
  // The host is matched without regard to case.
  EXPECT_EQ(line(session.CookiesForDownload("http://LOCALHOST:" + Port() + "/f.bin")), jar);
  // Cookies are bound to the host, not to the scheme.
  EXPECT_EQ(line(session.CookiesForDownload("https://127.0.0.1:" + Port() + "/f.bin")), jar);
  // No cookie goes to another address, another port, a host whose name only begins with the
  // service's address, or text that is no URL.
  for (const std::string& elsewhere :
       {"http://127.0.0.2:" + Port() + "/f.bin", std::string("http://127.0.0.1:1/f.bin"),
        "http://127.0.0.1:" + Port() + ".evil.example/f.bin", std::string("not a url")}) {
    EXPECT_TRUE(session.CookiesForDownload(elsewhere).empty()) << elsewhere;
  }
}

TEST_F(ServiceSessionTest, BlanksAroundTheInputsAreStrippedAndTheRestGoesFormEncoded) {
  const std::string code = RefreshAndReadTheCode();
  struct Case {
    const char* name;
    std::string typedId;
    std::string typedCode;
    std::string body;
  };
  // Blanks, full-width ones included, are stripped from both ends. Inside, a blank becomes "+",
  // "&" becomes %26 and "=" becomes %3D. A page address on the service's host is reduced to its
  // key; one on another host is sent whole, with ":" as %3A and "/" as %2F.
  const Case cases[] = {
      {"blanks and full-width blanks around", std::string("  \xA1\xA1") + kDownloadId + " ",
       " " + code + "\xA1\xA1 ", std::string("action=yz&id=") + kDownloadId + "&code=" + code},
      {"ampersand and inner blank", kDownloadId, "a b&c=d",
       std::string("action=yz&id=") + kDownloadId + "&code=a+b%26c%3Dd"},
      {"a page address on the bare host", std::string(" http://127.0.0.1:") + Port() + "/file/" + kDownloadId + ".html",
       "x", std::string("action=yz&id=") + kDownloadId + "&code=x"},
      {"a page address on another host", std::string("http://elsewhere/file/") + kDownloadId + ".html", "x",
       std::string("action=yz&id=http%3A%2F%2Felsewhere%2Ffile%2F") + kDownloadId + ".html&code=x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standin->ClearRequests();
    // The outcome is not checked; only what the POST carried matters here.
    session.ResolveDownloadAddress(Text(c.typedId), Text(c.typedCode));
    const auto verifications = RequestsTo("POST", "/downcode.php");
    ASSERT_EQ(verifications.size(), 1u);
    EXPECT_EQ(verifications[0].body, c.body);
    EXPECT_EQ(verifications[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  }
}

TEST_F(ServiceSessionTest, MissingInputsAreToldAndNothingIsSent) {
  struct Case {
    const char* name;
    const char* downloadId;
    const char* code;
    ResolutionKind kind;
  };
  // The ID is checked first: with both missing the kind is NoDownloadId. Input of blanks only
  // counts as missing.
  const Case cases[] = {
      {"no ID", "", "ABCD", ResolutionKind::NoDownloadId},
      {"ID of blanks only", " \xA1\xA1 ", "ABCD", ResolutionKind::NoDownloadId},
      {"neither", "", "", ResolutionKind::NoDownloadId},
      {"no code", kDownloadId, "", ResolutionKind::NoCaptchaCode},
      {"code of blanks only", kDownloadId, "   ", ResolutionKind::NoCaptchaCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(session.ResolveDownloadAddress(c.downloadId, c.code).kind, c.kind);
    // The free function must agree with the session on every case.
    const auto missing = MissingInput(c.downloadId, c.code);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->kind, c.kind);
  }
  EXPECT_FALSE(MissingInput(kDownloadId, "ABCD").has_value());
  EXPECT_TRUE(standin->Requests().empty());
}

TEST_F(ServiceSessionTest, AnyAnswerButExactlyOneIsARejectionAndNoPageIsFetched) {
  const std::optional<std::string> answers[] = {std::nullopt, "1\r\n", " 1", "11", "", "0"};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer ? testing::PrintToString(*answer) : "a wrong code");
    StandinBehaviour behaviour;
    behaviour.verificationAnswer = answer;
    standin->SetBehaviour(behaviour);
    RefreshAndReadTheCode();
    // Cleared after the refresh, so only the resolution's requests are counted.
    standin->ClearRequests();
    const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, "WRONG");
    EXPECT_EQ(outcome.kind, ResolutionKind::CodeRejected);
    EXPECT_TRUE(RequestsTo("GET", "/dd.php").empty());
  }
}

TEST_F(ServiceSessionTest, APageWithoutTheAnchorComesBackWhole) {
  // Text without the anchor, an anchor with an empty href, and an empty body all count as a page
  // without address.
  const std::string pages[] = {"<html>文件不存在</html>", "<a id=\"downs\" href=\"\">x</a>", ""};
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    StandinBehaviour behaviour;
    behaviour.downloadPage = page;
    standin->SetBehaviour(behaviour);
    const std::string code = RefreshAndReadTheCode();
    const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));
    EXPECT_EQ(outcome.kind, ResolutionKind::PageWithoutAddress);
    // The page comes back whole in the detail, the empty one as empty.
    EXPECT_EQ(outcome.detail.Str(), page);
  }
}

// The stand-in's page for a file that is gone, as the terminal program's
// test asks it for: the accepted code's page lacks the anchor, a wrong code
// is still told as one.
TEST_F(ServiceSessionTest, TheStandinsPageWithoutAddressFollowsAnAcceptedCodeOnly) {
  StandinBehaviour behaviour;
  behaviour.pageWithoutAddress = true;
  standin->SetBehaviour(behaviour);
  RefreshAndReadTheCode();
  EXPECT_EQ(session.ResolveDownloadAddress(kDownloadId, "WRONG").kind, ResolutionKind::CodeRejected);
  const std::string code = RefreshAndReadTheCode();
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));
  EXPECT_EQ(outcome.kind, ResolutionKind::PageWithoutAddress);
  // The page that follows the accepted code has no anchor in it.
  EXPECT_EQ(outcome.detail.Str().find("downs"), std::string::npos) << outcome.detail.Str();
}

TEST_F(ServiceSessionTest, AnswersBeyondTheProgramsCeilingAreRefusedWithTheReason) {
  // One byte past the ceiling is enough to be refused.
  const std::string huge(kProgramAnswerCeiling + 1, 'x');
  StandinBehaviour behaviour;
  behaviour.downloadPage = huge;
  standin->SetBehaviour(behaviour);
  const std::string code = RefreshAndReadTheCode();
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));
  EXPECT_EQ(outcome.kind, ResolutionKind::PageFailed);
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.error->code, ErrorCode::TooLarge);
  EXPECT_EQ(outcome.error->detail, "answer larger than " + std::to_string(kProgramAnswerCeiling) + " bytes");

  // Resetting the behaviour makes the page normal again, so only the captcha is oversized.
  behaviour = {};
  behaviour.captchaPicture = huge;
  standin->SetBehaviour(behaviour);
  const auto captcha = session.RefreshCaptcha();
  ASSERT_FALSE(captcha.has_value());
  EXPECT_EQ(captcha.error().code, ErrorCode::TooLarge);
}

TEST_F(ServiceSessionTest, TheFirstOfTwoAnchorsWins) {
  StandinBehaviour behaviour;
  // Two anchors with the same id; the address is taken from the first.
  behaviour.downloadPage = "<a id=\"downs\" href=\"http://one/\">1</a><a id=\"downs\" href=\"http://two/\">2</a>";
  standin->SetBehaviour(behaviour);
  const std::string code = RefreshAndReadTheCode();
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));
  EXPECT_EQ(outcome.kind, ResolutionKind::Address);
  EXPECT_EQ(outcome.detail.Str(), "http://one/");
}

TEST_F(ServiceSessionTest, TheCaptchaComesFromTheWwwHostWithoutACookieAndRenewsTheJar) {
  // Leaves an earlier session in the jar, so the test can show the next refresh does not send it.
  RefreshAndReadTheCode();
  const std::string earlier = SessionIn(session.CookieJar());
  standin->ClearRequests();

  const Bytes picture = Captcha(session.RefreshCaptcha());

  const auto captchas = RequestsTo("GET", "/downcode.php");
  ASSERT_EQ(captchas.size(), 1u);
  // No Cookie header at all, although the jar held a session.
  EXPECT_EQ(captchas[0].Header("Cookie"), std::nullopt);
  EXPECT_EQ(captchas[0].Header("Host"), "localhost:" + Port());
  const std::string now = SessionIn(session.CookieJar());
  EXPECT_NE(now, earlier);
  // The earlier session is gone; the jar holds only the new one.
  EXPECT_EQ(session.CookieJar().Str(), "PHPSESSID=" + now);
  EXPECT_EQ(std::string(picture.begin(), picture.end()), standin->CaptchaOf(now));
}

TEST_F(ServiceSessionTest, AnAnswerWithoutCookiesLeavesTheJarEmptyAndTheVerificationCookieless) {
  RefreshAndReadTheCode();
  StandinBehaviour behaviour;
  // The captcha answer sets no cookie at all.
  behaviour.captchaSetsCookie = false;
  standin->SetBehaviour(behaviour);
  EXPECT_FALSE(Captcha(session.RefreshCaptcha()).empty());
  // The earlier session is dropped as well, not kept for lack of a new one.
  EXPECT_EQ(TextLength(session.CookieJar()), 0);

  standin->ClearRequests();
  EXPECT_EQ(session.ResolveDownloadAddress(kDownloadId, "ABCD").kind, ResolutionKind::CodeRejected);
  const auto verifications = RequestsTo("POST", "/downcode.php");
  ASSERT_EQ(verifications.size(), 1u);
  // An empty jar sends no Cookie header, not an empty one.
  EXPECT_EQ(verifications[0].Header("Cookie"), std::nullopt);
}

TEST(UnreachableServiceTest, AVerificationWithoutAnswerIsToldWithItsReason) {
  RefusingPort refusing;
  ResettingPort resetting;
  // Stall holds the connection until the 300 ms idle limit of ShortLimits ends the request.
  RawHttpServer silent([](const RecordedRequest&, RawConnection& connection) {
    connection.Stall();
    connection.Close();
  });
  // Closing without writing a byte is reported as Reset, like a reset from the ResettingPort.
  RawHttpServer emptyReply([](const RecordedRequest&, RawConnection& connection) { connection.Close(); });
  struct Case {
    const char* name;
    int port;
    ErrorCode code;
  };
  const Case cases[] = {
      {"refused", refusing.Port(), ErrorCode::Refused},
      {"silent", silent.Port(), ErrorCode::IdleTimeout},
      {"reset", resetting.Port(), ErrorCode::Reset},
      {"closed without a word", emptyReply.Port(), ErrorCode::Reset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string host = "127.0.0.1:" + std::to_string(c.port);
    // Both hosts point at the failing port, so the captcha and the verification fail alike.
    ServiceSession session{Text(host), Text(host), net::MakeHttpClient, ShortLimits()};
    const auto captcha = session.RefreshCaptcha();
    ASSERT_FALSE(captcha.has_value());
    EXPECT_EQ(captcha.error().code, c.code);
    // A refresh that failed leaves the jar empty.
    EXPECT_EQ(TextLength(session.CookieJar()), 0);
    const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, "ABCD");
    EXPECT_EQ(outcome.kind, ResolutionKind::Unreachable);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, c.code);
    EXPECT_NE(outcome.error->detail, "");
  }
}

// Once the code is accepted it is spent: a page that does not come is told
// as the page's failure, and asked for no more than the client's one resend
// of a GET whose kept connection turned out closed.
TEST(UnreachableServiceTest, ADownloadPageThatNeverComesIsTheAcceptedCodesFailure) {
  struct Case {
    const char* name;
    bool stall;  // or close at once
    ErrorCode code;
    std::size_t pageRequests;
  };
  const Case cases[] = {
      {"silent", true, ErrorCode::IdleTimeout, 1},
      {"each connection closed unanswered", false, ErrorCode::Reset, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every POST is accepted; every GET for the page stalls or is closed unanswered.
    RawHttpServer halfService([stall = c.stall](const RecordedRequest& request, RawConnection& connection) {
      if (request.RequestLine().starts_with("POST")) {
        // A one-byte "1" body: the code is accepted without any captcha having been fetched.
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
        return;
      }
      if (stall) connection.Stall();
      connection.Close();
    });
    const std::string host = "127.0.0.1:" + std::to_string(halfService.Port());
    ServiceSession session{Text(host), Text(host), net::MakeHttpClient, ShortLimits()};
    const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, "ABCD");
    EXPECT_EQ(outcome.kind, ResolutionKind::PageFailed);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, c.code);
    EXPECT_NE(outcome.error->detail, "");
    std::size_t pages = 0;
    for (const RecordedRequest& request : halfService.Requests()) pages += request.RequestLine().starts_with("GET");
    // A silent page is asked for once; a page closed unanswered is asked for twice.
    EXPECT_EQ(pages, c.pageRequests);
  }
}

TEST(DownloadIdFromInput, AFilePageAddressOnEitherHostGivesItsKey) {
  struct Case {
    std::string typed;
    std::string id;
  };
  const Case cases[] = {
      {"aeea4f9608859d09", "aeea4f9608859d09"},
      {" aeea4f9608859d09\xA1\xA1", "aeea4f9608859d09"},
      {"http://kavoro.com/file/aeea4f9608859d09.html", "aeea4f9608859d09"},
      {"  http://www.kavoro.com/file/AEEA4F9608859D09.html ", "AEEA4F9608859D09"},
      {"https://kavoro.com/file/aeea4f9608859d09.html", "aeea4f9608859d09"},
      {"http://other.com/file/aeea4f9608859d09.html", "http://other.com/file/aeea4f9608859d09.html"},
      {"http://kavoro.com.evil/file/aeea4f9608859d09.html", "http://kavoro.com.evil/file/aeea4f9608859d09.html"},
      {"http://kavoro.com/file/aeea4f9608859d0.html", "http://kavoro.com/file/aeea4f9608859d0.html"},
      {"http://kavoro.com/file/aeea4f9608859d09x.html", "http://kavoro.com/file/aeea4f9608859d09x.html"},
      {"http://kavoro.com/file/aeea4f960885zd09.html", "http://kavoro.com/file/aeea4f960885zd09.html"},
      {"http://kavoro.com/file/aeea4f9608859d09.htm", "http://kavoro.com/file/aeea4f9608859d09.htm"},
      {"http://kavoro.com/dir/aeea4f9608859d09.html", "http://kavoro.com/dir/aeea4f9608859d09.html"},
      {"http://kavoro.com/file/aeea4f9608859d09.html?x=1", "http://kavoro.com/file/aeea4f9608859d09.html?x=1"},
      {"kavoro.com/file/aeea4f9608859d09.html", "kavoro.com/file/aeea4f9608859d09.html"},
      {"http://", "http://"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(DownloadIdFromInput(Text(c.typed), "kavoro.com", "www.kavoro.com").Str(), c.id);
  }
  // With empty host names, an address with an empty host is still not reduced to its key.
  EXPECT_EQ(DownloadIdFromInput("http:///file/aeea4f9608859d09.html", "", "").Str(),
            "http:///file/aeea4f9608859d09.html");
}

TEST(JobQueue, RunsJobsOneAtATimeInTheOrderPosted) {
  std::vector<int> ran;
  std::atomic<int> running{0};
  // A plain bool, written only on the queue's thread and read only after the queue has been
  // destroyed.
  bool overlapped = false;
  {
    JobQueue jobs;
    for (int i = 0; i < 20; ++i) {
      jobs.Post([&, i] {
        if (++running > 1) overlapped = true;
        // The pause widens the window in which two jobs could overlap if the queue let them.
        std::this_thread::sleep_for(1ms);
        ran.push_back(i);
        --running;
      });
    }
    jobs.WaitUntilIdle();
    // Checked inside the scope, after WaitUntilIdle and before the queue is destroyed.
    EXPECT_EQ(ran.size(), 20u);
  }
  EXPECT_FALSE(overlapped);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

TEST(JobQueue, AWaitingReplaceableJobGivesWayToANewerOneButNoOtherJobDoes) {
  std::vector<std::string> ran;
  std::mutex gate;
  JobQueue jobs;
  {
    // Holding the gate blocks the first job, so every later one is still waiting when the rest are
    // posted.
    std::lock_guard closed(gate);
    jobs.Post([&] {
      std::lock_guard wait(gate);
      ran.push_back("first");
    });
    jobs.PostReplaceable([&] { ran.push_back("refresh 1"); });
    jobs.PostReplaceable([&] { ran.push_back("refresh 2"); });
    jobs.Post([&] { ran.push_back("resolution"); });
    jobs.PostReplaceable([&] { ran.push_back("refresh 3"); });
    // Releasing the gate before WaitUntilIdle lets the first job finish; waiting inside this scope
    // would never end.
    jobs.PostReplaceable([&] { ran.push_back("refresh 4"); });
  }
  jobs.WaitUntilIdle();
  // Refresh 2 replaces refresh 1 and refresh 4 replaces refresh 3. The resolution replaces
  // nothing, and refresh 2 is kept although newer replaceable jobs came after the resolution.
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "refresh 2", "resolution", "refresh 4"}));
}

TEST(JobQueue, EndingDropsWaitingJobsAndWaitsForTheOneUnderWay) {
  std::atomic<bool> firstDone{false};
  std::atomic<bool> secondRan{false};
  std::atomic<bool> started{false};
  {
    JobQueue jobs;
    jobs.Post([&] {
      started = true;
      std::this_thread::sleep_for(50ms);
      firstDone = true;
    });
    // Posted while the first job runs, so it is still waiting when the queue ends.
    jobs.Post([&] { secondRan = true; });
    while (!started) std::this_thread::yield();
  }
  EXPECT_TRUE(firstDone);
  EXPECT_FALSE(secondRan);
}

TEST_F(ServiceSessionTest, AResolutionQueuedBehindARefreshGoesWithThatRefreshsCookies) {
  StandinBehaviour behaviour;
  // The captcha answer is held back 300 ms, so the resolution is posted while the refresh is still
  // under way.
  behaviour.captchaDelayMilliseconds = 300;
  standin->SetBehaviour(behaviour);
  std::optional<ResolutionOutcome> outcome;
  {
    JobQueue jobs;
    jobs.PostReplaceable([&] { session.RefreshCaptcha(); });
    jobs.Post([&] { outcome = session.ResolveDownloadAddress(kDownloadId, "ABCD"); });
    jobs.WaitUntilIdle();
  }
  ASSERT_TRUE(outcome.has_value());
  // ABCD is not the code, so the outcome is a rejection; what is checked is the cookie the POST
  // carried.
  EXPECT_EQ(outcome->kind, ResolutionKind::CodeRejected);
  const auto verifications = RequestsTo("POST", "/downcode.php");
  ASSERT_EQ(verifications.size(), 1u);
  // Sent before the refresh's answer, it would carry no cookie at all.
  const auto cookie = verifications[0].Header("Cookie");
  ASSERT_TRUE(cookie.has_value());
  // The POST carried exactly the session cookie the refresh left in the jar.
  EXPECT_EQ(*cookie, "PHPSESSID=" + SessionIn(session.CookieJar()));
  EXPECT_NE(standin->CaptchaOf(SessionIn(session.CookieJar())), "");
}

TEST_F(ServiceSessionTest, RefreshesFromManyThreadsLeaveTheJarOfOneWholeAnswer) {
  StandinBehaviour behaviour;
  behaviour.captchaDelayMilliseconds = 10;
  standin->SetBehaviour(behaviour);
  std::vector<std::thread> threads;
  // Four refreshes at once on one session.
  for (int i = 0; i < 4; ++i) threads.emplace_back([this] { session.RefreshCaptcha(); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(RequestsTo("GET", "/downcode.php").size(), 4u);
  const std::string jar = session.CookieJar().Str();
  // The jar holds exactly one session cookie, not pieces of several answers.
  EXPECT_EQ(jar, "PHPSESSID=" + SessionIn(session.CookieJar()));
  EXPECT_NE(standin->CaptchaOf(SessionIn(session.CookieJar())), "");
}

// A service split over two servers, as over two hosts, that keep their
// connections open: the www one serves a captcha, the bare one accepts every
// code and gives a page with an address.
class PreconnectTest : public ::testing::Test {
 protected:
  // No Connection: close is sent, so the client may keep the connection open. The cookie line is
  // added only when one is given.
  static void KeepOpenAnswer(RawConnection& connection, const std::string& body, const std::string& cookie = "") {
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (!cookie.empty()) answer += "Set-Cookie: " + cookie + "\r\n";
    connection.Send(answer + "\r\n" + body);
  }

  // Every captcha request gets the same session cookie.
  RawHttpServer www{[](const RecordedRequest&, RawConnection& connection) {
    KeepOpenAnswer(connection, "GIF89a", "PHPSESSID=abc; path=/");
  }};
  // A POST is accepted with "1"; any GET gets a page with an address.
  RawHttpServer service{[](const RecordedRequest& request, RawConnection& connection) {
    KeepOpenAnswer(connection, request.RequestLine().starts_with("POST") ? "1"
                                                                         : "<a id=\"downs\" href=\"http://x/f\">");
  }};
  ServiceSession session{Text("127.0.0.1:" + std::to_string(service.Port())),
                         Text("127.0.0.1:" + std::to_string(www.Port())), net::MakeHttpClient};
};

TEST_F(PreconnectTest, AfterACaptchaTheResolutionGoesOverTheConnectionOpenedBeforeTheClick) {
  ASSERT_FALSE(Captcha(session.RefreshCaptcha()).empty());
  ASSERT_TRUE(session.PreconnectVerification().has_value());
  // Preconnecting only opens a connection; no request is sent on it.
  EXPECT_TRUE(service.Requests().empty());

  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, "ABCD");

  EXPECT_EQ(outcome.kind, ResolutionKind::Address);
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The preconnected socket is accepted as connection 1, whenever that was:
  // a verification that connected afresh would come on a second one.
  EXPECT_EQ(service.Connections(), 1u);
  EXPECT_EQ(requests[0].connection, 1u);
  EXPECT_EQ(requests[0].onConnection, 1u);
  EXPECT_TRUE(requests[0].RequestLine().starts_with("POST /downcode.php"));
  EXPECT_EQ(requests[1].connection, 1u);
  EXPECT_EQ(requests[1].onConnection, 2u);
}

TEST_F(PreconnectTest, AVerificationAfterTheOpenedConnectionWasClosedConnectsAfresh) {
  ASSERT_FALSE(Captcha(session.RefreshCaptcha()).empty());
  ASSERT_TRUE(session.PreconnectVerification().has_value());
  // What the keep time does to a connection the user left unused.
  session.CloseIdleConnections();

  // The first accepted connection was the closed preconnect, so both requests arrive on the second
  // one.
  EXPECT_EQ(session.ResolveDownloadAddress(kDownloadId, "ABCD").kind, ResolutionKind::Address);
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].connection, 2u);
  EXPECT_EQ(requests[1].connection, 2u);
}

TEST_F(PreconnectTest, AnUnreachableHostOpensNothingAndSaysWhy) {
  RefusingPort refusing;
  // The bare host refuses; the www host is port 1 and is never used.
  ServiceSession nowhere{Text("127.0.0.1:" + std::to_string(refusing.Port())), Text("127.0.0.1:1"),
                         net::MakeHttpClient};
  const auto opened = nowhere.PreconnectVerification();
  ASSERT_FALSE(opened.has_value());
  // Failing to open gives an error that says why.
  EXPECT_NE(opened.error().detail, "");
}

// The cookies of a captcha answer wherever they stand in its header block:
// the jar holds them and the verification carries them.
TEST(SessionCookiesTest, CookiesAfterTheFirst5000BytesOfAHeaderBlockAreKept) {
  // One header line of more than 6000 bytes, so a cookie after it starts beyond the first 5000
  // bytes of the block.
  const std::string pad = "X-Pad: " + std::string(6000, 'p') + "\r\n";
  struct Case {
    const char* name;
    std::string lines;
    std::string jar;
  };
  // In the last case the cookies stand on both sides of two pads; HttpOnly does not keep a cookie
  // out of the jar or off the verification.
  const Case cases[] = {
      {"before the padding", "Set-Cookie: PHPSESSID=early; path=/\r\n" + pad, "PHPSESSID=early"},
      {"after the padding", pad + "Set-Cookie: PHPSESSID=late; path=/\r\n", "PHPSESSID=late"},
      {"on both sides", "Set-Cookie: a=1; path=/\r\n" + pad + pad + "Set-Cookie: PHPSESSID=late; HttpOnly\r\n",
       "a=1; PHPSESSID=late"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer www(RawHttpServer::Answer("HTTP/1.1 200 OK\r\n" + c.lines + "Content-Length: 6\r\n\r\nGIF89a"));
    // The answer "0" rejects the code; only the headers of the POST are looked at.
    RawHttpServer service(RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n0"));
    ServiceSession session{Text("127.0.0.1:" + std::to_string(service.Port())),
                           Text("127.0.0.1:" + std::to_string(www.Port())), net::MakeHttpClient};
    ASSERT_EQ(Captcha(session.RefreshCaptcha()).size(), 6u);
    EXPECT_EQ(session.CookieJar().Str(), c.jar);
    EXPECT_EQ(session.ResolveDownloadAddress(kDownloadId, "ABCD").kind, ResolutionKind::CodeRejected);
    const auto verifications = service.Requests();
    ASSERT_EQ(verifications.size(), 1u);
    // The whole jar must appear as one Cookie line of the POST.
    EXPECT_NE(verifications[0].head.find("\r\nCookie: " + c.jar + "\r\n"), std::string::npos)
        << verifications[0].head;
  }
}

// A refresh that a stalled server holds keeps no lock a download's cookie
// read waits for; the refresh itself ends once it is cancelled.
TEST(SessionCookiesTest, ADownloadsCookieReadDoesNotWaitForAStalledRefresh) {
  RawHttpServer stalled([](const RecordedRequest&, RawConnection& connection) {
    connection.Stall();
    connection.Close();
  });
  const std::string host = "127.0.0.1:" + std::to_string(stalled.Port());
  // Default limits: only the cancel ends this refresh.
  ServiceSession session{Text(host), Text(host), net::MakeHttpClient};
  net::CancelToken cancel;
  std::atomic<bool> refreshed{false};
  auto refresh = std::async(std::launch::async, [&] {
    auto captcha = session.RefreshCaptcha({.cancel = &cancel, .busy = {}});
    refreshed = true;
    return captcha;
  });
  // Ensures the refresh's request has reached the server, so the refresh is truly under way before
  // the reads.
  ASSERT_TRUE(stalled.WaitForRequests(1));

  // The jar is still empty while the refresh is held, so the download gets no cookies, and the
  // read returns.
  EXPECT_TRUE(session.CookiesForDownload("http://" + host + "/file.bin").empty());
  EXPECT_EQ(session.CookieJar().Str(), "");
  // Proves the two reads came back while the refresh was still held.
  EXPECT_FALSE(refreshed) << "the refresh was over before the read came back";

  cancel.Cancel();
  const auto captcha = refresh.get();
  ASSERT_FALSE(captcha.has_value());
  // Cancelling the held refresh ends it with Cancelled.
  EXPECT_EQ(captcha.error().code, ErrorCode::Cancelled);
}

}  // namespace
