/*
 * Builds and shows a form's top-level window on the window thread. It checks the form, then
 * creates one control per ControlForm with its bound events. For line and text edits, each edit is
 * copied into the control's entry. It then chains the TAB order, links captions to their labels
 * and registers the window. Finally it places the window, chooses its focus and delivers the
 * form's created event.
 */
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <set>
#include <tuple>

#include "runtime/window/event_delivery.h"
#include "runtime/window/form_controls.h"
#include "runtime/window/form_window.h"
#include "runtime/window/gbk_conversion.h"
#include "runtime/window/program.h"
#include "runtime/window/window_errors.h"
#include "runtime/window/window_registry.h"
#include "runtime/window/window_thread.h"

namespace kavoro {

namespace {

const ControlEvents* EventsOf(const WindowForm& form, std::string_view control) {
  auto it = std::find_if(form.events.begin(), form.events.end(),
                         [&](const ControlEvents& events) { return events.control == control; });
  // The first events entry bound to the control, or null when the form binds none.
  return it == form.events.end() ? nullptr : &*it;
}

bool IsValidForm(const WindowForm& form) {
  // A form needs a name and a positive outer size; every control needs a name and a non-negative
  // size.
  if (form.name.empty() || form.outerWidth <= 0 || form.outerHeight <= 0) return false;
  std::set<std::string_view> names;
  for (const ControlForm& control : form.controls) {
    // insert(...).second is false for a repeated name, so two controls with one name fail the
    // whole form.
    if (control.name.empty() || control.width < 0 || control.height < 0 || !names.insert(control.name).second) {
      return false;
    }
  }
  const auto isLabel = [&](std::string_view name) {
    return std::any_of(form.controls.begin(), form.controls.end(), [&](const ControlForm& control) {
      return control.name == name && control.kind == ControlKind::Label;
    });
  };
  const bool captionsAreLabels = std::all_of(form.controls.begin(), form.controls.end(),
                                             [&](const ControlForm& c) { return c.caption.empty() || isLabel(c.caption); });
  const bool keysAreFunctionKeys = std::all_of(form.keys.begin(), form.keys.end(), [](const KeyEvents& key) {
    return key.functionKey >= 1 && key.functionKey <= 12;
  });
  return captionsAreLabels && keysAreFunctionKeys &&
         std::all_of(form.events.begin(), form.events.end(),
                     [&](const ControlEvents& events) { return names.count(events.control) > 0; });
}

// The TAB key visits the TAB stops by tab order, and among equals as the
// eye reads the window: top to bottom, then left to right.
void ChainTabStops(const WindowForm& form, const std::vector<QWidget*>& widgets) {
  // Indices are collected in control order, so the stable sort keeps control order among stops
  // with equal tab order, top and left.
  std::vector<std::size_t> stops;
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    if (widgets[i]->focusPolicy() & Qt::TabFocus) stops.push_back(i);
  }
  std::stable_sort(stops.begin(), stops.end(), [&](std::size_t a, std::size_t b) {
    const ControlForm& first = form.controls[a];
    const ControlForm& second = form.controls[b];
    return std::tie(first.tabOrder, first.top, first.left) < std::tie(second.tabOrder, second.top, second.left);
  });
  // Linking each stop to the next builds the whole chain; with fewer than two stops nothing is
  // set.
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(widgets[stops[i - 1]], widgets[stops[i]]);
}

// A caption labels its control for screen readers as the label's buddy.
void LinkCaptions(const WindowForm& form, const std::vector<QWidget*>& widgets) {
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    if (form.controls[i].caption.empty()) continue;
    for (std::size_t j = 0; j < form.controls.size(); ++j) {
      auto* label = qobject_cast<QLabel*>(widgets[j]);
      // Names are unique, so at most one label matches the caption and becomes the labelled
      // control's buddy.
      if (label && form.controls[j].name == form.controls[i].caption) label->setBuddy(widgets[i]);
    }
  }
}

}  // namespace

void LoadStartWindow(const WindowForm& form) {
  // A call off the window thread, an invalid form or a name already loaded fails before any widget
  // is created.
  if (!IsWindowThread() || !IsValidForm(form) || IsWindowLoaded(form.name)) RaiseWindowLoadFailure();

  auto* window = new FormWindow(form);
  LoadedWindow loaded{&form, window, {}};
  std::vector<QWidget*> widgets;
  for (const ControlForm& control : form.controls) {
    QWidget* widget = CreateControl(control, EventsOf(form, control.name), form.guiFontPixelHeight, window);
    // The entry starts with the control's text converted from GBK.
    auto entry = std::make_shared<ControlEntry>(control, GbkToQString(control.text));
    entry->SetWidget(widget);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
      // Keeps the entry's text in step with every edit; the connection's context is the widget, so
      // it ends when the widget goes.
      QObject::connect(line, &QLineEdit::textChanged, line, [entry](const QString& text) { entry->SetText(text); });
    } else if (auto* box = dynamic_cast<FormTextEdit*>(widget)) {
      QObject::connect(box, &QPlainTextEdit::textChanged, box, [entry, box] { entry->SetText(box->WholeText()); });
    }
    // Controls are added in control order, which FirstFocusControl uses to break ties.
    window->AddControl(widget, control);
    widgets.push_back(widget);
    loaded.controls.push_back(std::move(entry));
  }
  ChainTabStops(form, widgets);
  LinkCaptions(form, widgets);
  // Registered only after all controls, their tab chain and captions are in place.
  RegisterWindow(std::move(loaded));

  window->winId();  // the frame margins are known once the window exists
  window->PlaceCentred();
  // Chosen before the window shows, so that the first activation finds it.
  if (QWidget* first = window->FirstFocusControl()) first->setFocus(Qt::OtherFocusReason);
  window->show();
  // The created event comes last, with the window already registered, shown and focused.
  DeliverEvent(form.created);
}

}  // namespace kavoro
