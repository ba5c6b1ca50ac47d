#pragma once
// The widgets of the control kinds. Each reports its events to the window
// that holds it, by its index in the form.

#include <QAccessible>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <optional>
#include <vector>

#include "runtime/window/backend.h"

namespace kavoro {

class FormWindow;

// Creates the widget of a control in its window, placed and styled as the
// plan says, in the window's GUI font height.
QWidget* CreateControl(const ControlPlan& plan, std::size_t index, int guiFontPixelHeight, FormWindow* window);

class FormLabel : public QLabel {
 public:
  FormLabel(FormWindow* window, std::size_t index) : window_(window), index_(index) {}
  // Lines too wide for the label lose their middle; the whole text is kept.
  void ShowText(const QString& text);
  const QString& WholeText() const { return wholeText_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  FormWindow* window_;
  std::size_t index_;
  QString wholeText_;
};

class FormLineEdit : public QLineEdit {
 public:
  FormLineEdit(FormWindow* window, std::size_t index) : window_(window), index_(index) {}

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  FormWindow* window_;
  std::size_t index_;
};

class FormPushButton : public QPushButton {
 public:
  explicit FormPushButton(const QString& text) : QPushButton(text) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A multi-line box lays out at most kShownTextLimit characters of a text
// written to it. A longer text shows cut and read-only, so that no typing
// loses its hidden part; copying all of it copies the whole text.
class FormTextEdit : public QPlainTextEdit {
 public:
  FormTextEdit(FormWindow* window, std::size_t index) : window_(window), index_(index) {}

  void ShowText(std::string_view utf8);
  // The text the box holds, the whole of it while it shows a cut.
  QString WholeText() const { return ShowsCut() ? wholeText_ : toPlainText(); }
  bool ShowsCut() const { return !wholeText_.isNull(); }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  FormWindow* window_;
  std::size_t index_;
  QString wholeText_;  // null unless the box shows a cut
  bool readOnlyUncut_ = false;
};

// A progress bar in plain colours: the part done, or a sweep while it is
// busy (a range of nothing).
class FormProgressBar : public QProgressBar {
 public:
  FormProgressBar();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer busyStep_;
  int busyOffset_ = 0;
};

// Draws a picture stretched to its client area, inside a single-line
// border, over the form's background; animations play on the window's
// thread, each frame for its delay.
class FormPictureBox : public QFrame {
 public:
  FormPictureBox(FormWindow* window, std::size_t index, QColor background);

  // Takes the frames' pixels over; none leaves the box empty. A playing
  // animation stops first.
  void SetPicture(std::optional<Picture> picture);
  bool HasPicture() const { return !frames_.empty(); }
  // The frame shown, as the program's straight-alpha pixels.
  std::optional<Picture> ShownPicture() const;
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  int CurrentFrame() const { return static_cast<int>(frame_); }
  bool Animating() const { return animation_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ShowNextFrame();

  FormWindow* window_;
  std::size_t index_;
  QColor background_;
  std::vector<QImage> frames_;
  std::vector<int> delaysMs_;
  std::size_t frame_ = 0;
  QTimer animation_;
};

// The accessible interface of a picture box, for QAccessible::installFactory:
// screen readers take the box for a picture, not for a frame. Null for any
// other object.
QAccessibleInterface* PictureBoxAccessible(const QString& className, QObject* object);

}  // namespace kavoro
