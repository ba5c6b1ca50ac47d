#include "runtime/window/qt/qt_backend.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QPointer>
#include <QThread>
#include <QTranslator>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "runtime/text/runtime_error.h"
#include "runtime/text/utf8.h"
#include "runtime/window/qt/form_controls.h"
#include "runtime/window/qt/form_window.h"
#include "runtime/window/qt/message_box_dialog.h"
#include "runtime/window/qt/qt_text.h"
#include "runtime/window/window_messages.h"

namespace kavoro {

namespace {

// The toolkit ends the process on its own when it cannot reach the window
// system: its reason, then the program's runtime error, and status 255.
QtMessageHandler defaultMessageHandler = nullptr;
void ReportFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    defaultMessageHandler(type, context, message);
    return;
  }
  const std::string report = Utf8FromGbk(RuntimeErrorReport(0, WindowLoadFailure()).View());
  std::fprintf(stderr, "%s\n%s", message.toLocal8Bit().constData(), report.c_str());
  std::fflush(stderr);
  std::_Exit(kRuntimeErrorStatus);
}

// Calls from any thread go through a queue of our own, under a standard
// lock, so that whatever they carry is handed over in a way that thread
// checkers see; the toolkit's queue only wakes the window's thread, with a
// plain event that no code of ours reads (a queued functor would be built
// here and read there, past the toolkit's own lock, which checkers miss).
class PostedCalls : public QObject {
 public:
  void Post(std::function<void()> call) {
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(call));
    }
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
  }

 protected:
  void customEvent(QEvent*) override { RunOldest(); }

 private:
  // One call per wake-up, so that each keeps its place among the other
  // events queued for the window's thread.
  void RunOldest() {
    std::function<void()> call;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) return;
      call = std::move(waiting_.front());
      waiting_.pop_front();
    }
    call();
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> waiting_;
};

class QtBackend final : public WindowBackend {
 public:
  QtBackend() {
    defaultMessageHandler = qInstallMessageHandler(ReportFatalMessage);
    application_ = std::make_unique<QApplication>(argc_, argv_);
    qInstallMessageHandler(defaultMessageHandler);
    QApplication::setQuitOnLastWindowClosed(false);
    QAccessible::installFactory(PictureBoxAccessible);
    // The name of the desktop entry (desktop/com.kavoro.kavoro.desktop):
    // under Wayland it is the windows' app_id, by which the desktop finds
    // the entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kavoro.kavoro"));
    LoadToolkitTranslation();
    posted_ = std::make_unique<PostedCalls>();
  }

  ~QtBackend() override {
    posted_.reset();
    QAccessible::removeFactory(PictureBoxAccessible);
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
    application_.reset();
  }

  std::unique_ptr<BackendWindow> CreateWindow(const WindowPlan& plan, WindowEvents& events,
                                              std::string& error) override {
    if (!IsWindowThread()) {
      error = "a window is created on the window's thread only";
      return nullptr;
    }
    return std::make_unique<FormWindow>(plan, events);
  }

  int Run() override { return QApplication::exec(); }

  void Quit(int code) override { QCoreApplication::exit(code); }

  void Post(std::function<void()> call) override { posted_->Post(std::move(call)); }

  bool IsWindowThread() const override { return QThread::currentThread() == application_->thread(); }

  int ShowMessageBox(const MessageBoxPlan& plan) override {
    QPointer<QWidget> active = QApplication::activeWindow();
    MessageBoxDialog box(plan);
    box.exec();
    // The window that was active before the box becomes active again, as the
    // user expects, whether or not a window manager sees to it.
    if (active && active->isVisible()) active->activateWindow();
    return box.Answer();
  }

  void CopyToClipboard(std::string_view utf8) override {
    const QString text = ToQString(utf8);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
  }

  bool OpenAddress(std::string_view utf8) override {
    // Tolerant: an address as the service gives it may carry spaces or
    // characters that a strict reading refuses.
    return QDesktopServices::openUrl(QUrl(ToQString(utf8), QUrl::TolerantMode));
  }

 private:
  // The window speaks Chinese, so Qt's own texts (the buttons of a message
  // box, a text box's context menu) do too, whatever the system's locale.
  void LoadToolkitTranslation() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    translator_ = std::make_unique<QTranslator>();
    if (translator_->load(QStringLiteral("qtbase_zh_CN"), folder)) {
      QCoreApplication::installTranslator(translator_.get());
    } else {
      std::fprintf(stderr, "kavoro: Qt's Chinese texts (qtbase_zh_CN.qm) are not in %s; Qt's buttons stay in English\n",
                   folder.toLocal8Bit().constData());
    }
  }

  // The toolkit is given none of the command line: the program reads its
  // own options.
  int argc_ = 1;
  char name_[7] = "kavoro";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<QTranslator> translator_;
  std::unique_ptr<PostedCalls> posted_;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeQtBackend() { return std::make_unique<QtBackend>(); }

}  // namespace kavoro
