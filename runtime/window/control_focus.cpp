/*
 * Gives a control the keyboard focus and tells whether it has it. FocusControl takes the widget
 * from the registry, then runs FocusWidget at once on the window's thread or queues it to the
 * widget. FocusWidget selects an edit box's whole text when asked and lets the FormWindow place
 * the focus.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "runtime/window/control_entry.h"
#include "runtime/window/control_services.h"
#include "runtime/window/form_window.h"
#include "runtime/window/window_registry.h"
#include "runtime/window/window_thread.h"

namespace kavoro {

namespace {

void FocusWidget(QWidget* widget, FocusSelection selection) {
  if (selection == FocusSelection::AllText) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) line->selectAll();
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) box->selectAll();
  }
  // A widget whose window is not a FormWindow gets its text selected but not the focus.
  if (auto* window = dynamic_cast<FormWindow*>(widget->window())) window->FocusControl(widget);
}

}  // namespace

void FocusControl(const Control& control, FocusSelection selection) {
  QPointer<QWidget> widget;
  WithControl(control, [&](const std::shared_ptr<ControlEntry>& entry) { widget = entry->Widget(); });
  if (!widget) return;
  // Outside the registry's hold: the focus may run a handler that reads
  // controls.
  if (IsWindowThread()) {
    FocusWidget(widget, selection);
    return;
  }
  QMetaObject::invokeMethod(widget, [widget, selection] { FocusWidget(widget, selection); }, Qt::QueuedConnection);
}

bool ControlHasFocus(const Control& control) {
  QWidget* widget = nullptr;
  WithControl(control, [&](const std::shared_ptr<ControlEntry>& entry) { widget = entry->Widget(); });
  return widget && widget->window()->focusWidget() == widget;
}

}  // namespace kavoro
