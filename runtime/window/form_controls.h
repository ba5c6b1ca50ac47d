#pragma once
// The widgets of the four control kinds, with the delivery of their events.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "runtime/window/form.h"

namespace kavoro {

// Creates the widget of a control in `parent`, placed and styled as the form
// says, in the window's GUI font height (WindowForm). `events` may be null.
QWidget* CreateControl(const ControlForm& form, const ControlEvents* events, int guiFontPixelHeight,
                       QWidget* parent);

class FormLabel : public QLabel {
 public:
  FormLabel(const ControlEvents* events, QWidget* parent) : QLabel(parent), events_(events) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  const ControlEvents* events_;
};

class FormLineEdit : public QLineEdit {
 public:
  FormLineEdit(const ControlEvents* events, QWidget* parent) : QLineEdit(parent), events_(events) {}

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const ControlEvents* events_;
};

class FormPushButton : public QPushButton {
 public:
  FormPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A multi-line box lays out at most kShownTextLimit characters of a text
// written to it. A longer text shows cut and read-only, so that no typing
// loses its hidden part; copying all of it copies the whole text.
class FormTextEdit : public QPlainTextEdit {
 public:
  FormTextEdit(const ControlEvents* events, QWidget* parent) : QPlainTextEdit(parent), events_(events) {}

  void ShowText(const QString& text);
  // The text the box holds, the whole of it while it shows a cut.
  QString WholeText() const { return ShowsCut() ? wholeText_ : toPlainText(); }
  bool ShowsCut() const { return !wholeText_.isNull(); }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  const ControlEvents* events_;
  QString wholeText_;  // null unless the box shows a cut
  bool readOnlyUncut_ = false;
};

}  // namespace kavoro
