// MainWindow as the user meets it, bound to a session with a stand-in of the
// service on a free port, played through the window backend's test driver:
// no toolkit here, so that the same tests serve every backend.

#include "app/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "workflow/error_reasons.h"
#include "workflow/outcome_messages.h"
#include "app/help_text.h"
#include "app/start_program.h"
#include "http/network_module.h"
#include "inet/url.h"
#include "runtime/picture/picture.h"
#include "runtime/window/picture_box.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/scratch_folder.h"
#include "tools/standin/standin_server.h"
#include "window_driver.h"
#include "workflow/service_session.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

constexpr char kDownloadId[] = "aeea4f9608859d09";

// The controls by their form names.
constexpr char kSignature[] = "标签4";
// The window driver finds controls by the form's own names; each constant stands for one control
// in the driver calls below.
constexpr char kHelp[] = "标签3";
constexpr char kIdCaption[] = "标签2";
constexpr char kIdBox[] = "编辑框3";
constexpr char kAddressBox[] = "编辑框2";
constexpr char kRefresh[] = "标签1";
constexpr char kCodeBox[] = "编辑框1";
constexpr char kPicture[] = "图片框1";
constexpr char kResolve[] = "按钮1";
constexpr char kCopy[] = "按钮2";
constexpr char kOpen[] = "按钮3";
constexpr char kDownload[] = "按钮4";
constexpr char kProgress[] = "进度条1";
constexpr char kCancel[] = "按钮5";
constexpr char kStatus[] = "标签5";

class MainWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { standin = std::make_unique<Standin>(); }
  static void TearDownTestSuite() { standin.reset(); }

  void SetUp() override {
    // Delays, cuts and replaced pages set by an earlier test are dropped here.
    standin->SetBehaviour({});
    standin->ClearRequests();
    const std::string port = std::to_string(standin->Port());
    Open(Text("127.0.0.1:" + port), Text("localhost:" + port), net::MakeHttpClient);
  }
  void TearDown() override {
    // A download a test left running would make the closing ask.
    mainWindow_.reset();
    // The window goes before the session, because it was built over *session_ by reference.
    session_.reset();
  }

  // A window over a session of its own, loaded and active.
  void Open(Text host, Text wwwHost, ClientMaker makeClient, std::string folder = "") {
    // The old window is dropped before the session it refers to is replaced.
    mainWindow_.reset();
    session_ = std::make_unique<ServiceSession>(std::move(host), std::move(wwwHost), std::move(makeClient));
    // An empty folder argument means the test's scratch folder.
    mainWindow_ = std::make_unique<MainWindow>(program_, *session_, folder.empty() ? Folder() : folder);
    const auto loaded = mainWindow_->Load();
    // A failed Load prints its detail, so the failure says why.
    ASSERT_TRUE(loaded.has_value()) << loaded.error().detail;
    ASSERT_TRUE(window_->Activate());
  }

  // Waits until the session's work is done and its results have been shown,
  // including the work that those results start (a refresh after a
  // rejection).
  void Settle() {
    // Three rounds allow for work, the work its result starts, and one step more; work chained any
    // further would still be pending when Settle returns.
    for (int round = 0; round < 3; ++round) {
      mainWindow_->WaitForSessionWork();
      window_->HandlePendingEvents();
    }
  }

  // The next message box is answered with OK; its text lands in `messages_`.
  void AnswerNextMessageBox() {
    // The default MessageBoxAction answers the box with OK.
    window_->WhenMessageBoxShows([this](const ShownMessageBox& box) {
      messages_.push_back(box.text);
      return MessageBoxAction{};
    });
  }

  // Each matching request adds one, since the bool converts to 0 or 1.
  std::size_t RequestCount(const std::string& method, const std::string& pathStart) const {
    std::size_t count = 0;
    for (const StandinRequest& request : standin->Requests()) {
      count += request.method == method && request.target.starts_with(pathStart);
    }
    return count;
  }

  // Compared before and after an action, the session the jar names tells whether a refresh
  // replaced it.
  std::string CurrentSession() const { return SessionInCookies(session_->CookieJar().View()); }

  // A refresh by a press on the picture, then the code it shows typed as a
  // user would.
  void RefreshAndTypeTheCode(const std::string& downloadId) {
    window_->Press(kPicture);
    Settle();
    window_->Paste(kIdBox, downloadId);
    // The code is looked up by the jar's session, so it belongs to the picture now shown.
    window_->Paste(kCodeBox, standin->CurrentCode(CurrentSession()));
  }

  // The picture the box shows is the one the stand-in served to the session
  // whose cookies the jar holds.
  testing::AssertionResult ShowsTheCaptchaOfTheJar() {
    const std::string captcha = standin->CaptchaOf(CurrentSession());
    const auto expected = DecodePicture(reinterpret_cast<const std::uint8_t*>(captcha.data()), captcha.size());
    if (!expected) return testing::AssertionFailure() << "the jar's session has no captcha";
    const auto shown = window_->ShownFrame(kPicture);
    if (!shown) return testing::AssertionFailure() << "no picture shown";
    if (shown->pixels != expected->frames.at(0).pixels) {
      return testing::AssertionFailure() << "the picture shown belongs to another session";
    }
    return testing::AssertionSuccess();
  }

  std::string Folder() const { return downloadFolder_.Path(); }
  std::string Address() const { return standin->DirectAddress("127.0.0.1:" + std::to_string(standin->Port()), kDownloadId); }

  // The right code for the ID, and the address it gives.
  std::string ResolveAnAddress() {
    RefreshAndTypeTheCode(kDownloadId);
    window_->Click(kResolve);
    Settle();
    return window_->Text(kAddressBox);
  }

  // 下载 is disabled while a download runs, so its coming back marks the end.
  bool WaitForDownloadToEnd() { return window_->WaitFor([&] { return window_->IsEnabled(kDownload); }); }
  bool WaitForProgressShown() {
    // " / " appears in the status line once the first progress figures have arrived.
    return window_->WaitFor([&] { return window_->Text(kStatus).find(" / ") != std::string::npos; });
  }

  static std::string FileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  static std::string StandinFile(std::uint64_t bytes) {
    std::string contents(bytes, '\0');
    for (std::uint64_t i = 0; i < bytes; ++i) contents[i] = StandinFileByte(1, i);
    return contents;
  }
  std::vector<std::string> FolderListing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::unique_ptr<Standin> standin;
  const ScratchFolder downloadFolder_;
  Program program_{TestBackend()};
  std::unique_ptr<ServiceSession> session_;
  std::unique_ptr<MainWindow> mainWindow_;
  // The driver finds the main window by its form name.
  std::unique_ptr<WindowDriver> window_ = DriveWindow("MainWindow");
  std::vector<std::string> messages_;
};

std::unique_ptr<Standin> MainWindowTest::standin;

TEST_F(MainWindowTest, StartsWithItsTextsAndTheFocusOnTheButtonAndNoCaptchaFetched) {
  const struct {
    const char* control;
    const char* text;
    bool visible;
    bool enabled;
  } controls[] = {
      {kSignature, "kavoro取下载地址 1.0.0", true, true},
      {kHelp, "什么是下载ID？", true, true},
      {kIdCaption, "下载ID", true, true},
      {kIdBox, "", true, true},
      {kAddressBox, "", true, true},
      {kRefresh, "刷新验证码", true, true},
      {kCodeBox, "", true, true},
      {kResolve, "获取下载地址", true, true},
      // The download's controls wait for an address, or for a download.
      {kCopy, "复制", true, false},
      {kOpen, "打开", true, false},
      {kDownload, "下载", true, false},
      {kProgress, "", false, true},
      {kCancel, "取消", false, true},
      {kStatus, "", true, true},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.control);
    // The progress bar's text is not compared.
    if (std::string_view(c.control) != kProgress) {
      EXPECT_EQ(window_->Text(c.control), c.text);
    }
    EXPECT_EQ(window_->IsVisible(c.control), c.visible);
    EXPECT_EQ(window_->IsEnabled(c.control), c.enabled);
  }
  EXPECT_FALSE(window_->ShownFrame(kPicture).has_value());
  EXPECT_EQ(window_->Focused(), kResolve);
  Settle();
  EXPECT_TRUE(standin->Requests().empty());
}

TEST_F(MainWindowTest, APressOnTheHelpLabelShowsTheHelpWhileTheWindowWaits) {
  ShownMessageBox help;
  window_->WhenMessageBoxShows([&](const ShownMessageBox& box) {
    // The box's fields are copied for the checks after the press.
    help = box;
    // A click into the ID box changes nothing while the box is open.
    window_->Click(kIdBox);
    return MessageBoxAction{};
  });
  window_->Press(kHelp);
  EXPECT_EQ(help.title, "信息：");
  EXPECT_EQ(help.text, "下载ID：\n  假如kavoro网盘页面的地址是http://127.0.0.1:" + std::to_string(standin->Port()) +
                           "/file/aeea4f9608859d09.html\n那么下载ID就为 aeea4f9608859d09");
  EXPECT_THAT(help.buttons, ElementsAre(MessageButton::Ok));
  EXPECT_EQ(help.icon, MessageIcon::None);
  // Once the box has closed, the focus returns to the button and not to the ID box, so no captcha
  // is fetched.
  ASSERT_TRUE(window_->WaitFor([&] { return window_->Focused() == kResolve; }));
  Settle();
  EXPECT_TRUE(standin->Requests().empty()) << "the ID box never had the focus";
}

TEST_F(MainWindowTest, OtherLabelsAndTheAddressBoxStartNothing) {
  for (const char* name : {kIdCaption, kSignature, kAddressBox, kStatus}) {
    SCOPED_TRACE(name);
    window_->Click(name);
    window_->HandlePendingEvents();
    // Each control is checked right after its click has been handled, before the next one.
    EXPECT_FALSE(window_->IsMessageBoxShown());
  }
  Settle();
  EXPECT_TRUE(standin->Requests().empty());
}

TEST_F(MainWindowTest, TheRightCodeShowsTheAddressFocusedAndSelectedAndEmptiesTheInputs) {
  // The ID arrives wrapped in an ASCII space, an ideographic space (U+3000) and a trailing space;
  // the right address still comes, so blanks of both kinds are trimmed.
  RefreshAndTypeTheCode(" \u3000" + std::string(kDownloadId) + " ");
  // The earlier text is replaced by the new address.
  window_->Paste(kAddressBox, "an earlier address");

  window_->Click(kResolve);
  Settle();

  EXPECT_EQ(window_->Text(kAddressBox), Address());
  EXPECT_EQ(window_->Text(kIdBox), "");
  EXPECT_EQ(window_->Text(kCodeBox), "");
  EXPECT_THAT(messages_, IsEmpty());
  // Focused with the address selected: read out, and copied by Ctrl+C.
  EXPECT_EQ(window_->Focused(), kAddressBox);
  EXPECT_EQ(window_->SelectedText(kAddressBox), Address());
  EXPECT_FALSE(window_->IsBusy());
  // The single GET is the refresh made before the click.
  EXPECT_EQ(RequestCount("GET", "/downcode.php"), 1u) << "no refresh after a success";
}

TEST_F(MainWindowTest, TheClickGoesOverAConnectionOpenedOnceTheCaptchaWasShown) {
  // Idle connections are closed first, so that the count starts from a known point.
  session_->CloseIdleConnections();
  const std::size_t before = standin->Connections();
  RefreshAndTypeTheCode(kDownloadId);
  // The captcha's, and the one opened ahead (its accept may trail the connect).
  ASSERT_TRUE(window_->WaitFor([&] { return standin->Connections() >= before + 2; }));
  // Exactly two, not more: the refresh opened nothing beyond these.
  ASSERT_EQ(standin->Connections(), before + 2);

  window_->Click(kResolve);
  Settle();

  EXPECT_EQ(window_->Text(kAddressBox), Address());
  // No connection is added by the click: the verification and the page both go over the connection
  // opened ahead of time.
  EXPECT_EQ(standin->Connections(), before + 2);
  const auto requests = standin->Requests();
  // The captcha's GET, the verification's POST and the request for the page, in this order.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/downcode.php");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_NE(requests[1].connection, requests[0].connection);
  EXPECT_EQ(requests[2].connection, requests[1].connection);
}

TEST_F(MainWindowTest, EachOutcomeIsShownAsBefore) {
  struct Case {
    const char* name;
    std::optional<std::string> page;  // instead of the real one
    bool typeTheRightCode;
    std::string message;
    bool inputsEmptied;
    bool codeEmptiedAndNewCaptcha;
    const char* focused;  // once the message box has closed
  };
  // A rejected code keeps the ID, empties the code box, fetches a new captcha and moves the focus
  // to the code box; a bad page empties both inputs, fetches nothing and leaves the focus on the
  // button.
  const Case cases[] = {
      {"a rejected code", std::nullopt, false, "验证码过期或错误", false, true, kCodeBox},
      {"a page without the anchor", Gbk("<html>文件不存在</html>"), true, "出现错误，错误原因为：\n<html>文件不存在</html>",
       true, false, kResolve},
      {"an empty page", "", true, "出现错误，错误原因为：\n", true, false, kResolve},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    StandinBehaviour behaviour;
    behaviour.downloadPage = c.page;
    standin->SetBehaviour(behaviour);
    RefreshAndTypeTheCode(kDownloadId);
    // The right code typed by RefreshAndTypeTheCode is overwritten, so the service rejects it.
    if (!c.typeTheRightCode) window_->Paste(kCodeBox, "WRONG");
    const std::string sessionRead = CurrentSession();
    window_->Paste(kAddressBox, "kept");
    // Requests are cleared after the refresh, so only what the click causes is counted.
    standin->ClearRequests();
    AnswerNextMessageBox();

    // The button holds the focus beforehand, so any later move of the focus comes from the
    // outcome.
    window_->Focus(kResolve);
    window_->Click(kResolve);
    Settle();

    EXPECT_THAT(messages_, ElementsAre(c.message));
    EXPECT_TRUE(window_->WaitFor([&] { return window_->Focused() == c.focused; }))
        << "focused: " << window_->Focused().value_or("");
    // A failure leaves the address box as it was.
    EXPECT_EQ(window_->Text(kAddressBox), "kept");
    EXPECT_EQ(window_->Text(kIdBox), c.inputsEmptied ? "" : kDownloadId);
    EXPECT_EQ(window_->Text(kCodeBox).empty(), c.inputsEmptied || c.codeEmptiedAndNewCaptcha);
    EXPECT_EQ(RequestCount("GET", "/downcode.php"), c.codeEmptiedAndNewCaptcha ? 1u : 0u);
    // The session changes only when a new captcha has been fetched.
    EXPECT_EQ(CurrentSession() != sessionRead, c.codeEmptiedAndNewCaptcha);
    EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
  }
}

TEST_F(MainWindowTest, MissingInputsAreToldAndNothingIsSent) {
  const struct {
    const char* name;
    const char* downloadId;
    const char* code;
    const char* message;
  } cases[] = {
      {"no ID", "", "ABCD", "请输入下载ID"},
      {"ID of blanks only", " \u3000 ", "ABCD", "请输入下载ID"},
      {"no code", kDownloadId, "", "请输入验证码"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    window_->Paste(kIdBox, c.downloadId);
    window_->Paste(kCodeBox, c.code);
    AnswerNextMessageBox();
    window_->Click(kResolve);
    // No Settle is needed first: the box was shown during Click itself, before any request could
    // be made.
    EXPECT_THAT(messages_, ElementsAre(c.message));
    EXPECT_EQ(window_->Text(kIdBox), c.downloadId);
    EXPECT_EQ(window_->Text(kCodeBox), c.code);
  }
  Settle();
  // A refused input sends nothing at all.
  EXPECT_TRUE(standin->Requests().empty());
}

TEST_F(MainWindowTest, AnUnreachableServiceIsToldWithItsReasonAndTheCodeAndCaptchaStay) {
  // The captcha from the stand-in; the bare host a port that nothing answers.
  Open("127.0.0.1:1", Text("localhost:" + std::to_string(standin->Port())), net::MakeHttpClient);
  RefreshAndTypeTheCode(kDownloadId);
  const std::string sessionRead = CurrentSession();
  const std::string code = window_->Text(kCodeBox);
  standin->ClearRequests();
  AnswerNextMessageBox();

  window_->Click(kResolve);
  Settle();

  ASSERT_EQ(messages_.size(), 1u);
  // The message is the failure prefix, then the short reason, then the detail, whose start alone
  // is fixed.
  EXPECT_THAT(messages_[0], StartsWith("无法连接服务，原因为：\n连接被拒绝\nconnection refused by "));
  EXPECT_EQ(window_->Text(kIdBox), kDownloadId);
  EXPECT_EQ(window_->Text(kCodeBox), code);
  EXPECT_FALSE(window_->IsBusy());
  // Requests were cleared after the refresh: a network failure fetches no new captcha.
  EXPECT_TRUE(standin->Requests().empty()) << "no new captcha";
  EXPECT_EQ(CurrentSession(), sessionRead);
  EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
}

TEST_F(MainWindowTest, ACaptchaThatCannotBeFetchedSaysWhyInTheStatusLineWithoutABox) {
  // Nothing answers on the www host; the bare host is the stand-in.
  Open(Text("127.0.0.1:" + std::to_string(standin->Port())), "127.0.0.1:1", net::MakeHttpClient);
  // The status line tells the failure, no box is shown and the picture box stays empty.
  window_->Press(kRefresh);
  Settle();

  EXPECT_FALSE(window_->IsMessageBoxShown());
  EXPECT_THAT(window_->Text(kStatus), StartsWith("无法获取验证码：连接被拒绝\nconnection refused by "));
  EXPECT_FALSE(window_->ShownFrame(kPicture).has_value());

  // A captcha shown again takes the reason away.
  Open(Text("127.0.0.1:" + std::to_string(standin->Port())), Text("localhost:" + std::to_string(standin->Port())),
       net::MakeHttpClient);
  // A new window over a reachable www host: the same press now shows a captcha and empties the
  // status line.
  window_->Press(kRefresh);
  Settle();
  EXPECT_EQ(window_->Text(kStatus), "");
  EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
}

TEST_F(MainWindowTest, OverlappingRefreshesEndWithPictureAndJarOfOneAnswer) {
  StandinBehaviour behaviour;
  // A 30 ms delay keeps each refresh waiting while the next ones are started.
  behaviour.captchaDelayMilliseconds = 30;
  standin->SetBehaviour(behaviour);

  // Each round starts up to two refreshes: the focus into the ID box, whose code box is empty, and
  // the press on the picture; six in all at most.
  for (int i = 0; i < 3; ++i) {
    window_->Focus(kIdBox);
    window_->Focus(kResolve);
    window_->Press(kPicture);
  }
  Settle();

  // Refreshes superseded while they wait are skipped; the last one runs.
  EXPECT_GE(RequestCount("GET", "/downcode.php"), 1u);
  // Between one and six, since superseded refreshes may be skipped; the picture and the jar must
  // still belong to a single answer.
  EXPECT_LE(RequestCount("GET", "/downcode.php"), 6u);
  EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
}

TEST_F(MainWindowTest, AClickDuringARefreshIsVerifiedWithThatRefreshsCookies) {
  StandinBehaviour behaviour;
  // The 300 ms delay keeps the refresh in flight when the click comes.
  behaviour.captchaDelayMilliseconds = 300;
  standin->SetBehaviour(behaviour);
  // The focus into the ID box with an empty code box starts the refresh.
  window_->Focus(kIdBox);
  window_->Paste(kIdBox, kDownloadId);
  // "ABCD" is not the code shown, so the service rejects it.
  window_->Paste(kCodeBox, "ABCD");
  AnswerNextMessageBox();

  window_->Click(kResolve);
  Settle();

  const auto requests = standin->Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[1].method, "POST");
  // Sent without waiting, the verification would carry no cookie at all: the
  // jar is empty until the refresh's answer arrives.
  const auto cookie = requests[1].Header("Cookie");
  ASSERT_TRUE(cookie.has_value());
  ASSERT_TRUE(cookie->starts_with("PHPSESSID="));
  EXPECT_NE(standin->CaptchaOf(cookie->substr(10)), "");
  EXPECT_THAT(messages_, ElementsAre("验证码过期或错误"));
  EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
}

TEST_F(MainWindowTest, WhileAResolutionRunsTheWindowLivesButTakesNoInput) {
  RefreshAndTypeTheCode(kDownloadId);
  StandinBehaviour behaviour;
  // The verification is held for 1.5 s, long enough for the input below to arrive while it waits.
  behaviour.verificationDelayMilliseconds = 1500;
  standin->SetBehaviour(behaviour);
  standin->ClearRequests();

  window_->Click(kResolve);
  // Busy right after the click, before any event has been handled.
  EXPECT_TRUE(window_->IsBusy());
  // A second click, a key, and a press on the picture go nowhere.
  window_->Click(kResolve);
  window_->Type(kIdBox, "x");
  window_->PressKey(kIdBox, Key::Enter);
  window_->Press(kPicture);
  // The loop goes on meanwhile: a call posted now runs while the
  // verification is still held.
  bool ran = false;
  // Posted through the backend's queue, the call runs only if the loop still turns.
  TestBackend().Post([&] { ran = true; });
  ASSERT_TRUE(window_->WaitFor([&] { return ran; }));
  EXPECT_TRUE(window_->IsBusy()) << "the loop ran while the service held its answer";
  EXPECT_EQ(window_->Text(kIdBox), kDownloadId);
  Settle();

  EXPECT_EQ(RequestCount("POST", "/downcode.php"), 1u);
  // The press on the picture during the hold fetched nothing.
  EXPECT_EQ(RequestCount("GET", "/downcode.php"), 0u);
  EXPECT_EQ(window_->Text(kAddressBox), Address());
  EXPECT_FALSE(window_->IsBusy());
  // Input reaches the window again.
  window_->Type(kIdBox, "x");
  // The typed "x" replaced the box's contents, which the resolution had emptied.
  EXPECT_EQ(window_->Text(kIdBox), "x");
}

// Once the service has accepted the code, a download page that does not
// come is the page's error: the code is spent, so both boxes go.
TEST_F(MainWindowTest, APageThatNeverComesAfterAnAcceptedCodeIsThePagesErrorAndEmptiesBothBoxes) {
  // A POST is answered 200 with the body "1"; any other request sees its connection closed without
  // an answer.
  RawHttpServer acceptsThenCloses([](const RecordedRequest& request, RawConnection& connection) {
    if (request.RequestLine().starts_with("POST")) {
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
      return;
    }
    connection.Close();
  });
  Open(Text("127.0.0.1:" + std::to_string(acceptsThenCloses.Port())),
       Text("localhost:" + std::to_string(standin->Port())), net::MakeHttpClient);
  RefreshAndTypeTheCode(kDownloadId);
  window_->Paste(kAddressBox, "kept");
  AnswerNextMessageBox();

  window_->Click(kResolve);
  Settle();

  ASSERT_EQ(messages_.size(), 1u);
  // The reason is the one that the table in a later test gives for a reset connection.
  EXPECT_THAT(messages_[0], StartsWith("出现错误，错误原因为：\n连接中断\n"));
  EXPECT_EQ(window_->Text(kIdBox), "");
  EXPECT_EQ(window_->Text(kCodeBox), "");
  EXPECT_EQ(window_->Text(kAddressBox), "kept");
  EXPECT_FALSE(window_->IsBusy());
  std::size_t pages = 0;
  for (const RecordedRequest& request : acceptsThenCloses.Requests()) pages += request.RequestLine().starts_with("GET");
  EXPECT_LE(pages, 2u) << "asked once, and resent once at most over a fresh connection";
}

// A client that serves a captcha and fails every verification as told.
class FailingClient final : public net::HttpClient {
 public:
  explicit FailingClient(net::Error error) : error_(std::move(error)) {}
  // Each GET gets a 200 with the body "GIF", so a refresh completes; every other request fails
  // with the error given.
  net::Result Send(const net::Request& request) override {
    if (request.method == net::Method::Get) {
      net::Answer answer;
      answer.status = 200;
      answer.headerBlock = "HTTP/1.1 200 OK\r\n\r\n";
      answer.body = "GIF";
      return answer;
    }
    return std::unexpected(error_);
  }
  // The client pretends to connect ahead of time and has no idle connections to close.
  std::expected<void, net::Error> Preconnect(const net::UrlParts&) override { return {}; }
  void CloseIdleConnections() override {}

 private:
  const net::Error error_;
};

TEST_F(MainWindowTest, EachFailureIsToldWithItsReasonInChineseAndItsDetailBelow) {
  using net::ErrorCode;
  // The short Chinese reason for each error code; the total timeout names its 60 seconds.
  const struct {
    ErrorCode code;
    const char* reason;
  } cases[] = {
      {ErrorCode::BadRequest, "请求无效"},
      {ErrorCode::NameNotFound, "找不到主机"},
      {ErrorCode::Refused, "连接被拒绝"},
      {ErrorCode::Unreachable, "无法连接到服务器"},
      {ErrorCode::ConnectTimeout, "连接超时"},
      {ErrorCode::IdleTimeout, "服务长时间没有应答"},
      {ErrorCode::TotalTimeout, "超时：服务在 60 秒内没有完成应答"},
      {ErrorCode::Reset, "连接中断"},
      {ErrorCode::Tls, "TLS 证书无效或安全连接失败"},
      {ErrorCode::TooLarge, "应答过大"},
      {ErrorCode::BadAnswer, "服务的应答无效"},
      {ErrorCode::WriteFailed, "无法写入数据"},
      {ErrorCode::Cancelled, "已取消"},
      {ErrorCode::NetworkMissing, "找不到网络模块"},
      {ErrorCode::OutOfMemory, "内存不足"},
  };
  for (const auto& c : cases) {
    // The detail names the code, so each case's message differs from the others.
    const std::string detail = "detail of " + std::string(net::CodeName(c.code));
    SCOPED_TRACE(detail);
    // The maker ignores the settings and returns a FailingClient, so these host names are never
    // looked up.
    Open("kavoro.test", "www.kavoro.test", [&](net::ClientSettings) {
      return std::expected<std::unique_ptr<net::HttpClient>, net::Error>(
          std::make_unique<FailingClient>(net::Error{c.code, detail, {}}));
    });
    messages_.clear();
    // No refresh first: the code box still holds "ABCD" after the failure.
    window_->Paste(kIdBox, kDownloadId);
    window_->Paste(kCodeBox, "ABCD");
    AnswerNextMessageBox();

    window_->Click(kResolve);
    Settle();

    EXPECT_THAT(messages_, ElementsAre("无法连接服务，原因为：\n" + std::string(c.reason) + "\n" + detail));
    EXPECT_EQ(window_->Text(kCodeBox), "ABCD");
  }
  // With an empty detail, ReasonText is the short reason alone, with no empty line after it.
  EXPECT_EQ(ReasonText(net::Error{ErrorCode::Refused, "", {}}), ShortReason(ErrorCode::Refused)) << "no empty line";
}

// The network layer is a module of its own: one that cannot be loaded is
// the runtime error of a routine that cannot be bound, raised on the
// session's thread and reported by the window's, not a network failure.
TEST_F(MainWindowTest, AMissingNetworkModuleIsARuntimeErrorNamingItAndEndsTheLoopWith255) {
  Open("kavoro.test", "www.kavoro.test", [](net::ClientSettings settings) {
    // The module's file is looked for under /nonexistent/, where it cannot be found.
    return net::LoadHttpClient(std::string("/nonexistent/") + KAVORO_NETWORK_MODULE_FILE, std::move(settings));
  });
  ShownMessageBox report;
  window_->WhenMessageBoxShows([&](const ShownMessageBox& box) {
    report = box;
    return MessageBoxAction{};
  });
  testing::internal::CaptureStderr();
  // The press starts a refresh, and making the client fails on the session's thread; Run turns the
  // loop until that error ends it.
  window_->Press(kPicture);
  // kRuntimeErrorStatus is the 255 in the test's name.
  EXPECT_EQ(program_.Run(), kRuntimeErrorStatus);
  const std::string written = testing::internal::GetCapturedStderr();

  EXPECT_EQ(report.title, "错误");
  EXPECT_EQ(report.icon, MessageIcon::Stop);
  const std::string module = KAVORO_NETWORK_MODULE_FILE;
  EXPECT_EQ(report.text,
            "运行时出错!\n\n错误信息：无法找到指定DLL库文件“" + module + "”中的输出命令“kavoro_make_http_client”\n");
  // The same report is also written to stderr.
  EXPECT_THAT(written, HasSubstr("错误信息：无法找到指定DLL库文件“" + module + "”"));
  // No routine runs any more.
  window_->Press(kPicture);
  window_->HandlePendingEvents();
  EXPECT_FALSE(window_->IsMessageBoxShown());
}

TEST_F(MainWindowTest, ACodeTypedKeepsItsCaptchaAndARefreshEmptiesTheCodeBox) {
  const struct {
    const char* name;
    const char* typed;  // into the code box before the action
    std::function<void()> act;
    // Zero means the code and the session stay; one means the code box is emptied and the session
    // replaced.
    std::size_t captchaRequests;
  } cases[] = {
      {"focus into the ID box with a code typed", "ABCD", [&] { window_->Focus(kIdBox); }, 0},
      {"back from another window to the ID box with a code typed", "ABCD",
       [&] {
         window_->Focus(kIdBox);
         // Coming back from another window gives the focus back to the ID box; this must not count
         // as a new focus and fetch a captcha.
         ASSERT_TRUE(window_->ActivateAnotherWindow());
         ASSERT_TRUE(window_->Activate());
         ASSERT_EQ(window_->Focused(), kIdBox);
       },
       0},
      {"focus into the ID box with the code box empty", "", [&] { window_->Focus(kIdBox); }, 1},
      {"focus into the ID box with blanks in the code box", "  ", [&] { window_->Focus(kIdBox); }, 1},
      {"a press on the refresh link", "ABCD", [&] { window_->Press(kRefresh); }, 1},
      {"a press on the picture", "ABCD", [&] { window_->Press(kPicture); }, 1},
      {"F5 in the code box", "ABCD", [&] { window_->PressKey(kCodeBox, Key::F5); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefreshAndTypeTheCode(kDownloadId);
    window_->Paste(kCodeBox, c.typed);
    // The code box holds the focus first, so a focus into the ID box afterwards is a real change.
    window_->Focus(kCodeBox);
    const std::string sessionShown = CurrentSession();
    standin->ClearRequests();

    c.act();
    Settle();

    EXPECT_EQ(RequestCount("GET", "/downcode.php"), c.captchaRequests);
    if (c.captchaRequests == 0) {
      EXPECT_EQ(window_->Text(kCodeBox), c.typed);
      EXPECT_EQ(CurrentSession(), sessionShown);
    } else {
      EXPECT_EQ(window_->Text(kCodeBox), "") << "the code typed belonged to the picture replaced";
      EXPECT_NE(CurrentSession(), sessionShown);
    }
    EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
    // Activated again for the next case, since one case made another window active.
    ASSERT_TRUE(window_->Activate());
  }
}

TEST_F(MainWindowTest, EnterResolvesAsAClickDoes) {
  const struct {
    const char* name;
    const char* control;
    Key key;
  } cases[] = {
      {"Enter in the code box", kCodeBox, Key::Enter},
      {"keypad Enter in the code box", kCodeBox, Key::KeypadEnter},
      {"Enter in the ID box", kIdBox, Key::Enter},
      {"Enter on the focused button", kResolve, Key::Enter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied so that each case's address is new.
    window_->Paste(kAddressBox, "");
    RefreshAndTypeTheCode(kDownloadId);
    window_->Focus(c.control);
    // With a code typed, this focus fetches nothing; Settle lets any pending work end before the
    // key is pressed.
    Settle();

    window_->PressKey(c.control, c.key);
    Settle();

    EXPECT_EQ(window_->Text(kAddressBox), Address());
    EXPECT_EQ(window_->Text(kIdBox), "");
    EXPECT_EQ(window_->Text(kCodeBox), "");
    EXPECT_THAT(messages_, IsEmpty());
    EXPECT_EQ(window_->Focused(), kAddressBox);
    EXPECT_EQ(window_->SelectedText(kAddressBox), Address());
  }
}

TEST_F(MainWindowTest, F1ShowsTheHelpWhereverTheFocusIs) {
  for (const char* control : {kCodeBox, kResolve, kAddressBox}) {
    SCOPED_TRACE(control);
    window_->Focus(control);
    messages_.clear();
    AnswerNextMessageBox();
    window_->PressKey(control, Key::F1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_THAT(messages_[0], StartsWith("下载ID：\n"));
  }
  Settle();
  // F1 fetched nothing, not even with the code box focused.
  EXPECT_TRUE(standin->Requests().empty());
}

std::vector<std::string> TabWalk(WindowDriver& window, const char* start, int visits) {
  // Each visit records the focus and then presses Tab on that control: five visits take four Tabs.
  window.Focus(start);
  std::vector<std::string> visited;
  for (int i = 0; i < visits; ++i) {
    visited.push_back(window.Focused().value_or(""));
    window.PressKey(visited.back(), Key::Tab);
  }
  return visited;
}

TEST_F(MainWindowTest, TabGoesDownTheWindowAndReachesCopyOpenAndDownloadOnceThereIsAnAddress) {
  // Copy, open and download are disabled, so the walk skips them and wraps from the address box
  // back to the ID box.
  EXPECT_THAT(TabWalk(*window_, kIdBox, 5), ElementsAre(kIdBox, kCodeBox, kResolve, kAddressBox, kIdBox));
  for (const char* name : {kCopy, kOpen, kDownload}) EXPECT_FALSE(window_->IsEnabled(name)) << name;
  ASSERT_EQ(ResolveAnAddress(), Address());
  for (const char* name : {kCopy, kOpen, kDownload}) EXPECT_TRUE(window_->IsEnabled(name)) << name;
  EXPECT_THAT(TabWalk(*window_, kAddressBox, 5), ElementsAre(kAddressBox, kCopy, kOpen, kDownload, kIdBox));
}

TEST_F(MainWindowTest, CopyPutsTheResolvedAddressOnTheClipboard) {
  ASSERT_EQ(ResolveAnAddress(), Address());
  // What was typed over the box since is not the address.
  window_->Paste(kAddressBox, "typed over");
  // Cleared so that only the copy can fill the clipboard.
  window_->ClearClipboard();

  window_->Focus(kCopy);
  // Space on the focused button works as a click.
  window_->PressKey(kCopy, Key::Space);

  // The clipboard holds the resolved address and not the box's current text.
  EXPECT_EQ(window_->Clipboard(), Address());
  EXPECT_THAT(messages_, IsEmpty());
}

TEST_F(MainWindowTest, DownloadSavesTheFileByteForByteWithTheSessionsCookieAndSaysWhere) {
  StandinBehaviour behaviour;
  // 3 MB and 17 bytes, so the end of the file is not a whole megabyte.
  behaviour.fileBytes = 3 * 1024 * 1024 + 17;
  standin->SetBehaviour(behaviour);
  ASSERT_EQ(ResolveAnAddress(), Address());
  const std::string session = CurrentSession();
  standin->ClearRequests();

  window_->Click(kDownload);
  // Checked right after the click, before any event has been handled.
  EXPECT_FALSE(window_->IsEnabled(kDownload)) << "one download at a time";
  EXPECT_TRUE(window_->IsVisible(kProgress));
  // No value means the bar is busy, without a percentage.
  EXPECT_EQ(window_->Progress(kProgress), std::nullopt) << "busy until the first figures come";
  EXPECT_TRUE(window_->IsVisible(kCancel));
  EXPECT_TRUE(window_->IsEnabled(kCancel));
  ASSERT_TRUE(WaitForDownloadToEnd());

  const std::string path = (std::filesystem::path(Folder()) / "file.bin").string();
  EXPECT_THAT(messages_, IsEmpty());
  EXPECT_TRUE(FileContents(path) == StandinFile(behaviour.fileBytes)) << "not the stand-in's file";
  // Only the finished file remains: no .part and no sidecar.
  EXPECT_THAT(FolderListing(), ElementsAre("file.bin"));
  EXPECT_EQ(window_->Text(kStatus), "已保存到：\n" + path);
  EXPECT_EQ(window_->Progress(kProgress), 100);
  EXPECT_FALSE(window_->IsEnabled(kCancel));
  std::size_t fileRequests = 0;
  for (const StandinRequest& request : standin->Requests()) {
    if (!request.target.starts_with("/download/")) continue;
    fileRequests += request.method == "GET";
    // Every request for the file carries the session's cookie, the one the resolution used.
    EXPECT_EQ(SessionInCookies(request.Header("Cookie").value_or("")), session);
  }
  EXPECT_EQ(fileRequests, 1u);
  EXPECT_EQ(RequestCount("GET", "/downcode.php"), 0u) << "no new captcha: the focus stays off the ID box";
}

TEST_F(MainWindowTest, AStalledDownloadLeavesTheWindowWorkingAndCancelKeepsThePart) {
  StandinBehaviour behaviour;
  behaviour.fileBytes = 4 * 1024 * 1024;
  behaviour.cutAfterBytes = 1024 * 1024;
  behaviour.stallAtCut = true;
  // Every answer, the resumes too.
  behaviour.cutAnswers = 1000;
  standin->SetBehaviour(behaviour);
  ASSERT_EQ(ResolveAnAddress(), Address());
  window_->Click(kDownload);
  ASSERT_TRUE(WaitForProgressShown());
  // The 4 MiB file is shown as "4.0 MB".
  EXPECT_THAT(window_->Text(kStatus), HasSubstr(" / 4.0 MB（"));
  ASSERT_TRUE(window_->Progress(kProgress).has_value());
  // The cut comes after 1 MB of 4 MB, so the bar shows 25 percent at most.
  EXPECT_LE(*window_->Progress(kProgress), 25);

  // A new captcha and a new resolution while the transfer hangs.
  standin->ClearRequests();
  // Emptied so that the new resolution shows an address of its own.
  window_->Paste(kAddressBox, "");
  EXPECT_EQ(ResolveAnAddress(), Address());
  EXPECT_EQ(RequestCount("GET", "/downcode.php"), 1u);
  EXPECT_EQ(RequestCount("POST", "/downcode.php"), 1u);
  EXPECT_THAT(messages_, IsEmpty());
  // A second download cannot start while the first one hangs; copy needs no download and stays
  // enabled.
  EXPECT_FALSE(window_->IsEnabled(kDownload)) << "the first download still runs";
  EXPECT_TRUE(window_->IsEnabled(kCopy));

  window_->Click(kCancel);
  ASSERT_TRUE(WaitForDownloadToEnd());

  EXPECT_THAT(messages_, IsEmpty()) << "a cancel asked for is said beside the bar";
  EXPECT_EQ(window_->Text(kStatus), "下载已取消\n已下载的部分已保留，再次下载时从中断处继续。");
  // The .part and its .resume sidecar are kept for a later download to resume from.
  EXPECT_THAT(FolderListing(), ElementsAre("file.bin.part", "file.bin.part.resume"));
  const auto kept = std::filesystem::file_size(Folder() + "/file.bin.part");
  EXPECT_GT(kept, 0u);
  // The kept part cannot exceed the bytes sent before the cut.
  EXPECT_LE(kept, behaviour.cutAfterBytes);

  // 下载 again, the transfer no longer cut: it resumes from the .part.
  behaviour.cutAfterBytes = 0;
  standin->SetBehaviour(behaviour);
  standin->ClearRequests();
  window_->Click(kDownload);
  ASSERT_TRUE(WaitForDownloadToEnd());
  EXPECT_THAT(messages_, IsEmpty());
  EXPECT_THAT(FolderListing(), ElementsAre("file.bin"));
  EXPECT_TRUE(FileContents(Folder() + "/file.bin") == StandinFile(behaviour.fileBytes)) << "not the stand-in's file";
  bool resumed = false;
  for (const StandinRequest& request : standin->Requests()) {
    // A resume asks for the rest from the kept size: with 1048576 bytes kept, "bytes=1048576-".
    resumed |= request.method == "GET" && request.Header("Range") == "bytes=" + std::to_string(kept) + "-";
  }
  EXPECT_TRUE(resumed);
}

TEST_F(MainWindowTest, AFailedDownloadStopsTheBarAndSaysWhyInTheStatusLineAndInABox) {
  // A folder that does not exist is given to the window directly, past the command line's check.
  Open(Text("127.0.0.1:" + std::to_string(standin->Port())), Text("localhost:" + std::to_string(standin->Port())),
       net::MakeHttpClient, Folder() + "/missing");
  ASSERT_EQ(ResolveAnAddress(), Address());
  AnswerNextMessageBox();

  window_->Click(kDownload);
  ASSERT_TRUE(WaitForDownloadToEnd());

  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_THAT(messages_[0], StartsWith("无法在下载文件夹中建立文件"));
  // The status line carries the same text as the box.
  EXPECT_EQ(window_->Text(kStatus), messages_[0]);
  // A value means the bar is no longer busy.
  EXPECT_TRUE(window_->Progress(kProgress).has_value()) << "the bar is no longer busy";
  EXPECT_FALSE(window_->IsEnabled(kCancel));
  EXPECT_TRUE(FolderListing().empty());
}

TEST_F(MainWindowTest, ClosingDuringADownloadAsksAndOnlyYesStopsItKeepingThePart) {
  StandinBehaviour behaviour;
  behaviour.cutAfterBytes = 512 * 1024;
  behaviour.stallAtCut = true;
  behaviour.cutAnswers = 1000;
  standin->SetBehaviour(behaviour);
  ASSERT_EQ(ResolveAnAddress(), Address());
  window_->Click(kDownload);
  ASSERT_TRUE(WaitForProgressShown());

  std::vector<std::string> asked;
  // Arms the next box: it records the text, checks for the Yes and No buttons and the question
  // icon, and answers with the given button.
  const auto answer = [&](MessageButton button) {
    window_->WhenMessageBoxShows([&asked, button](const ShownMessageBox& box) {
      asked.push_back(box.text);
      EXPECT_THAT(box.buttons, ElementsAre(MessageButton::Yes, MessageButton::No));
      EXPECT_EQ(box.icon, MessageIcon::Question);
      return MessageBoxAction{.button = button};
    });
  };
  answer(MessageButton::No);
  // Answered No: the window stays open and the download runs on.
  window_->Close();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "文件还在下载，要停止下载并关闭窗口吗？\n已下载的部分会保留，再次下载时从中断处继续。");
  EXPECT_TRUE(window_->IsOpen());
  EXPECT_TRUE(window_->IsEnabled(kCancel)) << "the download goes on";

  answer(MessageButton::Yes);
  window_->Close();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_FALSE(window_->IsOpen());
  // The answer cancelled it: the window's end joins its thread at once.
  mainWindow_.reset();
  window_->HandlePendingEvents();
  // Only the .part and its sidecar are left after the cancel.
  EXPECT_THAT(FolderListing(), ElementsAre("file.bin.part", "file.bin.part.resume"));
}

// The results of the session's thread come back through the window's
// mailbox: what is posted once the window has gone is dropped, not run.
TEST_F(MainWindowTest, AResultThatComesAfterTheWindowHasGoneIsDropped) {
  RefreshAndTypeTheCode(kDownloadId);
  StandinBehaviour behaviour;
  behaviour.verificationDelayMilliseconds = 300;
  standin->SetBehaviour(behaviour);
  window_->Click(kResolve);
  // Waiting for the POST makes sure the window is destroyed while the verification is held.
  ASSERT_TRUE(window_->WaitFor([&] { return RequestCount("POST", "/downcode.php") == 1; }));

  // The end stops the request under way; its outcome is posted to a
  // mailbox that goes with the window.
  mainWindow_.reset();
  // Posted after the reset, the marker runs only after anything posted before it has had its turn.
  bool marker = false;
  TestBackend().Post([&] { marker = true; });
  ASSERT_TRUE(window_->WaitFor([&] { return marker; }));
  window_->HandlePendingEvents();
  EXPECT_FALSE(window_->IsMessageBoxShown()) << "no outcome was shown";
  EXPECT_FALSE(window_->IsBusy());
}

TEST(HelpText, GivesAnExamplePageOnTheServiceHost) {
  // HelpText gives GBK text with \r\n line ends, unlike the \n the help box above shows.
  EXPECT_EQ(HelpText("127.0.0.1:8080").Str(),
            Gbk("下载ID：\r\n  假如kavoro网盘页面的地址是http://127.0.0.1:8080/file/aeea4f9608859d09.html\r\n"
                "那么下载ID就为 aeea4f9608859d09"));
}

}  // namespace
