/*
 * A modal dialog shows an optional standard icon beside a read-only text view, above a centred row
 * of standard buttons chosen from the style's low bits. Each button closes the box with its answer
 * code. Esc and the close box go through reject, which closes only when the style has an escape
 * answer. The constructor sizes the text view against the primary screen, then fixes the dialog's
 * size. Ctrl+C copies the selection, or else the whole text, made on first use and kept.
 */
#include "runtime/window/message_box_dialog.h"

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

#include "runtime/window/message_box.h"

namespace kavoro {

namespace {

struct ButtonSet {
  std::vector<std::pair<QDialogButtonBox::StandardButton, int>> buttons;
  int escapeAnswer;  // -1: Esc and the close box do nothing
};

// The same button sets as ChooseButtons: the low 4 bits, with any unknown value a lone OK.
ButtonSet ButtonsOfStyle(int style) {
  using B = QDialogButtonBox;
  switch (style & 0xF) {
    case kMessageBoxOkCancel:
      return {{{B::Ok, kAnsweredOk}, {B::Cancel, kAnsweredCancel}}, kAnsweredCancel};
    case kMessageBoxAbortRetryIgnore:
      return {{{B::Abort, kAnsweredAbort}, {B::Retry, kAnsweredRetry}, {B::Ignore, kAnsweredIgnore}}, -1};
    case kMessageBoxYesNoCancel:
      return {{{B::Yes, kAnsweredYes}, {B::No, kAnsweredNo}, {B::Cancel, kAnsweredCancel}}, kAnsweredCancel};
    case kMessageBoxYesNo:
      return {{{B::Yes, kAnsweredYes}, {B::No, kAnsweredNo}}, -1};
    case kMessageBoxRetryCancel:
      return {{{B::Retry, kAnsweredRetry}, {B::Cancel, kAnsweredCancel}}, kAnsweredCancel};
    default:
      return {{{B::Ok, kAnsweredOk}}, kAnsweredOk};
  }
}

QStyle::StandardPixmap IconOfStyle(int style) {
  switch (style & 0xF0) {
    case kMessageBoxIconStop:
      return QStyle::SP_MessageBoxCritical;
    case kMessageBoxIconQuestion:
      return QStyle::SP_MessageBoxQuestion;
    case kMessageBoxIconExclamation:
      return QStyle::SP_MessageBoxWarning;
    case kMessageBoxIconInformation:
      return QStyle::SP_MessageBoxInformation;
    default:
      // SP_CustomBase marks no icon; the constructor then adds no icon label.
      return QStyle::SP_CustomBase;
  }
}

}  // namespace

// A close button only, whatever a window manager would add to a dialog.
MessageBoxDialog::MessageBoxDialog(const QString& title, const MessageText& text, int style)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      wholeText_(text.whole),
      icon_(IconOfStyle(style)) {
  setWindowTitle(title);
  setModal(true);

  auto* row = new QHBoxLayout;
  if (icon_ != QStyle::SP_CustomBase) {
    auto* icon = new QLabel;
    const int side = QWidget::style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(QWidget::style()->standardIcon(icon_, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
  }
  view_ = new QPlainTextEdit;
  view_->setReadOnly(true);
  view_->setFrameShape(QFrame::NoFrame);
  // The view never takes the focus, which stays on the buttons.
  view_->setFocusPolicy(Qt::NoFocus);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  view_->viewport()->setAutoFillBackground(false);
  // A transparent, frameless view reads as the dialog's own text while still allowing selection
  // and scrolling.
  view_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  view_->setPlainText(text.shown);
  row->addWidget(view_, 1);

  const ButtonSet set = ButtonsOfStyle(style);
  escapeAnswer_ = set.escapeAnswer;
  buttons_ = new QDialogButtonBox;
  buttons_->setCenterButtons(true);
  for (const auto& [button, answer] : set.buttons) {
    choices_.push_back({button, answer});
    QPushButton* push = buttons_->addButton(button);
    push->setIcon(QIcon());  // plain buttons, as the system's own boxes have
    // The init-capture copies the answer into the lambda, because `set` is gone once the
    // constructor returns.
    connect(push, &QPushButton::clicked, this, [this, answer = answer] { Close(answer); });
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row, 1);
  layout->addWidget(buttons_);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Once the buttons belong to the box, so that the focus stays on them.
  const std::size_t defaultIndex = std::min<std::size_t>((style >> 8) & 0xF, choices_.size() - 1);
  // Bits 8 to 11 give the default index, capped at the last button: style 0x204 (Yes/No, third
  // button) gives min(2, 1) = 1, No.
  QPushButton* defaultButton = buttons_->button(choices_[defaultIndex].button);
  defaultButton->setDefault(true);
  defaultButton->setFocus();
  // Until a button closes the box, the answer is the escape answer when there is one, otherwise
  // the default button's answer.
  answer_ = escapeAnswer_ >= 0 ? escapeAnswer_ : choices_[defaultIndex].answer;

  // As in the system's own boxes, Ctrl+C copies the text.
  auto* copy = new QShortcut(QKeySequence::Copy, this);
  connect(copy, &QShortcut::activated, this, [this] {
    const QString selected = view_->textCursor().selectedText();
    // With nothing selected, the whole text is copied, not only the part shown.
    QGuiApplication::clipboard()->setText(selected.isEmpty() ? ShownText() : selected);
  });

  // The view gets its fixed size first; the layout is then activated, so sizeHint includes it and
  // the dialog cannot be resized.
  FitToScreen(text.shown);
  layout->activate();
  setFixedSize(sizeHint());
}

void MessageBoxDialog::FitToScreen(const QString& shown) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QFontMetrics metrics(view_->font());
  // At most three fifths of the screen width, but never under 200 pixels.
  const int widest = std::max(screen.width() * 3 / 5, 200);
  // Room for the caption, the margins and the buttons.
  const int tallest = std::max(screen.height() - buttons_->sizeHint().height() - 120, 3 * metrics.lineSpacing());

  // The bounding box at the widest width, with an effectively unbounded height of 2^24, gives the
  // height the wrapped text needs.
  const QSize needed =
      metrics.boundingRect(QRect(0, 0, widest, 1 << 24), Qt::TextWordWrap | Qt::TextWrapAnywhere, shown).size();
  // The document margin on both sides, plus 2 pixels.
  const int margin = 2 * static_cast<int>(view_->document()->documentMargin()) + 2;
  int width = std::clamp(needed.width() + margin, 160, widest);
  int height = std::clamp(needed.height() + margin, metrics.lineSpacing() + margin, tallest);
  // Only a text taller than the room shows the scroll bar; its width is then added, still capped
  // at the widest width.
  if (needed.height() + margin > tallest) {
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    width = std::min(width + view_->verticalScrollBar()->sizeHint().width(), widest);
  } else {
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  view_->setFixedSize(width, height);
}

QString MessageBoxDialog::ShownText() const {
  // Null, not empty, marks a text not made yet; a whole text that comes back null is asked for
  // again on the next call.
  if (madeWholeText_.isNull()) madeWholeText_ = wholeText_();
  return madeWholeText_;
}

QList<QAbstractButton*> MessageBoxDialog::Buttons() const { return buttons_->buttons(); }

void MessageBoxDialog::Close(int answer) {
  answer_ = answer;
  // Every button ends the dialog as Accepted; only the stored answer tells which button it was.
  done(QDialog::Accepted);
}

void MessageBoxDialog::reject() {
  // Without an escape answer, Esc and the close box leave the box open.
  if (escapeAnswer_ >= 0) Close(escapeAnswer_);
}

}  // namespace kavoro
