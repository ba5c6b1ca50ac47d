// Qt's own texts follow the window's language, Chinese, not the system's
// locale. Each locale gets a process of its own, started with that locale in
// its environment, since Qt reads the locale once, when it starts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "runtime/window/program.h"
#include "window_driver.h"

using namespace kavoro;

namespace {

using testing::AllOf;
using testing::ExitedWithCode;
using testing::HasSubstr;

class LocaleVariables {
 public:
  LocaleVariables() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (const char* value = std::getenv(kNames[i])) saved_[i] = value;
    }
  }
  ~LocaleVariables() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }
  void SetAll(const char* locale) {
    for (const char* name : kNames) setenv(name, locale, 1);
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  std::optional<std::string> saved_[std::size(kNames)];
};

// Prints the OK button of a message box and the items of a text box's
// context menu, as Qt shows them.
void PrintToolkitTexts() {
  Program program(TestBackend());
  DriveWindow("none")->WhenMessageBoxShows([](const ShownMessageBox&) {
    auto* box = QApplication::activeModalWidget();
    QPushButton* ok = box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    std::fprintf(stderr, "ok button: %s\n", ok->text().toUtf8().constData());
    return MessageBoxAction{};
  });
  program.ShowMessageBox("x", 0);
  QLineEdit box;
  const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) std::fprintf(stderr, "menu item: %s\n", action->text().toUtf8().constData());
  }
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(ToolkitLanguageDeathTest, QtsOwnTextsAreChineseWhateverTheLocale) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LocaleVariables variables;
  // The C locale, two European ones and the other Chinese script, whose own
  // translation Qt would pick if it followed the locale.
  for (const char* locale : {"C", "en_US.UTF-8", "de_DE.UTF-8", "zh_TW.UTF-8"}) {
    SCOPED_TRACE(locale);
    variables.SetAll(locale);
    EXPECT_EXIT(PrintToolkitTexts(), ExitedWithCode(0),
                AllOf(HasSubstr("ok button: 确定\n"), HasSubstr("menu item: 复制(&C)")));
  }
}

}  // namespace
