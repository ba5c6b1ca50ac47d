// MainWindow as the Qt backend draws it: the frame, the icon, each
// control's widget, fonts, cursors and colours, a dark theme and a larger
// system font, the context menu's paste, the primary selection and the
// desktop's handler of addresses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <map>

#include "app/main_window.h"
#include "runtime/window/qt/form_controls.h"
#include "tools/standin/standin_server.h"
#include "window_driver.h"

using namespace kavoro;

// Stands in for the desktop's handler of http addresses.
class AddressCatcher : public QObject {
  Q_OBJECT

 public:
  // The addresses handed to Open, in order.
  QList<QUrl> opened;

 public slots:
  // QDesktopServices calls this slot by the name given to setUrlHandler, so it must stay a slot
  // named Open.
  void Open(const QUrl& url) { opened.push_back(url); }
};

namespace {

// The download ID pasted into the ID box as it stands.
constexpr char kDownloadId[] = "aeea4f9608859d09";

// Starts one standin server for the whole suite; each test opens a fresh MainWindow on a new
// session against it, and TearDown puts back the palette and font that were captured when the
// fixture was built.
class QtMainWindow : public testing::Test {
 protected:
  // Shared by all tests, so recorded requests pile up across tests until ClearRequests.
  static void SetUpTestSuite() { standin = std::make_unique<Standin>(); }
  static void TearDownTestSuite() { standin.reset(); }

  void SetUp() override { Open(); }
  void TearDown() override {
    // The window goes first, then the application's palette and font are put back for the next
    // test.
    mainWindow_.reset();
    QApplication::setPalette(palette_);
    QApplication::setFont(font_);
  }

  // Loaded afresh, under the application's palette and font of the moment.
  void Open() {
    // The old window is destroyed before session_ is replaced, because MainWindow is given a
    // reference to *session_.
    mainWindow_.reset();
    const std::string port = std::to_string(standin->Port());
    session_ = std::make_unique<ServiceSession>(Text("127.0.0.1:" + port), Text("localhost:" + port),
                                                net::MakeHttpClient);
    mainWindow_ = std::make_unique<MainWindow>(program_, *session_, "/nonexistent");
    ASSERT_TRUE(mainWindow_->Load().has_value());
    // The window is taken as the application's active window once the driver has activated it.
    ASSERT_TRUE(driver_->Activate());
    window_ = QApplication::activeWindow();
  }
  // Controls are found by object name, which is the form's control name.
  QWidget* Control(const char* name) { return window_->findChild<QWidget*>(QString::fromUtf8(name)); }
  template <typename Widget>
  Widget* ControlAs(const char* name) {
    return qobject_cast<Widget*>(Control(name));
  }
  // Three rounds, because session work can post events whose handling starts more session work.
  void Settle() {
    for (int round = 0; round < 3; ++round) {
      mainWindow_->WaitForSessionWork();
      driver_->HandlePendingEvents();
    }
  }
  // Counts GET requests for /downcode.php, the captcha fetches, recorded since the last
  // ClearRequests.
  std::size_t CaptchaRequests() const {
    std::size_t count = 0;
    for (const StandinRequest& request : standin->Requests()) count += request.target == "/downcode.php" && request.method == "GET";
    return count;
  }
  // Presses the picture box to fetch a captcha, pastes the ID and the standin's current code for
  // this session's cookie, clicks 按钮1 and returns the address box's text.
  std::string ResolveAnAddress() {
    driver_->Press("图片框1");
    Settle();
    driver_->Paste("编辑框3", kDownloadId);
    driver_->Paste("编辑框1", standin->CurrentCode(SessionInCookies(session_->CookieJar().View())));
    driver_->Click("按钮1");
    Settle();
    return driver_->Text("编辑框2");
  }

  static std::unique_ptr<Standin> standin;
  const QPalette palette_ = QApplication::palette();
  const QFont font_ = QApplication::font();
  Program program_{TestBackend()};
  std::unique_ptr<ServiceSession> session_;
  std::unique_ptr<MainWindow> mainWindow_;
  // Built with the fixture, before SetUp calls Open, so Open can activate the window through it.
  std::unique_ptr<WindowDriver> driver_ = DriveWindow("MainWindow");
  QWidget* window_ = nullptr;
};

std::unique_ptr<Standin> QtMainWindow::standin;

TEST_F(QtMainWindow, IsAFixedCentredWindowOfTheGivenOuterSizeOnTheClassicFace) {
  EXPECT_EQ(window_->windowTitle(), QString::fromUtf8("kavoro取下载地址"));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The outer frame is 322 x 399, centred on the primary screen with integer division.
  EXPECT_EQ(window_->frameGeometry(), QRect((screen.width() - 322) / 2, (screen.height() - 399) / 2, 322, 399));
  // Equal minimum and maximum sizes make the window fixed.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  const Qt::WindowFlags flags = window_->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
  const QList<QSize> sizes = window_->windowIcon().availableSizes();
  // The icon must carry each of these square sizes.
  for (int size : {16, 24, 32, 48, 64}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

TEST_F(QtMainWindow, ControlsStandWhereTheFormPutsThemWithTheirFontsAndCursors) {
  // Listed in the window's child order, which the loop checks control by control.
  const struct {
    const char* name;
    const char* kind;
    QRect geometry;
    int fontPixels;  // 12: the default GUI font the window was laid out for
    bool underline;
    bool red;
    Qt::CursorShape cursor;
    bool tabStop;
    const char* accessibleName;
  } controls[] = {
      {"标签4", "QLabel", {92, 288, 136, 16}, 12, false, false, Qt::ArrowCursor, false, ""},
      {"标签3", "QLabel", {80, 40, 88, 16}, 12, true, true, Qt::PointingHandCursor, false, ""},
      {"标签2", "QLabel", {8, 16, 40, 16}, 12, false, false, Qt::ArrowCursor, false, ""},
      {"编辑框3", "QLineEdit", {51, 10, 155, 25}, 12, false, false, Qt::IBeamCursor, true, "下载ID"},
      {"编辑框2", "QPlainTextEdit", {5, 172, 224, 112}, 12, false, false, Qt::IBeamCursor, true, "下载地址"},
      {"标签1", "QLabel", {20, 99, 68, 19}, 12, true, false, Qt::PointingHandCursor, false, ""},
      {"编辑框1", "QLineEdit", {117, 63, 86, 32}, 19, false, false, Qt::IBeamCursor, true, "验证码"},
      {"图片框1", "QFrame", {19, 64, 85, 34}, 12, false, false, Qt::PointingHandCursor, false, "验证码图片"},
      {"按钮1", "QPushButton", {16, 128, 192, 40}, 12, false, false, Qt::ArrowCursor, true, ""},
      {"按钮2", "QPushButton", {236, 172, 72, 25}, 12, false, false, Qt::ArrowCursor, true, "复制下载地址"},
      {"按钮3", "QPushButton", {236, 201, 72, 25}, 12, false, false, Qt::ArrowCursor, true, "打开下载地址"},
      {"按钮4", "QPushButton", {236, 230, 72, 25}, 12, false, false, Qt::ArrowCursor, true, "下载文件"},
      {"进度条1", "QProgressBar", {5, 310, 224, 18}, 12, false, false, Qt::ArrowCursor, false, "下载进度"},
      {"按钮5", "QPushButton", {236, 307, 72, 24}, 12, false, false, Qt::ArrowCursor, true, "取消下载"},
      {"标签5", "QLabel", {5, 334, 303, 30}, 12, false, false, Qt::ArrowCursor, false, ""},
  };
  // Only direct children: the table must account for every one of them.
  const QList<QWidget*> children = window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), std::size(controls));
  const QFont defaultFont = QApplication::font();
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    const auto& c = controls[i];
    SCOPED_TRACE(c.name);
    QWidget* control = Control(c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(children[static_cast<qsizetype>(i)], control) << "control order";
    EXPECT_TRUE(control->inherits(c.kind));
    EXPECT_EQ(control->geometry(), c.geometry);
    EXPECT_EQ(control->accessibleName(), QString::fromUtf8(c.accessibleName));
    const QFont font = control->font();
    EXPECT_EQ(font.pixelSize(), c.fontPixels);
    EXPECT_EQ(font.family(), defaultFont.family());
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_EQ(font.underline(), c.underline);
    EXPECT_EQ(control->palette().color(QPalette::WindowText), c.red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    // The edit boxes' I-beam is shown over their text area.
    auto* lines = qobject_cast<QPlainTextEdit*>(control);
    // A QPlainTextEdit shows its cursor on its viewport, not on the widget itself.
    EXPECT_EQ((lines ? lines->viewport() : control)->cursor().shape(), c.cursor);
    // Only the edit boxes and buttons take focus by Tab.
    EXPECT_EQ(bool(control->focusPolicy() & Qt::TabFocus), c.tabStop);
  }
  auto* address = ControlAs<QPlainTextEdit>("编辑框2");
  EXPECT_EQ(address->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(address->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(address->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(address->isReadOnly());
  EXPECT_FALSE(ControlAs<QPushButton>("按钮1")->isDefault());
  // The ID box's caption label is its buddy.
  EXPECT_EQ(ControlAs<QLabel>("标签2")->buddy(), Control("编辑框3")) << "the caption labels the ID box";
}

// The pixels of a control whose lightness differs clearly from the
// control's background: its ink. The red help label on the light face
// differs by 112 of 255, black on the dark theme's grey by 40.
int InkAgainstBackground(const QImage& shot, QColor background) {
  // Counts pixels whose lightness differs from the background by more than 100: a difference of
  // 112 counts, one of 40 does not.
  int ink = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) ink += std::abs(shot.pixelColor(x, y).lightness() - background.lightness()) > 100;
  }
  return ink;
}

// What most of a control is drawn in: its background.
QColor MostCommonColour(const QImage& shot) {
  // On a tie, max_element keeps the first of the most common colours in QRgb order.
  std::map<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
  }
  return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                  return a.second < b.second;
                })->first);
}

TEST_F(QtMainWindow, UnderADarkThemeEveryTextKeepsTheContrastTheFormWasMadeWith) {
  // Light text on dark grey: the theme's colours.
  QApplication::setPalette(QPalette(QColor(40, 40, 40)));
  ASSERT_NO_FATAL_FAILURE(Open());
  // Every box gets text, and 标签5 gets text below, so each control has ink to find.
  driver_->Paste("编辑框3", "WWWW");
  driver_->Paste("编辑框1", "WWWW");
  driver_->Paste("编辑框2", "WWWW");
  ControlAs<QLabel>("标签5")->setText(QString::fromUtf8("已保存到："));
  for (const char* name : {"标签4", "标签3", "标签2", "标签1", "标签5", "编辑框3", "编辑框1", "编辑框2"}) {
    SCOPED_TRACE(name);
    const QImage shot = Control(name)->grab().toImage();
    const QColor background = MostCommonColour(shot);
    EXPECT_GT(background.lightness(), 200) << "the form's light background, not the theme's dark one";
    EXPECT_GE(InkAgainstBackground(shot, background), 20) << "the text cannot be told from its background";
  }
  const QImage window = window_->grab().toImage();
  // (310, 5) lies right of every control, on the window's own face.
  EXPECT_GT(window.pixelColor(310, 5).lightness(), 200) << "no label sits as a light patch on a dark window";
}

TEST_F(QtMainWindow, TextsFitTheirControlsUnderALargerSystemFont) {
  QFont large = QApplication::font();
  // Twelve points stands for a larger system font.
  large.setPointSize(12);
  QApplication::setFont(large);
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const char* name : {"标签4", "标签3", "标签2", "标签1"}) {
    SCOPED_TRACE(name);
    auto* label = ControlAs<QLabel>(name);
    // The single-line text must fit inside the label's contents rectangle in both width and
    // height.
    const QSize text = QFontMetrics(label->font()).size(Qt::TextSingleLine, label->text());
    EXPECT_LE(text.width(), label->contentsRect().width()) << label->text().toStdString();
    EXPECT_LE(text.height(), label->contentsRect().height()) << label->text().toStdString();
  }
  EXPECT_LE(ControlAs<QPushButton>("按钮1")->sizeHint().width(), Control("按钮1")->width());
  EXPECT_LE(QFontMetrics(Control("编辑框3")->font()).height(), Control("编辑框3")->contentsRect().height());
}

TEST_F(QtMainWindow, PastingIntoTheIdBoxFromItsContextMenuFetchesOneCaptcha) {
  // Cleared so the count covers only this test.
  standin->ClearRequests();
  auto* idBox = ControlAs<QLineEdit>("编辑框3");
  QGuiApplication::clipboard()->setText(kDownloadId);
  // Focusing the ID box fetches one captcha.
  driver_->Click("编辑框3");
  QTRY_COMPARE(QApplication::focusWidget(), idBox);
  Settle();
  ASSERT_EQ(CaptchaRequests(), 1u);

  // A synthetic right-click at the box's centre opens its standard context menu.
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, idBox->rect().center(),
                               idBox->mapToGlobal(idBox->rect().center()));
  QApplication::sendEvent(idBox, &rightClick);
  QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  // The menu's entries carry their shortcut after a tab, whatever the language.
  const QString pasteKeys = '\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  // The entry ending with the native paste shortcut is taken, whatever its label's language.
  QAction* paste = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text().endsWith(pasteKeys)) paste = action;
  }
  ASSERT_NE(paste, nullptr);
  ASSERT_TRUE(paste->isEnabled());
  // Making paste the active entry and pressing Return triggers it.
  menu->setActiveAction(paste);
  QTest::keyClick(menu, Qt::Key_Return);
  QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
  Settle();

  EXPECT_EQ(idBox->text(), kDownloadId);
  // Focus coming back to the box when the menu closes must not fetch another captcha.
  EXPECT_EQ(CaptchaRequests(), 1u) << "the menu's closing is no new focus";
}

TEST_F(QtMainWindow, CopyFillsThePrimarySelectionTooAndOpenHandsTheAddressToTheDesktop) {
  const std::string address = ResolveAnAddress();
  ASSERT_FALSE(address.empty());
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Where a primary selection exists, it is seeded with other text so the check shows that copying
  // overwrote it.
  if (clipboard->supportsSelection()) clipboard->setText("before", QClipboard::Selection);
  driver_->Click("按钮2");
  EXPECT_EQ(clipboard->text(QClipboard::Clipboard).toStdString(), address);
  if (clipboard->supportsSelection()) {
    EXPECT_EQ(clipboard->text(QClipboard::Selection).toStdString(), address);
  }

  AddressCatcher handler;
  // Http addresses go to the catcher only while 按钮3 is clicked; unsetting afterwards returns them
  // to the desktop for later tests.
  QDesktopServices::setUrlHandler("http", &handler, "Open");
  driver_->Click("按钮3");
  QDesktopServices::unsetUrlHandler("http");
  // Exactly one address is opened, and it is the resolved one.
  ASSERT_EQ(handler.opened.size(), 1);
  EXPECT_EQ(handler.opened[0].toString().toStdString(), address);
}

}  // namespace

#include "qt_main_window_test.moc"
