// The end of the program: normally, on another thread, and after runtime
// errors. Each case runs in a child process, since each ends its process.

#include "runtime/window/program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <new>

#include "runtime/text/runtime_error.h"
#include "runtime/window/control_services.h"
#include "runtime/window/start_thread.h"
#include "runtime/window/window_errors.h"
#include "window_testing.h"

using namespace kavoro;

// Requests too large for any heap must come back as a failure, not as the
// sanitizer's own report.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
// The same option for ThreadSanitizer builds, so the huge operator new below fails the same way
// under either sanitizer.
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using testing::ElementsAre;
using testing::ExitedWithCode;
using testing::HasSubstr;

// Writes to stderr because EXPECT_EXIT matches the child process's stderr.
void Say(const char* line) { std::fprintf(stderr, "%s\n", line); }
void ExitA() { Say("exit A"); }
void ExitB() { Say("exit B"); }
// Reports whether the exit routine runs on the application's own thread.
void ExitOnWhichThread() {
  Say(QThread::currentThread() == QCoreApplication::instance()->thread() ? "exit on the window thread"
                                                                         : "exit on another thread");
}

// A label for the text-writing threads and a picture box; both tests that share the form rely on
// these names.
constexpr ControlForm kControls[] = {
    {.name = "label", .kind = ControlKind::Label, .left = 4, .top = 4, .width = 80, .height = 16, .text = "x"},
    {.name = "picture", .kind = ControlKind::PictureBox, .left = 4, .top = 24, .width = 40, .height = 20,
     .text = ""},
};
const WindowForm kForm{.name = "program", .caption = "program", .outerWidth = 150, .outerHeight = 100,
                       .controls = kControls, .events = {}};

// Closes the window 20 ms later from a timer on the window thread, so RunMessageLoop has a running
// loop to return from.
void CloseSoon() {
  QTimer::singleShot(20, [] { FindFormWindow("program")->close(); });
}

// Keeps only the lines beginning "exit " and requires exactly A then B: ExitA, registered twice,
// runs once, at its first place.
auto ExitLines() {
  return testing::ResultOf([](const std::string& output) { return LinesWithPrefix(output, "exit "); },
                           ElementsAre("exit A", "exit B"));
}

// "运行时出错!\r\n\r\n" and the rest, as the report box and stderr show it.
std::string Report(const std::string& rest) { return "运行时出错!\r\n\r\n" + rest; }

// For the next report box, prints its title, whether its icon is the critical one, its button
// count and its thread, then its text, then clicks its first button so the child goes on to exit.
void AnswerTheReport() {
  WhenMessageBoxShows([](MessageBoxDialog& box) {
    std::fprintf(stderr, "box \"%s\" critical:%d buttons:%lld on the window thread:%d\n",
                 box.windowTitle().toUtf8().constData(), box.Icon() == QStyle::SP_MessageBoxCritical,
                 static_cast<long long>(box.Buttons().size()),
                 QThread::currentThread() == QCoreApplication::instance()->thread());
    // The box's text is printed as shown, with \n, whereas the report on stderr uses \r\n.
    std::fprintf(stderr, "box text:%s\n", box.ShownText().toUtf8().constData());
    box.Buttons().first()->click();
  });
}

using WindowClosing = FormTest;

// The closing routine is asked on each close attempt; returning false keeps the window loaded and
// visible.
TEST_F(WindowClosing, TheFormsClosingRoutineMayKeepTheWindowOpen) {
  int asked = 0;
  bool mayClose = false;
  WindowForm form = kForm;
  form.closing = [&] {
    ++asked;
    return mayClose;
  };
  LoadStartWindow(form);
  QWidget* window = FindFormWindow("program");
  ASSERT_NE(window, nullptr);

  window->close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(IsWindowLoaded("program"));
  EXPECT_TRUE(window->isVisible());

  mayClose = true;
  window->close();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(IsWindowLoaded("program"));
  // Gone while the form it was loaded from still lives.
  CloseAllFormWindows();
}

using ProgramDeathTest = FormTest;

// ExitA is registered twice to show that a duplicate runs only once.
TEST_F(ProgramDeathTest, ClosingTheWindowRunsTheExitRoutinesOnceEachInOrderAndExits0) {
  EXPECT_EXIT(
      {
        RegisterExitRoutine(ExitA);
        RegisterExitRoutine(ExitB);
        RegisterExitRoutine(ExitA);
        LoadStartWindow(kForm);
        CloseSoon();
        RunMessageLoop();
        EndProgram(0);
      },
      ExitedWithCode(0), ExitLines());
}

// Exit code 7 from _Exit proves that RunMessageLoop returned rather than ending the process
// itself.
TEST_F(ProgramDeathTest, RunMessageLoopReturnsAtOnceWithoutAWindow) {
  EXPECT_EXIT(
      {
        RunMessageLoop();
        std::_Exit(7);
      },
      ExitedWithCode(7), "");
}

// The exit routine prints which thread it ran on, which must be the window thread although
// EndProgram was called elsewhere.
TEST_F(ProgramDeathTest, EndProgramOnAnotherThreadEndsOnTheWindowThread) {
  EXPECT_EXIT(
      {
        RegisterExitRoutine(ExitOnWhichThread);
        LoadStartWindow(kForm);
        StartThread([] { EndProgram(3); });
        RunMessageLoop();
      },
      ExitedWithCode(3), HasSubstr("exit on the window thread"));
}

TEST_F(ProgramDeathTest, ThreadsStillRunningDoNotDisturbTheEnd) {
  EXPECT_EXIT(
      {
        LoadStartWindow(kForm);
        for (int i = 0; i < 4; ++i) {
          // Each thread loops forever writing and reading the label and allocating strings of up
          // to 4095 characters, so the end happens while they are busy.
          StartThread([] {
            for (int n = 0;; ++n) {
              WriteControlText({"program", "label"}, std::to_string(n));
              ReadControlText({"program", "label"});
              std::string growing(static_cast<std::size_t>(n % 4096), 'x');
            }
          });
        }
        CloseSoon();
        RunMessageLoop();
        EndProgram(0);
      },
      ExitedWithCode(0), "");
}

// ExitA must not be printed: a runtime error ends with 255 without running exit routines.
TEST_F(ProgramDeathTest, ARuntimeErrorShowsItsReportAndEndsWith255WithoutExitRoutines) {
  EXPECT_EXIT(
      {
        RegisterExitRoutine(ExitA);
        LoadStartWindow(kForm);
        AnswerTheReport();
        RaiseRuntimeError(1);
      },
      ExitedWithCode(255),
      testing::AllOf(HasSubstr("box \"错误\" critical:1 buttons:1 on the window thread:1\n"),
                     HasSubstr("box text:运行时出错!\n\n错误代码：1\n\n错误信息：数组成员引用下标超出定义范围\n\n"),
                     HasSubstr(Report("错误代码：1\r\n\r\n错误信息：数组成员引用下标超出定义范围\r\n")),
                     testing::Not(HasSubstr("exit A"))));
}

// The error is raised on a started thread, but the box must report that it runs on the window
// thread.
TEST_F(ProgramDeathTest, AnErrorOnAnotherThreadIsShownByTheWindowThread) {
  EXPECT_EXIT(
      {
        LoadStartWindow(kForm);
        AnswerTheReport();
        StartThread([] { RaiseRuntimeError(4); });
        RunMessageLoop();
      },
      ExitedWithCode(255),
      testing::AllOf(HasSubstr("on the window thread:1\n"),
                     HasSubstr(Report("错误代码：4\r\n\r\n错误信息：数组成员引用下标必须大于等于1\r\n"))));
}

// The size goes into the message in decimal and no code line is shown.
TEST_F(ProgramDeathTest, AFailedAllocationNamesItsSizeWithoutACodeLine) {
  EXPECT_EXIT(
      {
        AnswerTheReport();
        RaiseAllocationFailure(100);
      },
      ExitedWithCode(255), HasSubstr(Report("错误信息：分配 100 字节内存失败!\r\n")));
  // 1 << 62 is 4611686018427387904 bytes; the volatile pointer and the print keep the allocation
  // from being dropped.
  EXPECT_EXIT(
      {
        AnswerTheReport();
        void* volatile block = ::operator new(std::size_t{1} << 62);
        std::fprintf(stderr, "allocated %p\n", block);
      },
      ExitedWithCode(255), HasSubstr(Report("错误信息：分配 4611686018427387904 字节内存失败!\r\n")));
}

TEST_F(ProgramDeathTest, AFormThatCannotBeLoadedIsARuntimeError) {
  // Each form breaks one loading rule: duplicate control names, events for a control the form
  // lacks, a caption naming an edit box, a caption naming no control, and a key event for function
  // key 13.
  static constexpr ControlForm kTwins[] = {
      {.name = "twin", .kind = ControlKind::Label, .left = 0, .top = 0, .width = 10, .height = 10, .text = ""},
      {.name = "twin", .kind = ControlKind::Label, .left = 0, .top = 10, .width = 10, .height = 10, .text = ""},
  };
  static const ControlEvents kStray[] = {{.control = "nowhere", .clicked = [] {}}};
  // A caption must be a label of the form.
  static constexpr ControlForm kCaptionedByABox[] = {
      {.name = "box", .kind = ControlKind::EditBox, .left = 0, .top = 0, .width = 10, .height = 10, .text = ""},
      {.name = "captioned", .kind = ControlKind::EditBox, .left = 0, .top = 10, .width = 10, .height = 10,
       .text = "", .caption = "box"},
  };
  static constexpr ControlForm kCaptionedByNothing[] = {
      {.name = "captioned", .kind = ControlKind::EditBox, .left = 0, .top = 10, .width = 10, .height = 10,
       .text = "", .caption = "nowhere"},
  };
  static const KeyEvents kNoFunctionKey[] = {{.functionKey = 13, .pressed = [] {}}};
  const WindowForm twins{.name = "twins", .caption = "", .outerWidth = 50, .outerHeight = 50, .controls = kTwins,
                         .events = {}};
  const WindowForm stray{.name = "stray", .caption = "", .outerWidth = 50, .outerHeight = 50,
                         .controls = kControls, .events = kStray};
  const WindowForm captionedByABox{.name = "captioned by a box", .caption = "", .outerWidth = 50,
                                   .outerHeight = 50, .controls = kCaptionedByABox, .events = {}};
  const WindowForm captionedByNothing{.name = "captioned by nothing", .caption = "", .outerWidth = 50,
                                      .outerHeight = 50, .controls = kCaptionedByNothing, .events = {}};
  const WindowForm f13{.name = "F13", .caption = "", .outerWidth = 50, .outerHeight = 50, .controls = kControls,
                       .events = {}, .keys = kNoFunctionKey};
  // Each form runs in its own child process, since a failed load ends it with 255.
  for (const WindowForm* form : {&twins, &stray, &captionedByABox, &captionedByNothing, &f13}) {
    SCOPED_TRACE(std::string(form->name));
    EXPECT_EXIT(
        {
          AnswerTheReport();
          LoadStartWindow(*form);
        },
        ExitedWithCode(255), HasSubstr(Report("错误信息：载入启动窗口失败\r\n")));
  }
}

}  // namespace
