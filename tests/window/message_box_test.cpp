/*
 * These tests drive MessageBoxDialog in Qt through the FormTest fixture. WhenMessageBoxShows sets
 * a callback that receives the open dialog, and that callback must close the box, usually by
 * clicking a button, so that ShowMessageBox can return its answer. The tests cover the title,
 * text, icon, buttons, answer codes for each style, modality, window flags and fixed size. They
 * also cover pages too long to fit or to lay out, and a box asked for from another thread, which
 * must still be shown on the window's thread.
 */
#include "runtime/window/message_box.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <atomic>
#include <thread>

#include "runtime/window/program.h"
#include "window_testing.h"

using namespace kavoro;

namespace {

using Button = QDialogButtonBox::StandardButton;

// QDialogButtonBox::button returns null for a button that the style did not create.
QPushButton* ButtonOf(MessageBoxDialog& box, Button button) {
  return box.findChild<QDialogButtonBox*>()->button(button);
}

using MessageBox = FormTest;

// SP_CustomBase stands for no standard icon. The box is application modal, so it blocks input to
// every window.
TEST_F(MessageBox, Style0HasTheDefaultTitleOneOkButtonAndNoIcon) {
  WhenMessageBoxShows([](MessageBoxDialog& box) {
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("信息："));
    EXPECT_EQ(box.ShownText(), QString::fromUtf8("第一行\n第二行"));
    EXPECT_EQ(box.Icon(), QStyle::SP_CustomBase);
    ASSERT_EQ(box.Buttons().size(), 1);
    EXPECT_EQ(box.Buttons().first(), ButtonOf(box, QDialogButtonBox::Ok));
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    box.Buttons().first()->click();
  });
  EXPECT_EQ(ShowMessageBox(Gbk("第一行\r\n第二行")), kAnsweredOk);
}

TEST_F(MessageBox, AGivenTitleReplacesTheDefault) {
  WhenMessageBoxShows([](MessageBoxDialog& box) {
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("标题"));
    box.Buttons().first()->click();
  });
  // The third argument gives a title in GBK, which replaces the default one.
  ShowMessageBox("x", 0, Text(Gbk("标题")));
}

// Enter answers with the default button, which DefaultButton2 and DefaultButton3 move. Escape and
// the close box answer Cancel where that button exists, and OK under style 0.
TEST_F(MessageBox, AnswersTellTheButtonThatClosedTheBox) {
  enum Action { Click, Enter, Escape, CloseBox };
  struct Case {
    int style;
    Action action;
    Button button;
    int answer;
  } cases[] = {
      {0, Click, Button::Ok, kAnsweredOk},
      {0, Enter, Button::NoButton, kAnsweredOk},
      {0, Escape, Button::NoButton, kAnsweredOk},
      {0, CloseBox, Button::NoButton, kAnsweredOk},
      {kMessageBoxOkCancel, Click, Button::Cancel, kAnsweredCancel},
      {kMessageBoxOkCancel, Escape, Button::NoButton, kAnsweredCancel},
      {kMessageBoxOkCancel | kMessageBoxDefaultButton2, Enter, Button::NoButton, kAnsweredCancel},
      {kMessageBoxAbortRetryIgnore, Click, Button::Abort, kAnsweredAbort},
      {kMessageBoxAbortRetryIgnore, Click, Button::Retry, kAnsweredRetry},
      {kMessageBoxAbortRetryIgnore, Click, Button::Ignore, kAnsweredIgnore},
      {kMessageBoxAbortRetryIgnore | kMessageBoxDefaultButton3, Enter, Button::NoButton, kAnsweredIgnore},
      {kMessageBoxYesNoCancel, Click, Button::Yes, kAnsweredYes},
      {kMessageBoxYesNoCancel, Click, Button::No, kAnsweredNo},
      {kMessageBoxYesNoCancel, CloseBox, Button::NoButton, kAnsweredCancel},
      {kMessageBoxYesNo, Click, Button::No, kAnsweredNo},
      {kMessageBoxRetryCancel, Click, Button::Retry, kAnsweredRetry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + ", action " + std::to_string(c.action));
    // c is captured by reference. This works because the callback runs inside this iteration's
    // ShowMessageBox, while c is still alive.
    WhenMessageBoxShows([&c](MessageBoxDialog& box) {
      switch (c.action) {
        case Click:
          ButtonOf(box, c.button)->click();
          break;
        case Enter:
          QTest::keyClick(&box, Qt::Key_Return);
          break;
        case Escape:
          QTest::keyClick(&box, Qt::Key_Escape);
          break;
        case CloseBox:
          box.close();
          break;
      }
    });
    EXPECT_EQ(ShowMessageBox("x", c.style), c.answer);
  }
}

// After Escape and close the box must still be visible. The Yes click then gives the answer.
TEST_F(MessageBox, WithoutACancelButtonEscapeAndTheCloseBoxDoNothing) {
  WhenMessageBoxShows([](MessageBoxDialog& box) {
    QTest::keyClick(&box, Qt::Key_Escape);
    box.close();
    EXPECT_TRUE(box.isVisible());
    ButtonOf(box, Button::Yes)->click();
  });
  EXPECT_EQ(ShowMessageBox("x", kMessageBoxYesNo), kAnsweredYes);
}

// Each icon flag in the style maps to one Qt standard pixmap.
TEST_F(MessageBox, IconsFollowTheStyle) {
  const std::pair<int, QStyle::StandardPixmap> cases[] = {
      {kMessageBoxIconStop, QStyle::SP_MessageBoxCritical},
      {kMessageBoxIconQuestion, QStyle::SP_MessageBoxQuestion},
      {kMessageBoxIconExclamation, QStyle::SP_MessageBoxWarning},
      {kMessageBoxIconInformation, QStyle::SP_MessageBoxInformation},
  };
  for (const auto& [style, icon] : cases) {
    SCOPED_TRACE(style);
    WhenMessageBoxShows([icon = icon](MessageBoxDialog& box) {
      EXPECT_EQ(box.Icon(), icon);
      box.Buttons().first()->click();
    });
    ShowMessageBox("x", style);
  }
}

void Clicked();
// Counts calls of the button routine below. It is shared across tests, so a test resets it before
// relying on it.
int clicks = 0;
void Clicked() { ++clicks; }

constexpr ControlForm kButtonOnly[] = {
    {.name = "button", .kind = ControlKind::PushButton, .left = 10, .top = 10, .width = 80, .height = 30,
     .text = "press", .tabStop = true},
};
const ControlEvents kButtonEvents[] = {{.control = "button", .clicked = Clicked}};
const WindowForm kButtonForm{.name = "owner", .caption = "owner", .outerWidth = 150, .outerHeight = 100,
                             .controls = kButtonOnly, .events = kButtonEvents};

// The click goes through the window system at the button's centre. While the box is open it must
// not reach Clicked. Once the box is closed and the window is active again, the same click counts
// exactly once.
TEST_F(MessageBox, TheWindowTakesNoInputWhileTheBoxIsOpen) {
  LoadStartWindow(kButtonForm);
  QWidget* window = FindFormWindow("owner");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const QPoint button = FindControl("owner", "button")->geometry().center();
  clicks = 0;
  WhenMessageBoxShows([&](MessageBoxDialog& box) {
    // Through the window system, as a user's click comes.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button);
    EXPECT_EQ(clicks, 0);
    box.Buttons().first()->click();
  });
  ShowMessageBox("x");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button);
  EXPECT_EQ(clicks, 1);
}

// 3000 lines of markup-like text, plus 20000 x's on one line. The box frame and the OK button must
// lie within the screen's available area, and a vertical scroll bar must show. ShownText must
// match the source length minus its CRs, so the tags are kept as plain text.
TEST_F(MessageBox, AWholePageStaysOnTheScreenAndScrolls) {
  std::string page;
  for (int line = 0; line < 3000; ++line) page += "<p>第" + std::to_string(line) + "行 some text</p>\r\n";
  page += std::string(20000, 'x');
  WhenMessageBoxShows([&](MessageBoxDialog& box) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box.frameGeometry())) << "box " << box.frameGeometry().height() << " high";
    QWidget* ok = box.Buttons().first();
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    EXPECT_TRUE(box.TextView()->verticalScrollBar()->isVisible());
    EXPECT_EQ(box.ShownText().size(), QString::fromUtf8(page).remove('\r').size());
    box.Buttons().first()->click();
  });
  ShowMessageBox(Gbk(page));
}

// Both a short text and a wrapping one must give a dialog with only a title and a close button.
// Its minimum and maximum sizes must be equal, and it must have that size.
TEST_F(MessageBox, HasACloseButtonOnlyAndAFixedSize) {
  for (const char* text : {"x", "a longer text that wraps over more than one line of the box, and then some more"}) {
    SCOPED_TRACE(text);
    WhenMessageBoxShows([](MessageBoxDialog& box) {
      const Qt::WindowFlags flags = box.windowFlags();
      EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
      EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
      EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
      EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
      for (Qt::WindowType absent :
           {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint}) {
        EXPECT_FALSE(flags.testFlag(absent)) << absent;
      }
      EXPECT_EQ(box.minimumSize(), box.maximumSize());
      EXPECT_EQ(box.size(), box.minimumSize());
      box.Buttons().first()->click();
    });
    ShowMessageBox(Gbk(text));
  }
}

// A page of megabytes, some of it on one line, as a broken service may send.
TEST_F(MessageBox, APageTooLongToLayOutShowsCutAndCopiesWhole) {
#if defined(__SANITIZE_THREAD__)
  // Qt draws a box this large with the help of its own worker threads, whose
  // hand-overs go through locks the thread checker cannot see. The test is
  // about layout and copying, not threads, and runs in every other build.
  GTEST_SKIP() << "Qt's own worker threads are opaque to ThreadSanitizer";
#endif
  // The page is over 2 MiB of lines followed by 1 MiB of x's on one line. The view must show a
  // shorter prefix ending in U+2026, and chopped(1) drops that ellipsis before the prefix check.
  // ShownText and Ctrl+C must still give the whole text. The clipboard is cleared first so an
  // older value cannot pass, and the box must be active so the key reaches it.
  std::string page;
  while (page.size() < (2 << 20)) page += "<p>第" + std::to_string(page.size()) + "行</p>\r\n";
  page += std::string(1 << 20, 'x');
  const QString whole = QString::fromUtf8(page).remove('\r');
  WhenMessageBoxShows([&](MessageBoxDialog& box) {
    const QString shown = box.TextView()->toPlainText();
    EXPECT_LT(shown.size(), whole.size());
    EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(box.ShownText(), whole);
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
    box.Buttons().first()->click();
  });
  EXPECT_EQ(ShowMessageBox(Gbk(page)), kAnsweredOk);
}

// The asker thread calls ShowMessageBox, and answer stays -1 until that call returns. QTRY_VERIFY
// keeps this thread's event loop running meanwhile, and the callback must find itself on this
// thread.
TEST_F(MessageBox, ABoxAskedForOnAnotherThreadIsShownByTheWindowThread) {
  QThread* shownOn = nullptr;
  WhenMessageBoxShows([&](MessageBoxDialog& box) {
    shownOn = QThread::currentThread();
    ButtonOf(box, Button::No)->click();
  });
  std::atomic<int> answer{-1};
  std::thread asker([&] { answer = ShowMessageBox("x", kMessageBoxYesNo); });
  QTRY_VERIFY(answer != -1);
  asker.join();
  EXPECT_EQ(answer, kAnsweredNo);
  EXPECT_EQ(shownOn, QThread::currentThread());
}

}  // namespace
