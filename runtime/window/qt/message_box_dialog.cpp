/*
 * Builds a modal box from a MessageBoxPlan: an optional standard icon beside a read-only,
 * frameless text view, over a centred row of standard buttons with one button per choice, each of
 * which closes the box with its own answer. FitToScreen fixes the text view's size first, and the
 * dialog then takes the size its layout needs. Answer starts as Esc's answer, or else the default
 * choice's. Ctrl+C copies the selection, or the whole text from ShownText.
 */
#include "runtime/window/qt/message_box_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "runtime/window/qt/qt_text.h"

namespace kavoro {

namespace {

QDialogButtonBox::StandardButton StandardButton(MessageButton button) {
  using B = QDialogButtonBox;
  switch (button) {
    case MessageButton::Ok: return B::Ok;
    case MessageButton::Cancel: return B::Cancel;
    case MessageButton::Abort: return B::Abort;
    case MessageButton::Retry: return B::Retry;
    case MessageButton::Ignore: return B::Ignore;
    case MessageButton::Yes: return B::Yes;
    case MessageButton::No: return B::No;
  }
  // Reached only for a value outside the listed ones; such a choice shows as an Ok button.
  return B::Ok;
}

QStyle::StandardPixmap IconPixmap(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return QStyle::SP_MessageBoxCritical;
    case MessageIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case MessageIcon::Exclamation: return QStyle::SP_MessageBoxWarning;
    case MessageIcon::Information: return QStyle::SP_MessageBoxInformation;
    case MessageIcon::None: break;
  }
  // Reached only for None, and the constructor adds no icon label in that case.
  return QStyle::SP_CustomBase;
}

}  // namespace

// A close button only, whatever a window manager would add to a dialog.
MessageBoxDialog::MessageBoxDialog(const MessageBoxPlan& plan)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      plan_(plan) {
  setWindowTitle(ToQString(plan_.title));
  setModal(true);
  const QString shown = ToQString(plan_.shown);

  auto* row = new QHBoxLayout;
  if (plan_.icon != MessageIcon::None) {
    auto* icon = new QLabel;
    // The style's own message-box icon size, so the icon matches the size the platform uses.
    const int side = QWidget::style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(QWidget::style()->standardIcon(IconPixmap(plan_.icon), nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
  }
  view_ = new QPlainTextEdit;
  view_->setReadOnly(true);
  view_->setFrameShape(QFrame::NoFrame);
  // The view never takes focus, so keys such as Enter go to the button that holds focus.
  view_->setFocusPolicy(Qt::NoFocus);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The horizontal scroll bar is off, so a word wider than the box must break anywhere.
  view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Both this and the style sheet are needed for the text to lie on the dialog's background rather
  // than a white field.
  view_->viewport()->setAutoFillBackground(false);
  view_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  view_->setPlainText(shown);
  row->addWidget(view_, 1);

  buttons_ = new QDialogButtonBox;
  buttons_->setCenterButtons(true);
  for (const auto& [button, answer] : plan_.choices) {
    QPushButton* push = buttons_->addButton(StandardButton(button));
    push->setIcon(QIcon());  // plain buttons, as the system's own boxes have
    // The structured binding is copied by an init-capture, which C++17 also accepts.
    connect(push, &QPushButton::clicked, this, [this, answer = answer] { Close(answer); });
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row, 1);
  layout->addWidget(buttons_);
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Once the buttons belong to the box, so that the focus stays on them.
  const MessageBoxPlan::Choice& choice = plan_.choices.at(plan_.defaultChoice);
  QPushButton* defaultButton = buttons_->button(StandardButton(choice.button));
  defaultButton->setDefault(true);
  defaultButton->setFocus();
  // Esc and the title bar's close button both reach reject. When there is no escape answer,
  // neither of them closes the box.
  answer_ = plan_.escapeAnswer.value_or(choice.answer);

  // As in the system's own boxes, Ctrl+C copies the text.
  auto* copy = new QShortcut(QKeySequence::Copy, this);
  connect(copy, &QShortcut::activated, this, [this] {
    const QString selected = view_->textCursor().selectedText();
    // The whole text may be longer than the cut text the view shows.
    QGuiApplication::clipboard()->setText(selected.isEmpty() ? ShownText() : selected);
  });

  // The order matters: the view's size is fixed first, and the layout is then activated so that
  // sizeHint includes it.
  FitToScreen(shown);
  layout->activate();
  setFixedSize(sizeHint());
}

void MessageBoxDialog::FitToScreen(const QString& shown) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QFontMetrics metrics(view_->font());
  // For example, a screen 1920 wide gives 1152, and a very narrow screen still gives 200.
  const int widest = std::max(screen.width() * 3 / 5, 200);
  // Room for the caption, the margins and the buttons.
  const int tallest = std::max(screen.height() - buttons_->sizeHint().height() - 120, 3 * metrics.lineSpacing());

  // The height of 1 << 24 leaves the height unbounded, and the flags wrap the text the way the
  // view does.
  const QSize needed =
      metrics.boundingRect(QRect(0, 0, widest, 1 << 24), Qt::TextWordWrap | Qt::TextWrapAnywhere, shown).size();
  // The document margin on both sides plus 2; a margin of 4 gives 10.
  const int margin = 2 * static_cast<int>(view_->document()->documentMargin()) + 2;
  int width = std::clamp(needed.width() + margin, 160, widest);
  int height = std::clamp(needed.height() + margin, metrics.lineSpacing() + margin, tallest);
  // Text taller than the room scrolls. The scroll bar's width is added so the wrapping stays the
  // same, but never past widest.
  if (needed.height() + margin > tallest) {
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    width = std::min(width + view_->verticalScrollBar()->sizeHint().width(), widest);
  } else {
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  view_->setFixedSize(width, height);
}

QString MessageBoxDialog::ShownText() const {
  // Built once, on first use, and kept in the mutable field; whole, when set, gives the full text.
  if (madeWholeText_.isNull()) madeWholeText_ = ToQString(plan_.whole ? plan_.whole() : plan_.shown);
  return madeWholeText_;
}

QList<QAbstractButton*> MessageBoxDialog::Buttons() const { return buttons_->buttons(); }

// done ends exec; the chosen answer is already stored when ShowMessageBox reads Answer.
void MessageBoxDialog::Close(int answer) {
  answer_ = answer;
  done(QDialog::Accepted);
}

void MessageBoxDialog::reject() {
  if (plan_.escapeAnswer) Close(*plan_.escapeAnswer);
}

}  // namespace kavoro
