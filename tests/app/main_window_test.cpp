// MainWindow as the user meets it, on Qt's offscreen platform. The controls
// are found by their names, as the window services name their widgets.

// MainWindow as the user meets it, on Qt's offscreen platform, bound to a
// session with a stand-in of the service on a free port. The controls are
// found by their names, as the window services name their widgets.

#include "app/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <thread>
#include <memory>

#include "app/help_text.h"
#include "app/start_program.h"
#include "workflow/error_reasons.h"
#include "workflow/outcome_messages.h"
#include "http/network_module.h"
#include "tests/support/raw_http_server.h"
#include "runtime/picture/picture.h"
#include "runtime/window/busy_window.h"
#include "runtime/window/gbk_conversion.h"
#include "runtime/window/picture_box.h"
#include "runtime/window/program.h"
#include "tools/standin/standin_server.h"
#include "window_testing.h"
#include "workflow/service_session.h"

using namespace kavoro;

// Stands in for the desktop's handler of http addresses.
class AddressCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

namespace {

using namespace std::chrono_literals;
using namespace kavoro;

constexpr char kDownloadId[] = "aeea4f9608859d09";

// Counts the times a control receives the keyboard focus.
class FocusCounter : public QObject {
 public:
  explicit FocusCounter(QString control) : control_(std::move(control)) {}
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && watched->objectName() == control_) ++count;
    return false;
  }

 private:
  QString control_;
};

class MainWindowTest : public FormTest {
 protected:
  static void SetUpTestSuite() {
    FormTest::SetUpTestSuite();
    standin = std::make_unique<Standin>();
  }
  static void TearDownTestSuite() { standin.reset(); }

  void SetUp() override {
    standin->SetBehaviour({});
    standin->ClearRequests();
    const std::string port = std::to_string(standin->Port());
    session_ = std::make_unique<ServiceSession>(Text("127.0.0.1:" + port), Text("localhost:" + port),
                                                net::MakeHttpClient);
    ASSERT_TRUE(downloadFolder_.isValid());
    mainWindow_ = std::make_unique<MainWindow>(*session_, Folder());
    QApplication::instance()->installEventFilter(&idBoxFocus_);
    LoadStartWindow(mainWindow_->Form());
    window_ = FindFormWindow("MainWindow");
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  }
  void TearDown() override {
    // A download a test left running would make the closing ask.
    mainWindow_->StopDownload();
    Settle();
    QApplication::instance()->removeEventFilter(&idBoxFocus_);
    FormTest::TearDown();
    mainWindow_.reset();
    session_.reset();
  }

  QWidget* Control(const char* name) { return FindControl("MainWindow", QString::fromUtf8(name)); }
  QLineEdit* IdBox() { return qobject_cast<QLineEdit*>(Control("编辑框3")); }
  QLineEdit* CodeBox() { return qobject_cast<QLineEdit*>(Control("编辑框1")); }
  QPlainTextEdit* AddressBox() { return qobject_cast<QPlainTextEdit*>(Control("编辑框2")); }
  // The controls the focus visits from `start` on, TAB after TAB.
  static QStringList TabWalkFrom(QWidget* start, int visits) {
    start->setFocus();
    QStringList visited;
    for (int i = 0; i < visits; ++i) {
      visited.push_back(QApplication::focusWidget()->objectName());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return visited;
  }
  QPushButton* Button() { return qobject_cast<QPushButton*>(Control("按钮1")); }
  PictureBox* CaptchaBox() { return dynamic_cast<PictureBox*>(Control("图片框1")); }

  // Waits until the session's work is done and its results have been shown,
  // including the work that those results start (a refresh after a
  // rejection).
  void Settle() {
    for (int round = 0; round < 3; ++round) {
      mainWindow_->WaitForSessionWork();
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }

  // The next message box is answered with OK; its text lands in `messages`.
  void AnswerNextMessageBox() {
    WhenMessageBoxShows([this](MessageBoxDialog& box) {
      messages.push_back(box.ShownText());
      box.Buttons().first()->click();
    });
  }

  std::size_t RequestCount(const std::string& method, const std::string& pathStart) const {
    std::size_t count = 0;
    for (const StandinRequest& request : standin->Requests()) {
      count += request.method == method && request.target.starts_with(pathStart);
    }
    return count;
  }

  std::string CurrentSession() const { return SessionInCookies(session_->CookieJar().View()); }

  // A refresh by a press on the picture, then the code it shows typed as a
  // user would.
  void RefreshAndTypeTheCode(const QString& downloadId) {
    QTest::mousePress(CaptchaBox(), Qt::LeftButton);
    Settle();
    IdBox()->setText(downloadId);
    CodeBox()->setText(QString::fromStdString(standin->CurrentCode(CurrentSession())));
  }

  // The picture the box shows is the one the stand-in served to the session
  // whose cookies the jar holds.
  ::testing::AssertionResult ShowsTheCaptchaOfTheJar() {
    const std::string captcha = standin->CaptchaOf(CurrentSession());
    const auto expected = DecodePicture(reinterpret_cast<const std::uint8_t*>(captcha.data()), captcha.size());
    if (!expected) return ::testing::AssertionFailure() << "the jar's session has no captcha";
    if (!CaptchaBox()->HasPicture()) return ::testing::AssertionFailure() << "no picture shown";
    if (CaptchaBox()->CurrentPicture()->frames.at(0) != ToScreenPicture(*expected)->frames.at(0)) {
      return ::testing::AssertionFailure() << "the picture shown belongs to another session";
    }
    return ::testing::AssertionSuccess();
  }

  std::string Folder() const { return downloadFolder_.path().toStdString(); }
  QPushButton* NamedButton(const char* name) { return qobject_cast<QPushButton*>(Control(name)); }
  QPushButton* CopyButton() { return NamedButton("按钮2"); }
  QPushButton* DownloadButton() { return NamedButton("按钮4"); }
  QPushButton* CancelButton() { return NamedButton("按钮5"); }
  QProgressBar* ProgressBar() { return qobject_cast<QProgressBar*>(Control("进度条1")); }
  QLabel* StatusLabel() { return qobject_cast<QLabel*>(Control("标签5")); }

  // The right code for the ID, and the address it gives.
  std::string ResolveAnAddress() {
    RefreshAndTypeTheCode(kDownloadId);
    Button()->click();
    Settle();
    return AddressBox()->toPlainText().toStdString();
  }

  // Generous: a bound on a wait that must end, not a speed.
  bool WaitForDownloadToEnd() {
    return QTest::qWaitFor([&] { return DownloadButton()->isEnabled(); }, 60000);
  }
  bool WaitForProgressShown() {
    return QTest::qWaitFor([&] { return StatusLabel()->text().contains(" / "); }, 60000);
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
  QTemporaryDir downloadFolder_;
  std::unique_ptr<ServiceSession> session_;
  std::unique_ptr<MainWindow> mainWindow_;
  FocusCounter idBoxFocus_{QString::fromUtf8("编辑框3")};
  QWidget* window_ = nullptr;
  QStringList messages;
};

std::unique_ptr<Standin> MainWindowTest::standin;

TEST_F(MainWindowTest, IsAFixedCentredWindowOfTheGivenOuterSize) {
  EXPECT_EQ(window_->windowTitle(), QString::fromUtf8("kavoro取下载地址"));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window_->frameGeometry(),
            QRect((screen.width() - 322) / 2, (screen.height() - 399) / 2, 322, 399));
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  const Qt::WindowFlags flags = window_->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(window_->palette().color(QPalette::Window), window_->palette().color(QPalette::Button));
}

TEST_F(MainWindowTest, CarriesTheProgramIconInEverySizeItIsDrawnIn) {
  const QIcon icon = window_->windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  for (int size : {16, 24, 32, 48, 64}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(sizes.contains(QSize(size, size)));
  }
}

TEST_F(MainWindowTest, ControlsStandWhereTheFormPutsThemWithTheirTextsAndFonts) {
  struct Expected {
    const char* name;
    const char* kind;
    QRect geometry;
    const char* text;
    int fontPixels;  // 12: the default GUI font the window was laid out for
    bool underline;
    bool red;
    Qt::CursorShape cursor;
    bool tabStop;
    // The download's controls wait for an address, or for a download.
    bool shown = true;
    bool enabled = true;
    const char* accessibleName = "";
  } controls[] = {
      {"标签4", "QLabel", {92, 288, 136, 16}, "kavoro取下载地址 1.0.0", 12, false, false, Qt::ArrowCursor, false},
      {"标签3", "QLabel", {80, 40, 88, 16}, "什么是下载ID？", 12, true, true, Qt::PointingHandCursor, false},
      {"标签2", "QLabel", {8, 16, 40, 16}, "下载ID", 12, false, false, Qt::ArrowCursor, false},
      {"编辑框3", "QLineEdit", {51, 10, 155, 25}, "", 12, false, false, Qt::IBeamCursor, true},
      {"编辑框2", "QPlainTextEdit", {5, 172, 224, 112}, "", 12, false, false, Qt::IBeamCursor, true},
      {"标签1", "QLabel", {20, 99, 68, 19}, "刷新验证码", 12, true, false, Qt::PointingHandCursor, false},
      {"编辑框1", "QLineEdit", {117, 63, 86, 32}, "", 19, false, false, Qt::IBeamCursor, true},
      {"图片框1", "PictureBox", {19, 64, 85, 34}, "", 12, false, false, Qt::PointingHandCursor, false},
      {"按钮1", "QPushButton", {16, 128, 192, 40}, "获取下载地址", 12, false, false, Qt::ArrowCursor, true},
      {"按钮2", "QPushButton", {236, 172, 72, 25}, "复制", 12, false, false, Qt::ArrowCursor, true, true, false,
       "复制下载地址"},
      {"按钮3", "QPushButton", {236, 201, 72, 25}, "打开", 12, false, false, Qt::ArrowCursor, true, true, false,
       "打开下载地址"},
      {"按钮4", "QPushButton", {236, 230, 72, 25}, "下载", 12, false, false, Qt::ArrowCursor, true, true, false,
       "下载文件"},
      {"进度条1", "QProgressBar", {5, 310, 224, 18}, "", 12, false, false, Qt::ArrowCursor, false, false, true,
       "下载进度"},
      {"按钮5", "QPushButton", {236, 307, 72, 24}, "取消", 12, false, false, Qt::ArrowCursor, true, false, true,
       "取消下载"},
      {"标签5", "QLabel", {5, 334, 303, 30}, "", 12, false, false, Qt::ArrowCursor, false},
  };
  const QList<QWidget*> children = window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), std::size(controls));
  const QFont defaultFont = QApplication::font();
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    const Expected& c = controls[i];
    SCOPED_TRACE(c.name);
    QWidget* control = Control(c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(children[static_cast<qsizetype>(i)], control) << "control order";
    EXPECT_TRUE(std::string_view(c.kind) == "PictureBox" ? dynamic_cast<PictureBox*>(control) != nullptr
                                                         : control->inherits(c.kind));
    EXPECT_EQ(control->geometry(), c.geometry);
    EXPECT_EQ(control->isVisible(), c.shown);
    EXPECT_EQ(control->isEnabled(), c.enabled);
    if (*c.accessibleName) {
      EXPECT_EQ(control->accessibleName(), QString::fromUtf8(c.accessibleName));
    }
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* line = qobject_cast<QLineEdit*>(control)) text = line->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(control)) text = lines->toPlainText();
    if (auto* button = qobject_cast<QPushButton*>(control)) text = button->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    const QFont font = control->font();
    EXPECT_EQ(font.pixelSize(), c.fontPixels);
    EXPECT_EQ(font.family(), defaultFont.family());
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_EQ(font.underline(), c.underline);
    EXPECT_EQ(control->palette().color(QPalette::WindowText), c.red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    // The edit boxes' I-beam is shown over their text area.
    QWidget* pointed = qobject_cast<QPlainTextEdit*>(control) ? qobject_cast<QPlainTextEdit*>(control)->viewport()
                                                              : control;
    EXPECT_EQ(pointed->cursor().shape(), c.cursor);
    EXPECT_EQ(bool(control->focusPolicy() & Qt::TabFocus), c.tabStop);
  }
  auto* address = qobject_cast<QPlainTextEdit*>(Control("编辑框2"));
  EXPECT_EQ(address->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(address->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(address->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(address->isReadOnly());
  EXPECT_FALSE(qobject_cast<QLineEdit*>(Control("编辑框3"))->isReadOnly());
  EXPECT_FALSE(qobject_cast<QPushButton*>(Control("按钮1"))->isDefault());
  EXPECT_FALSE(dynamic_cast<PictureBox*>(Control("图片框1"))->HasPicture());
}

TEST_F(MainWindowTest, StartsWithTheFocusOnTheButtonAndNothingInTheIdBox) {
  EXPECT_EQ(QApplication::focusWidget(), Control("按钮1"));
  EXPECT_EQ(idBoxFocus_.count, 0);
}

TEST_F(MainWindowTest, APressOnTheHelpLabelShowsTheHelpWhileTheWindowWaits) {
  const QPoint idBox = Control("编辑框3")->geometry().center();
  bool shown = false;
  WhenMessageBoxShows([&](MessageBoxDialog& box) {
    shown = true;
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("信息："));
    EXPECT_EQ(box.ShownText(), QString::fromUtf8("下载ID：\n  假如kavoro网盘页面的地址是http://127.0.0.1:") +
                                   QString::number(standin->Port()) +
                                   "/file/aeea4f9608859d09.html\n" + QString::fromUtf8("那么下载ID就为 aeea4f9608859d09"));
    EXPECT_EQ(box.Buttons().size(), 1);
    EXPECT_EQ(box.Icon(), QStyle::SP_CustomBase);
    // A click into the ID box through the window system changes nothing.
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, idBox);
    EXPECT_EQ(idBoxFocus_.count, 0);
    box.Buttons().first()->click();
  });
  QTest::mousePress(Control("标签3"), Qt::LeftButton);
  EXPECT_TRUE(shown);
  QTRY_COMPARE(QApplication::focusWidget(), Control("按钮1"));
  EXPECT_EQ(idBoxFocus_.count, 0);
}

TEST_F(MainWindowTest, OtherLabelsAndTheAddressBoxStartNothing) {
  for (const char* name : {"标签2", "标签4", "编辑框2"}) {
    SCOPED_TRACE(name);
    QTest::mouseClick(Control(name), Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(MainWindowTest, TheRightCodeShowsTheAddressAndEmptiesTheInputs) {
  RefreshAndTypeTheCode(QString::fromUtf8(" \u3000") + kDownloadId + " ");
  AddressBox()->setPlainText("an earlier address");

  Button()->click();
  Settle();

  EXPECT_EQ(AddressBox()->toPlainText().toStdString(),
            standin->DirectAddress("127.0.0.1:" + std::to_string(standin->Port()), kDownloadId));
  EXPECT_EQ(IdBox()->text(), "");
  EXPECT_EQ(CodeBox()->text(), "");
  EXPECT_TRUE(messages.isEmpty());
  // Focused with the address selected: read out, and copied by Ctrl+C.
  EXPECT_EQ(QApplication::focusWidget(), AddressBox());
  EXPECT_EQ(AddressBox()->textCursor().selectedText(), AddressBox()->toPlainText());
  EXPECT_FALSE(IsWindowBusy("MainWindow"));
  EXPECT_EQ(RequestCount("GET", "/downcode.php"), 1u) << "no refresh after a success";
}

TEST_F(MainWindowTest, TheClickGoesOverAConnectionOpenedOnceTheCaptchaWasShown) {
  session_->CloseIdleConnections();
  const std::size_t before = standin->Connections();
  RefreshAndTypeTheCode(kDownloadId);
  // The captcha's, and the one opened ahead (its accept may trail the connect).
  for (int i = 0; i < 500 && standin->Connections() < before + 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(standin->Connections(), before + 2);

  Button()->click();
  Settle();

  EXPECT_FALSE(AddressBox()->toPlainText().isEmpty());
  EXPECT_EQ(standin->Connections(), before + 2);
  const auto requests = standin->Requests();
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
    QString message;
    bool inputsEmptied;
    bool codeEmptiedAndNewCaptcha;
    const char* focused;  // once the message box has closed
  };
  const Case cases[] = {
      {"a rejected code", std::nullopt, false, QString::fromUtf8("验证码过期或错误"), false, true, "编辑框1"},
      {"a page without the anchor", Gbk("<html>文件不存在</html>"), true,
       QString::fromUtf8("出现错误，错误原因为：\n<html>文件不存在</html>"), true, false, "按钮1"},
      {"an empty page", "", true, QString::fromUtf8("出现错误，错误原因为：\n"), true, false, "按钮1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    StandinBehaviour behaviour;
    behaviour.downloadPage = c.page;
    standin->SetBehaviour(behaviour);
    RefreshAndTypeTheCode(kDownloadId);
    if (!c.typeTheRightCode) CodeBox()->setText("WRONG");
    const std::string sessionRead = CurrentSession();
    AddressBox()->setPlainText("kept");
    standin->ClearRequests();
    AnswerNextMessageBox();

    Button()->setFocus();
    Button()->click();
    Settle();

    EXPECT_EQ(messages, QStringList{c.message});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Control(c.focused); }))
        << "focused: " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    EXPECT_EQ(AddressBox()->toPlainText(), "kept");
    EXPECT_EQ(IdBox()->text(), c.inputsEmptied ? "" : kDownloadId);
    EXPECT_EQ(CodeBox()->text().isEmpty(), c.inputsEmptied || c.codeEmptiedAndNewCaptcha);
    EXPECT_EQ(RequestCount("GET", "/downcode.php"), c.codeEmptiedAndNewCaptcha ? 1u : 0u);
    EXPECT_EQ(CurrentSession() != sessionRead, c.codeEmptiedAndNewCaptcha);
    EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
  }
}

TEST_F(MainWindowTest, MissingInputsAreToldAndNothingIsSent) {
  struct Case {
    const char* name;
    const char* downloadId;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"no ID", "", "ABCD", "请输入下载ID"},
      {"ID of blanks only", " \u3000 ", "ABCD", "请输入下载ID"},
      {"no code", kDownloadId, "", "请输入验证码"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    IdBox()->setText(QString::fromUtf8(c.downloadId));
    CodeBox()->setText(c.code);
    AnswerNextMessageBox();
    Button()->click();
    EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(IdBox()->text(), QString::fromUtf8(c.downloadId));
    EXPECT_EQ(CodeBox()->text(), c.code);
  }
  Settle();
  EXPECT_TRUE(standin->Requests().empty());
}

TEST_F(MainWindowTest, AnUnreachableServiceIsToldWithItsReasonAndTheCodeAndCaptchaStay) {
  // The captcha from the stand-in; the bare host a port that nothing answers.
  CloseAllFormWindows();
  mainWindow_.reset();
  session_ = std::make_unique<ServiceSession>("127.0.0.1:1", Text("localhost:" + std::to_string(standin->Port())),
                                              net::MakeHttpClient);
  mainWindow_ = std::make_unique<MainWindow>(*session_, Folder());
  LoadStartWindow(mainWindow_->Form());
  RefreshAndTypeTheCode(kDownloadId);
  const std::string sessionRead = CurrentSession();
  const QString code = CodeBox()->text();
  standin->ClearRequests();
  AnswerNextMessageBox();

  Button()->click();
  Settle();

  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("无法连接服务，原因为：\n连接被拒绝\nconnection refused by ")))
      << messages[0].toStdString();
  EXPECT_EQ(IdBox()->text(), kDownloadId);
  EXPECT_EQ(CodeBox()->text(), code);
  EXPECT_FALSE(IsWindowBusy("MainWindow"));
  EXPECT_TRUE(standin->Requests().empty()) << "no new captcha";
  EXPECT_EQ(CurrentSession(), sessionRead);
  EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
}

TEST_F(MainWindowTest, OverlappingRefreshesEndWithPictureAndJarOfOneAnswer) {
  StandinBehaviour behaviour;
  behaviour.captchaDelayMilliseconds = 30;
  standin->SetBehaviour(behaviour);

  for (int i = 0; i < 3; ++i) {
    IdBox()->setFocus();
    Button()->setFocus();
    QTest::mousePress(CaptchaBox(), Qt::LeftButton);
    QTest::qWait(10);
  }
  Settle();

  // Refreshes superseded while they wait are skipped; the last one runs.
  EXPECT_GE(RequestCount("GET", "/downcode.php"), 1u);
  EXPECT_LE(RequestCount("GET", "/downcode.php"), 6u);
  EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
}

TEST_F(MainWindowTest, AClickDuringARefreshIsVerifiedWithThatRefreshsCookies) {
  StandinBehaviour behaviour;
  behaviour.captchaDelayMilliseconds = 300;
  standin->SetBehaviour(behaviour);
  IdBox()->setFocus();
  IdBox()->setText(kDownloadId);
  CodeBox()->setText("ABCD");
  AnswerNextMessageBox();

  Button()->click();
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
  EXPECT_EQ(messages, QStringList{QString::fromUtf8("验证码过期或错误")});
  EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
}

TEST_F(MainWindowTest, WhileAResolutionRunsTheWindowLivesButTakesNoInput) {
  RefreshAndTypeTheCode(kDownloadId);
  StandinBehaviour behaviour;
  behaviour.verificationDelayMilliseconds = 1500;
  standin->SetBehaviour(behaviour);
  standin->ClearRequests();
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);

  Button()->click();
  EXPECT_TRUE(IsWindowBusy("MainWindow"));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // A second click, a key, a press on the picture and dropped text go
  // nowhere.
  QTest::mouseClick(Button(), Qt::LeftButton);
  QTest::keyClick(IdBox(), Qt::Key_X);
  QTest::keyClick(IdBox(), Qt::Key_Return);
  QTest::mousePress(CaptchaBox(), Qt::LeftButton);
  QMimeData dragged;
  dragged.setText("dropped");
  QDragEnterEvent enter(IdBox()->rect().center(), Qt::CopyAction, &dragged, Qt::LeftButton, {});
  QApplication::sendEvent(IdBox(), &enter);
  QDropEvent drop(QPointF(IdBox()->rect().center()), Qt::CopyAction, &dragged, Qt::LeftButton, {});
  QApplication::sendEvent(IdBox(), &drop);
  EXPECT_FALSE(enter.isAccepted());
  QTest::qWait(300);
  EXPECT_GE(ticks, 5) << "the event loop kept running";
  EXPECT_EQ(IdBox()->text(), kDownloadId);
  Settle();

  EXPECT_EQ(RequestCount("POST", "/downcode.php"), 1u);
  EXPECT_EQ(RequestCount("GET", "/downcode.php"), 0u);
  EXPECT_FALSE(AddressBox()->toPlainText().isEmpty());
  EXPECT_FALSE(IsWindowBusy("MainWindow"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Input reaches the window again.
  QTest::keyClick(IdBox(), Qt::Key_X);
  EXPECT_EQ(IdBox()->text(), "x");
}

TEST_F(MainWindowTest, PastingIntoTheIdBoxFromItsContextMenuFetchesOneCaptcha) {
  QGuiApplication::clipboard()->setText(kDownloadId);
  QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, IdBox()->geometry().center());
  QTRY_COMPARE(QApplication::focusWidget(), IdBox());
  Settle();
  ASSERT_EQ(RequestCount("GET", "/downcode.php"), 1u);
  const std::string sessionShown = CurrentSession();

  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, IdBox()->rect().center(),
                               IdBox()->mapToGlobal(IdBox()->rect().center()));
  QApplication::sendEvent(IdBox(), &rightClick);
  QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  // The menu's entries carry their shortcut after a tab, whatever the language.
  const QString pasteKeys = '\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  QAction* paste = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text().endsWith(pasteKeys)) paste = action;
  }
  ASSERT_NE(paste, nullptr);
  ASSERT_TRUE(paste->isEnabled());
  menu->setActiveAction(paste);
  QTest::keyClick(menu, Qt::Key_Return);
  QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
  Settle();

  EXPECT_EQ(IdBox()->text(), kDownloadId);
  EXPECT_EQ(RequestCount("GET", "/downcode.php"), 1u) << "the menu's closing is no new focus";
  EXPECT_EQ(CurrentSession(), sessionShown);
}

// Once the service has accepted the code, a download page that does not
// come is the page's error: the code is spent, so both boxes go.
TEST_F(MainWindowTest, APageThatNeverComesAfterAnAcceptedCodeIsThePagesErrorAndEmptiesBothBoxes) {
  RawHttpServer acceptsThenCloses([](const RecordedRequest& request, RawConnection& connection) {
    if (request.RequestLine().starts_with("POST")) {
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
      return;
    }
    connection.Close();
  });
  CloseAllFormWindows();
  mainWindow_.reset();
  session_ = std::make_unique<ServiceSession>(Text("127.0.0.1:" + std::to_string(acceptsThenCloses.Port())),
                                              Text("localhost:" + std::to_string(standin->Port())),
                                              net::MakeHttpClient);
  mainWindow_ = std::make_unique<MainWindow>(*session_, Folder());
  LoadStartWindow(mainWindow_->Form());
  RefreshAndTypeTheCode(kDownloadId);
  AddressBox()->setPlainText("kept");
  AnswerNextMessageBox();

  Button()->click();
  Settle();

  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("出现错误，错误原因为：\n连接中断\n")))
      << messages[0].toStdString();
  EXPECT_EQ(IdBox()->text(), "");
  EXPECT_EQ(CodeBox()->text(), "");
  EXPECT_EQ(AddressBox()->toPlainText(), "kept");
  EXPECT_FALSE(IsWindowBusy("MainWindow"));
  std::size_t pages = 0;
  for (const RecordedRequest& request : acceptsThenCloses.Requests()) pages += request.RequestLine().starts_with("GET");
  EXPECT_LE(pages, 2u) << "asked once, and resent once at most over a fresh connection";
}

// A client that serves a captcha and fails every verification as told.
class FailingClient final : public net::HttpClient {
 public:
  explicit FailingClient(net::Error error) : error_(std::move(error)) {}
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
  std::expected<void, net::Error> Preconnect(std::string_view) override { return {}; }
  void CloseIdleConnections() override {}

 private:
  const net::Error error_;
};

TEST_F(MainWindowTest, EachFailureIsToldWithItsReasonInChineseAndItsDetailBelow) {
  using net::ErrorCode;
  struct Case {
    ErrorCode code;
    const char* reason;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    const std::string detail = "detail of " + std::string(net::CodeName(c.code));
    SCOPED_TRACE(detail);
    CloseAllFormWindows();
    mainWindow_.reset();
    session_ = std::make_unique<ServiceSession>("kavoro.test", "www.kavoro.test", [&](net::ClientSettings) {
      return std::expected<std::unique_ptr<net::HttpClient>, net::Error>(
          std::make_unique<FailingClient>(net::Error{c.code, detail, {}}));
    });
    mainWindow_ = std::make_unique<MainWindow>(*session_, Folder());
    LoadStartWindow(mainWindow_->Form());
    messages.clear();
    IdBox()->setText(kDownloadId);
    CodeBox()->setText("ABCD");
    AnswerNextMessageBox();

    Button()->click();
    Settle();

    EXPECT_EQ(messages, QStringList{QString::fromUtf8("无法连接服务，原因为：\n") + QString::fromUtf8(c.reason) +
                                    "\n" + QString::fromStdString(detail)});
    EXPECT_EQ(CodeBox()->text(), "ABCD");
  }
  EXPECT_EQ(ReasonText(net::Error{ErrorCode::Refused, "", {}}), ShortReason(ErrorCode::Refused)) << "no empty line";
}

using MainWindowDeathTest = FormTest;

// The network layer is a module of its own: one that cannot be loaded is
// the runtime error of a routine that cannot be bound, not a network failure.
TEST_F(MainWindowDeathTest, AMissingNetworkModuleIsARuntimeErrorNamingIt) {
  EXPECT_EXIT(
      {
        ServiceSession session("kavoro.test", "www.kavoro.test", [](net::ClientSettings settings) {
          return net::LoadHttpClient("/nonexistent/kavoro_network.so", std::move(settings));
        });
        MainWindow window(session, ".");
        LoadStartWindow(window.Form());
        WhenMessageBoxShows([](MessageBoxDialog& box) {
          std::fprintf(stderr, "box \"%s\": %s\n", box.windowTitle().toUtf8().constData(),
                       box.ShownText().toUtf8().constData());
          box.Buttons().first()->click();
        });
        QTest::mousePress(dynamic_cast<PictureBox*>(FindControl("MainWindow", QString::fromUtf8("图片框1"))),
                          Qt::LeftButton);
        RunMessageLoop();
      },
      testing::ExitedWithCode(255),
      testing::HasSubstr("box \"错误\": 运行时出错!\n\n错误信息：无法找到指定DLL库文件“kavoro_network.so”中的输出命令“"
                         "kavoro_make_http_client”"));
}

TEST_F(MainWindowTest, ACodeTypedKeepsItsCaptchaAndARefreshEmptiesTheCodeBox) {
  QWidget other;
  other.resize(50, 50);
  struct Case {
    const char* name;
    const char* typed;  // into the code box before the action
    std::function<void()> act;
    std::size_t captchaRequests;
  };
  const Case cases[] = {
      {"focus into the ID box with a code typed", "ABCD", [&] { IdBox()->setFocus(); }, 0},
      {"back from another window to the ID box with a code typed", "ABCD",
       [&] {
         IdBox()->setFocus();
         other.show();
         ASSERT_TRUE(ActivateAndWait(&other));
         ASSERT_TRUE(ActivateAndWait(window_));
         ASSERT_EQ(QApplication::focusWidget(), IdBox());
       },
       0},
      {"focus into the ID box with the code box empty", "", [&] { IdBox()->setFocus(); }, 1},
      {"focus into the ID box with blanks in the code box", "  ", [&] { IdBox()->setFocus(); }, 1},
      {"a press on the refresh link", "ABCD", [&] { QTest::mousePress(Control("标签1"), Qt::LeftButton); }, 1},
      {"a press on the picture", "ABCD", [&] { QTest::mousePress(CaptchaBox(), Qt::LeftButton); }, 1},
      {"F5 in the code box", "ABCD", [&] { QTest::keyClick(CodeBox(), Qt::Key_F5); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefreshAndTypeTheCode(kDownloadId);
    CodeBox()->setText(c.typed);
    CodeBox()->setFocus();
    const std::string sessionShown = CurrentSession();
    standin->ClearRequests();

    c.act();
    Settle();

    EXPECT_EQ(RequestCount("GET", "/downcode.php"), c.captchaRequests);
    if (c.captchaRequests == 0) {
      EXPECT_EQ(CodeBox()->text(), c.typed);
      EXPECT_EQ(CurrentSession(), sessionShown);
    } else {
      EXPECT_EQ(CodeBox()->text(), "") << "the code typed belonged to the picture replaced";
      EXPECT_NE(CurrentSession(), sessionShown);
    }
    EXPECT_TRUE(ShowsTheCaptchaOfTheJar());
    other.hide();
  }
}

TEST_F(MainWindowTest, EnterResolvesAsAClickDoesAndTheAddressIsFocusedSelected) {
  struct Case {
    const char* name;
    const char* control;
    Qt::Key key;
    Qt::KeyboardModifiers keys;
  };
  const Case cases[] = {
      {"Enter in the code box", "编辑框1", Qt::Key_Return, {}},
      {"keypad Enter in the code box", "编辑框1", Qt::Key_Enter, Qt::KeypadModifier},
      {"Enter in the ID box", "编辑框3", Qt::Key_Return, {}},
      {"Enter on the focused button", "按钮1", Qt::Key_Return, {}},
  };
  const std::string address = standin->DirectAddress("127.0.0.1:" + std::to_string(standin->Port()), kDownloadId);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddressBox()->clear();
    RefreshAndTypeTheCode(kDownloadId);
    Control(c.control)->setFocus();
    Settle();

    QTest::keyClick(Control(c.control), c.key, c.keys);
    Settle();

    EXPECT_EQ(AddressBox()->toPlainText().toStdString(), address);
    EXPECT_EQ(IdBox()->text(), "");
    EXPECT_EQ(CodeBox()->text(), "");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), AddressBox());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(AddressBox(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), address);
  }
}

TEST_F(MainWindowTest, F1ShowsTheHelpWhereverTheFocusIs) {
  for (const char* control : {"编辑框1", "按钮1", "编辑框2"}) {
    SCOPED_TRACE(control);
    Control(control)->setFocus();
    messages.clear();
    AnswerNextMessageBox();
    QTest::keyClick(Control(control), Qt::Key_F1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("下载ID：\n"))) << messages[0].toStdString();
  }
  EXPECT_TRUE(standin->Requests().empty());
}

TEST_F(MainWindowTest, TabGoesDownTheWindow) {
  EXPECT_EQ(TabWalkFrom(IdBox(), 5),
            QStringList({QString::fromUtf8("编辑框3"), QString::fromUtf8("编辑框1"), QString::fromUtf8("按钮1"),
                         QString::fromUtf8("编辑框2"), QString::fromUtf8("编辑框3")}));
}

TEST_F(MainWindowTest, AnAddressEnablesCopyOpenAndDownloadWhichTabReachesAfterTheAddressBox) {
  for (const char* name : {"按钮2", "按钮3", "按钮4"}) EXPECT_FALSE(Control(name)->isEnabled()) << name;
  ASSERT_FALSE(ResolveAnAddress().empty());
  for (const char* name : {"按钮2", "按钮3", "按钮4"}) EXPECT_TRUE(Control(name)->isEnabled()) << name;

  EXPECT_EQ(TabWalkFrom(AddressBox(), 5),
            QStringList({QString::fromUtf8("编辑框2"), QString::fromUtf8("按钮2"), QString::fromUtf8("按钮3"),
                         QString::fromUtf8("按钮4"), QString::fromUtf8("编辑框3")}));
}

TEST_F(MainWindowTest, CopyPutsTheResolvedAddressOnTheClipboardAndThePrimarySelection) {
  const std::string address = ResolveAnAddress();
  ASSERT_EQ(address, standin->DirectAddress("127.0.0.1:" + std::to_string(standin->Port()), kDownloadId));
  // What was typed over the box since is not the address.
  AddressBox()->setPlainText("typed over");
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText("before", QClipboard::Clipboard);
  if (clipboard->supportsSelection()) clipboard->setText("before", QClipboard::Selection);

  CopyButton()->setFocus();
  QTest::keyClick(CopyButton(), Qt::Key_Space);

  EXPECT_EQ(clipboard->text(QClipboard::Clipboard).toStdString(), address);
  if (clipboard->supportsSelection()) {
    EXPECT_EQ(clipboard->text(QClipboard::Selection).toStdString(), address);
  }
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowTest, OpenHandsTheResolvedAddressToTheDesktopsHandler) {
  AddressCatcher handler;
  QDesktopServices::setUrlHandler("http", &handler, "Open");
  const std::string address = ResolveAnAddress();

  QTest::mouseClick(NamedButton("按钮3"), Qt::LeftButton);
  QDesktopServices::unsetUrlHandler("http");

  ASSERT_EQ(handler.opened.size(), 1);
  EXPECT_EQ(handler.opened[0].toString().toStdString(), address);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowTest, DownloadSavesTheFileByteForByteWithTheSessionsCookieAndSaysWhere) {
  StandinBehaviour behaviour;
  behaviour.fileBytes = 3 * 1024 * 1024 + 17;
  standin->SetBehaviour(behaviour);
  ASSERT_FALSE(ResolveAnAddress().empty());
  const std::string session = CurrentSession();
  standin->ClearRequests();

  QTest::mouseClick(DownloadButton(), Qt::LeftButton);
  EXPECT_FALSE(DownloadButton()->isEnabled()) << "one download at a time";
  EXPECT_TRUE(ProgressBar()->isVisible());
  EXPECT_EQ(ProgressBar()->maximum(), 0) << "busy until the first figures come";
  EXPECT_TRUE(CancelButton()->isVisible());
  EXPECT_TRUE(CancelButton()->isEnabled());
  ASSERT_TRUE(WaitForDownloadToEnd());

  const std::string path = Folder() + "/file.bin";
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  EXPECT_TRUE(FileContents(path) == StandinFile(behaviour.fileBytes)) << "not the stand-in's file";
  EXPECT_EQ(FolderListing(), std::vector<std::string>{"file.bin"});
  EXPECT_EQ(StatusLabel()->text(), QString::fromUtf8("已保存到：\n") + QString::fromStdString(path));
  EXPECT_EQ(ProgressBar()->maximum(), 100);
  EXPECT_EQ(ProgressBar()->value(), 100);
  EXPECT_FALSE(CancelButton()->isEnabled());
  std::size_t fileRequests = 0;
  for (const StandinRequest& request : standin->Requests()) {
    if (!request.target.starts_with("/download/")) continue;
    fileRequests += request.method == "GET";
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
  ASSERT_FALSE(ResolveAnAddress().empty());
  QTest::mouseClick(DownloadButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitForProgressShown());
  EXPECT_TRUE(StatusLabel()->text().contains(QString::fromUtf8(" / 4.0 MB（"))) << StatusLabel()->text().toStdString();
  EXPECT_EQ(ProgressBar()->maximum(), 100);
  EXPECT_LE(ProgressBar()->value(), 25);

  // A new captcha and a new resolution while the transfer hangs.
  standin->ClearRequests();
  AddressBox()->clear();
  const std::string address = ResolveAnAddress();
  EXPECT_EQ(address, standin->DirectAddress("127.0.0.1:" + std::to_string(standin->Port()), kDownloadId));
  EXPECT_EQ(RequestCount("GET", "/downcode.php"), 1u);
  EXPECT_EQ(RequestCount("POST", "/downcode.php"), 1u);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(DownloadButton()->isEnabled()) << "the first download still runs";
  EXPECT_TRUE(CopyButton()->isEnabled());

  QTest::mouseClick(CancelButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitForDownloadToEnd());

  EXPECT_TRUE(messages.isEmpty()) << "a cancel asked for is said beside the bar";
  EXPECT_EQ(StatusLabel()->text(), QString::fromUtf8("下载已取消\n已下载的部分已保留，再次下载时从中断处继续。"));
  EXPECT_EQ(FolderListing(), (std::vector<std::string>{"file.bin.part", "file.bin.part.resume"}));
  const auto kept = std::filesystem::file_size(Folder() + "/file.bin.part");
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, behaviour.cutAfterBytes);

  // 下载 again, the transfer no longer cut: it resumes from the .part.
  behaviour.cutAfterBytes = 0;
  standin->SetBehaviour(behaviour);
  standin->ClearRequests();
  QTest::mouseClick(DownloadButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitForDownloadToEnd());
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  EXPECT_EQ(FolderListing(), std::vector<std::string>{"file.bin"});
  EXPECT_TRUE(FileContents(Folder() + "/file.bin") == StandinFile(behaviour.fileBytes)) << "not the stand-in's file";
  bool resumed = false;
  for (const StandinRequest& request : standin->Requests()) {
    resumed |= request.method == "GET" && request.Header("Range") == "bytes=" + std::to_string(kept) + "-";
  }
  EXPECT_TRUE(resumed);
}

TEST_F(MainWindowTest, AFailedDownloadIsToldInAMessageBoxAndTheButtonWorksAgain) {
  CloseAllFormWindows();
  mainWindow_.reset();
  mainWindow_ = std::make_unique<MainWindow>(*session_, Folder() + "/missing");
  LoadStartWindow(mainWindow_->Form());
  ASSERT_FALSE(ResolveAnAddress().empty());
  AnswerNextMessageBox();

  QTest::mouseClick(DownloadButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitForDownloadToEnd());

  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("无法在下载文件夹中建立文件"))) << messages[0].toStdString();
  EXPECT_FALSE(CancelButton()->isEnabled());
  EXPECT_TRUE(FolderListing().empty());
}

TEST_F(MainWindowTest, ClosingDuringADownloadAsksAndOnlyYesStopsItKeepingThePart) {
  StandinBehaviour behaviour;
  behaviour.cutAfterBytes = 512 * 1024;
  behaviour.stallAtCut = true;
  behaviour.cutAnswers = 1000;
  standin->SetBehaviour(behaviour);
  ASSERT_FALSE(ResolveAnAddress().empty());
  QTest::mouseClick(DownloadButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitForProgressShown());

  QStringList asked;
  const auto answer = [&](const char* button) {
    WhenMessageBoxShows([&asked, button](MessageBoxDialog& box) {
      asked.push_back(box.ShownText());
      EXPECT_EQ(box.Buttons().size(), 2);
      for (QAbstractButton* shown : box.Buttons()) {
        if (shown->text().startsWith(QString::fromUtf8(button))) shown->click();
      }
    });
  };
  answer("否");
  window_->close();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], QString::fromUtf8("文件还在下载，要停止下载并关闭窗口吗？\n"
                                        "已下载的部分会保留，再次下载时从中断处继续。"));
  EXPECT_TRUE(IsWindowLoaded("MainWindow"));
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(CancelButton()->isEnabled()) << "the download goes on";

  answer("是");
  window_->close();
  ASSERT_EQ(asked.size(), 2);
  EXPECT_FALSE(IsWindowLoaded("MainWindow"));
  // The answer cancelled it: the wait ends at once.
  mainWindow_->StopDownload();
  // The end of the download reaches a window that has gone.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(FolderListing(), (std::vector<std::string>{"file.bin.part", "file.bin.part.resume"}));
}

// The application's palette or font for one test, and the window loaded
// afresh under it.
class MainWindowUnderSystemLook : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    QApplication::setPalette(palette_);
    QApplication::setFont(font_);
  }
  void Reload() {
    CloseAllFormWindows();
    LoadStartWindow(mainWindow_->Form());
    window_ = FindFormWindow("MainWindow");
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  }

 private:
  const QPalette palette_ = QApplication::palette();
  const QFont font_ = QApplication::font();
};

TEST_F(MainWindowUnderSystemLook, TypedTextShowsInEveryBoxUnderADarkTheme) {
  // Light text on dark boxes: the theme's colours.
  QApplication::setPalette(QPalette(QColor(40, 40, 40)));
  ASSERT_NO_FATAL_FAILURE(Reload());
  IdBox()->setText("WWWW");
  CodeBox()->setText("WWWW");
  AddressBox()->setPlainText("WWWW");
  for (QWidget* box : {static_cast<QWidget*>(IdBox()), static_cast<QWidget*>(CodeBox()),
                       static_cast<QWidget*>(AddressBox())}) {
    SCOPED_TRACE(box->objectName().toStdString());
    const QImage shot = box->grab().toImage();
    // Right of the short text, inside the frame.
    const QColor background = shot.pixelColor(shot.width() - 6, shot.height() / 2);
    EXPECT_EQ(background, QColor(Qt::white));
    int ink = 0;
    for (int y = 3; y < shot.height() - 3; ++y) {
      for (int x = 3; x < shot.width() - 3; ++x) {
        const QColor pixel = shot.pixelColor(x, y);
        ink += std::abs(pixel.lightness() - background.lightness()) > 128;
      }
    }
    EXPECT_GE(ink, 20) << "the typed text cannot be told from the background";
  }
}

TEST_F(MainWindowUnderSystemLook, TextsFitTheirControlsUnderALargerSystemFont) {
  QFont large = QApplication::font();
  large.setPointSize(12);
  QApplication::setFont(large);
  ASSERT_NO_FATAL_FAILURE(Reload());
  for (const char* name : {"标签4", "标签3", "标签2", "标签1"}) {
    SCOPED_TRACE(name);
    auto* label = qobject_cast<QLabel*>(Control(name));
    const QSize text = QFontMetrics(label->font()).size(Qt::TextSingleLine, label->text());
    EXPECT_LE(text.width(), label->contentsRect().width()) << label->text().toStdString();
    EXPECT_LE(text.height(), label->contentsRect().height()) << label->text().toStdString();
  }
  EXPECT_LE(Button()->sizeHint().width(), Button()->width());
  EXPECT_LE(QFontMetrics(IdBox()->font()).height(), IdBox()->contentsRect().height());
}

TEST(HelpText, GivesAnExamplePageOnTheServiceHost) {
  EXPECT_EQ(HelpText("127.0.0.1:8080").Str(),
            Gbk("下载ID：\r\n  假如kavoro网盘页面的地址是http://127.0.0.1:8080/file/aeea4f9608859d09.html\r\n"
                "那么下载ID就为 aeea4f9608859d09"));
}

void SayGoodbye() { std::fprintf(stderr, "exit routines ran\n"); }

using StartProgramDeathTest = FormTest;

TEST_F(StartProgramDeathTest, ClosingTheWindowRunsTheExitRoutinesAndExits0) {
  EXPECT_EXIT(
      {
        QTimer::singleShot(50, [] {
          RegisterExitRoutine(SayGoodbye);
          FindFormWindow("MainWindow")->close();
        });
        StartProgram("127.0.0.1:1", "127.0.0.1:1", ".");
      },
      testing::ExitedWithCode(0), testing::HasSubstr("exit routines ran\n"));
}

}  // namespace

#include "main_window_test.moc"
