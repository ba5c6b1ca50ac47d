#pragma once
// The top-level window of a form: a fixed frame of the form's outer size,
// centred on the screen, holding the controls' widgets and reporting their
// events to the form runtime.

#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "runtime/window/backend.h"

namespace kavoro {

class FormWindow final : public QWidget, public BackendWindow {
 public:
  FormWindow(const WindowPlan& plan, WindowEvents& events);
  ~FormWindow() override;

  void Show() override;
  bool IsOpen() const override { return isVisible(); }
  bool IsActive() const override { return isActiveWindow(); }
  void Close() override { close(); }
  void SetText(std::size_t control, std::string_view utf8) override;
  std::string Text(std::size_t control) const override;
  void SetEnabled(std::size_t control, bool enabled) override { Widget(control)->setEnabled(enabled); }
  bool IsEnabled(std::size_t control) const override { return Widget(control)->isEnabled(); }
  void SetVisible(std::size_t control, bool visible) override { Widget(control)->setVisible(visible); }
  bool IsVisible(std::size_t control) const override { return Widget(control)->isVisibleTo(this); }
  void SetProgress(std::size_t control, std::optional<int> percent) override;
  void SetPicture(std::size_t control, std::optional<Picture> picture) override;
  void Focus(std::size_t control, bool selectAll) override;
  std::optional<std::size_t> Focused() const override;
  void SetBusy(bool busy) override;
  bool IsBusy() const override { return busy_; }

  QWidget* Widget(std::size_t control) const { return controls_[control]; }

  // What the controls report.
  void ReportPress(std::size_t control, const QMouseEvent& press, QPoint clientOrigin);
  void ReportClicked(std::size_t control);
  void ReportGotFocus(std::size_t control);
  void ReportEnter(std::size_t control);

 protected:
  bool event(QEvent* event) override;
  // The function keys of the form, left over by the focused control.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The events go nowhere once the window is on its way out.
  WindowEvents* Events() const { return ending_ ? nullptr : &events_; }
  std::optional<std::size_t> IndexOf(const QObject* widget) const;
  void PlaceCentred();
  void PlaceOnceTheFrameIsKnown();
  bool BlocksInput(QObject* watched, const QEvent& event) const;

  const WindowPlan plan_;
  WindowEvents& events_;
  std::vector<QWidget*> controls_;
  bool frameKnown_ = false;
  bool busy_ = false;
  bool ending_ = false;
};

}  // namespace kavoro
