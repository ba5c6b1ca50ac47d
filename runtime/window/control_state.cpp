#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>
#include <functional>

#include "runtime/window/control_entry.h"
#include "runtime/window/control_services.h"
#include "runtime/window/window_registry.h"
#include "runtime/window/window_thread.h"

namespace kavoro {

namespace {

// The state is not the text: it keeps no numbering of its own, and a change
// from another thread lands after those already queued to the widget.
// `onlyKind`: controls of other kinds are left as they are.
void ChangeState(const Control& control, std::optional<ControlKind> onlyKind,
                 const std::function<void(QWidget*)>& change) {
  QPointer<QWidget> widget;
  WithControl(control, [&](const std::shared_ptr<ControlEntry>& entry) {
    if (!onlyKind || entry->Form().kind == *onlyKind) widget = entry->Widget();
  });
  if (!widget) return;
  if (IsWindowThread()) {
    change(widget);
    return;
  }
  QMetaObject::invokeMethod(widget, [widget, change] { change(widget); }, Qt::QueuedConnection);
}

}  // namespace

void EnableControl(const Control& control, bool enabled) {
  ChangeState(control, std::nullopt, [enabled](QWidget* widget) { widget->setEnabled(enabled); });
}

void ShowControl(const Control& control, bool visible) {
  ChangeState(control, std::nullopt, [visible](QWidget* widget) { widget->setVisible(visible); });
}

void WriteControlProgress(const Control& control, std::optional<int> percent) {
  ChangeState(control, ControlKind::ProgressBar, [percent](QWidget* widget) {
    auto* bar = static_cast<QProgressBar*>(widget);
    // A range of nothing is the toolkit's busy bar.
    bar->setRange(0, percent ? 100 : 0);
    bar->setValue(percent ? std::clamp(*percent, 0, 100) : 0);
  });
}

}  // namespace kavoro
