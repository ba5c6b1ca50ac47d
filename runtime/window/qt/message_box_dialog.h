#pragma once
// The dialog of a message box: an icon, the text, and a row of buttons, as
// the plan says. A text that does not fit the screen scrolls inside the
// box, which never grows taller than the screen; a text too long to lay out
// quickly shows cut, and Ctrl+C still copies the whole of it.

#include <QDialog>
#include <QDialogButtonBox>
#include <QStyle>
#include <functional>
#include <vector>

#include "runtime/window/backend.h"

class QPlainTextEdit;

namespace kavoro {

class MessageBoxDialog : public QDialog {
  Q_OBJECT

 public:
  explicit MessageBoxDialog(const MessageBoxPlan& plan);

  // The answer of the choice that closed the box; until then that of Esc,
  // else of the default choice.
  int Answer() const { return answer_; }
  const MessageBoxPlan& Plan() const { return plan_; }

  // The whole text, however much of it the box shows.
  QString ShownText() const;
  QList<QAbstractButton*> Buttons() const;
  QPlainTextEdit* TextView() const { return view_; }

 public slots:
  void reject() override;

 private:
  void Close(int answer);
  void FitToScreen(const QString& shown);

  const MessageBoxPlan plan_;
  mutable QString madeWholeText_;
  int answer_ = 0;
  QPlainTextEdit* view_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace kavoro
