#include "runtime/window/busy_window.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "runtime/window/form_window.h"
#include "runtime/window/window_registry.h"

namespace kavoro {

namespace {

// Drops the input bound for a busy window's widgets, dragged data included;
// everything else (paint, move, close, focus, timers) goes on.
class InputBlocker : public QObject {
 public:
  std::vector<QWidget*> windows;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      // A drop refused at its entry: the cursor tells the user so.
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        break;
      default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    QWidget* window = widget->window();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  }
};

InputBlocker* Blocker() {
  static InputBlocker* blocker = [] {
    auto* created = new InputBlocker;
    qApp->installEventFilter(created);
    return created;
  }();
  return blocker;
}

// Ends the busy state of a window, which may be going away.
void EndBusy(QWidget* window) {
  auto& windows = Blocker()->windows;
  const auto found = std::find(windows.begin(), windows.end(), window);
  if (found == windows.end()) return;
  windows.erase(found);
  QApplication::restoreOverrideCursor();
}

}  // namespace

void SetWindowBusy(std::string_view name, bool busy) {
  QWidget* window = LoadedFormWindow(name);
  if (!window) return;
  auto& windows = Blocker()->windows;
  const bool isBusy = std::find(windows.begin(), windows.end(), window) != windows.end();
  if (busy && !isBusy) {
    windows.push_back(window);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A window closed while busy takes its busy state with it.
    QObject::connect(window, &QObject::destroyed, Blocker(), [window] { EndBusy(window); });
  } else if (!busy && isBusy) {
    QObject::disconnect(window, &QObject::destroyed, Blocker(), nullptr);
    EndBusy(window);
  }
}

bool IsWindowBusy(std::string_view name) {
  QWidget* window = LoadedFormWindow(name);
  if (!window) return false;
  const auto& windows = Blocker()->windows;
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace kavoro
