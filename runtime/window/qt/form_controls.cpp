#include "runtime/window/qt/form_controls.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QTextDocument>
#include <limits>

#include "runtime/text/utf8.h"
#include "runtime/window/qt/form_window.h"
#include "runtime/window/qt/qt_text.h"
#include "runtime/window/text_boundary.h"

namespace kavoro {

namespace {

QColor ToQColor(Colour colour) { return QColor::fromRgb(colour); }

QFont ControlFont(const ControlForm& form, int guiFontPixelHeight) {
  QFont font = QApplication::font();
  const int pixels = form.fontPixelHeight > 0 ? form.fontPixelHeight : guiFontPixelHeight;
  if (pixels > 0) font.setPixelSize(pixels);
  if (form.fontPixelHeight > 0) font.setWeight(QFont::Normal);
  font.setUnderline(form.underline);
  return font;
}

// Text and background both the plan's, in every colour group: a theme that
// set only one of them could make the text vanish. An edit box's selection
// shows only while it has the focus.
void ApplyColours(QWidget* control, const ControlPlan& plan) {
  QPalette colours = control->palette();
  const QColor text = ToQColor(plan.textColour);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::WindowText, text);
    if (!plan.background) continue;
    colours.setColor(group, QPalette::Window, ToQColor(*plan.background));
    colours.setColor(group, QPalette::Base, ToQColor(*plan.background));
    colours.setColor(group, QPalette::Text, text);
  }
  if (plan.form->kind == ControlKind::EditBox) {
    for (auto group : {QPalette::Inactive, QPalette::Disabled}) {
      colours.setColor(group, QPalette::Highlight, ToQColor(*plan.background));
      colours.setColor(group, QPalette::HighlightedText, text);
    }
  }
  control->setPalette(colours);
  if (plan.form->kind == ControlKind::Label) control->setAutoFillBackground(true);
}

bool IsEnter(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !(key.modifiers() & ~Qt::KeypadModifier);
}

QWidget* CreateEditBox(const ControlPlan& plan, std::size_t index, FormWindow* window) {
  if (plan.form->multiLine) {
    auto* box = new FormTextEdit(window, index);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    box->ShowText(plan.text);
    return box;
  }
  auto* box = new FormLineEdit(window, index);
  box->setMaxLength(std::numeric_limits<int>::max());
  box->setText(ToQString(plan.text));
  return box;
}

QWidget* CreateLabel(std::size_t index, FormWindow* window) {
  auto* label = new FormLabel(window, index);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(false);
  return label;
}

QWidget* CreatePushButton(const ControlPlan& plan, std::size_t index, FormWindow* window) {
  auto* button = new FormPushButton(ToQString(plan.text));
  button->setAutoDefault(false);
  button->setDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, [window, index] { window->ReportClicked(index); });
  return button;
}

// Empty until the program writes to it; the text beside it tells the
// figures.
QWidget* CreateProgressBar() {
  auto* bar = new FormProgressBar;
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

void FreePixels(void* pixels) { delete static_cast<std::vector<std::uint32_t>*>(pixels); }

// Decoded pixels are 0xAARRGGBB with straight alpha, the toolkit's ARGB32:
// premultiplied where they are, and then owned by the image, so that the
// decoded frame is the only full-size copy there ever is.
QImage TakeFrame(PictureFrame& frame) {
  auto* pixels = new std::vector<std::uint32_t>(std::move(frame.pixels));
  for (std::uint32_t& pixel : *pixels) pixel = qPremultiply(pixel);
  return QImage(reinterpret_cast<uchar*>(pixels->data()), frame.width, frame.height,
                static_cast<qsizetype>(frame.width) * sizeof(std::uint32_t), QImage::Format_ARGB32_Premultiplied,
                FreePixels, pixels);
}

}  // namespace

QWidget* CreateControl(const ControlPlan& plan, std::size_t index, int guiFontPixelHeight, FormWindow* window) {
  const ControlForm& form = *plan.form;
  QWidget* control = nullptr;
  switch (form.kind) {
    case ControlKind::Label:
      control = CreateLabel(index, window);
      break;
    case ControlKind::EditBox:
      control = CreateEditBox(plan, index, window);
      break;
    case ControlKind::PictureBox:
      control = new FormPictureBox(window, index, ToQColor(plan.background.value_or(0xF0F0F0)));
      break;
    case ControlKind::PushButton:
      control = CreatePushButton(plan, index, window);
      break;
    case ControlKind::ProgressBar:
      control = CreateProgressBar();
      break;
  }
  control->setParent(window);
  control->setObjectName(ToQString(Utf8FromGbk(form.name)));
  control->setGeometry(form.left, form.top, form.width, form.height);
  control->setFont(ControlFont(form, guiFontPixelHeight));
  control->setAccessibleName(ToQString(plan.accessibleName));
  control->setAccessibleDescription(ToQString(plan.accessibleDescription));
  ApplyColours(control, plan);
  if (auto* label = dynamic_cast<FormLabel*>(control)) label->ShowText(ToQString(plan.text));
  if (form.handCursor) control->setCursor(Qt::PointingHandCursor);
  if (form.kind == ControlKind::EditBox || form.kind == ControlKind::PushButton) {
    control->setFocusPolicy(form.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  } else {
    control->setFocusPolicy(Qt::NoFocus);
  }
  control->setEnabled(form.enabled);
  control->setVisible(form.visible);
  return control;
}

// A line wider than the label loses its middle to "…", so that both ends
// (a path's folder and file name) stay in sight; the whole text is then the
// label's tool tip.
void FormLabel::ShowText(const QString& text) {
  wholeText_ = text;
  const QFontMetrics metrics(font());
  const int width = contentsRect().width();
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideMiddle, width);
  const QString shown = lines.join(QLatin1Char('\n'));
  setText(shown);
  setToolTip(shown == text ? QString() : text);
}

// Each press of the button counts: the toolkit delivers the second press of
// a double click as a press too, before its double-click event.
void FormLabel::mousePressEvent(QMouseEvent* event) {
  window_->ReportPress(index_, *event, contentsRect().topLeft());
  QLabel::mousePressEvent(event);
}

// Qt hands the focus back to a box when its own popup (the context menu)
// closes, although the box never lost it as far as the user can tell.
void FormLineEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (event->reason() != Qt::PopupFocusReason) window_->ReportGotFocus(index_);
}

void FormLineEdit::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(*event)) {
    event->accept();
    window_->ReportEnter(index_);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// Enter presses the focused button as Space does.
void FormPushButton::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(*event)) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void FormTextEdit::ShowText(std::string_view utf8) {
  if (!ShowsCut()) readOnlyUncut_ = isReadOnly();
  if (IsTooLongToShow(utf8)) {
    wholeText_ = ToQString(utf8);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setPlainText(ToQString(ShownPart(utf8)));
    return;
  }
  wholeText_ = QString();
  setReadOnly(readOnlyUncut_);
  setPlainText(ToQString(utf8));
}

QMimeData* FormTextEdit::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  const bool all = selection.selectionStart() == 0 && selection.selectionEnd() == document()->characterCount() - 1;
  if (!ShowsCut() || !all) return QPlainTextEdit::createMimeDataFromSelection();
  auto* data = new QMimeData;
  data->setText(wholeText_);
  return data;
}

void FormTextEdit::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  if (event->reason() != Qt::PopupFocusReason) window_->ReportGotFocus(index_);
}

FormPictureBox::FormPictureBox(FormWindow* window, std::size_t index, QColor background)
    : window_(window), index_(index), background_(background) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  animation_.setSingleShot(true);
  connect(&animation_, &QTimer::timeout, this, [this] { ShowNextFrame(); });
}

void FormPictureBox::SetPicture(std::optional<Picture> picture) {
  animation_.stop();
  frames_.clear();
  delaysMs_.clear();
  frame_ = 0;
  if (picture) {
    for (PictureFrame& frame : picture->frames) {
      const int delay = frame.delayHundredths > 0 ? frame.delayHundredths : kDefaultFrameDelayHundredths;
      delaysMs_.push_back(delay * 10);
      frames_.push_back(TakeFrame(frame));
    }
  }
  if (frames_.size() > 1) animation_.start(delaysMs_[0]);
  update();
}

std::optional<Picture> FormPictureBox::ShownPicture() const {
  if (frames_.empty()) return std::nullopt;
  const QImage straight = frames_[frame_].convertToFormat(QImage::Format_ARGB32);
  PictureFrame frame{straight.width(), straight.height(), {}, delaysMs_[frame_] / 10};
  for (int y = 0; y < straight.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(straight.constScanLine(y));
    frame.pixels.insert(frame.pixels.end(), row, row + straight.width());
  }
  Picture picture;
  picture.frames.push_back(std::move(frame));
  return picture;
}

void FormPictureBox::ShowNextFrame() {
  if (frames_.empty()) return;
  frame_ = (frame_ + 1) % frames_.size();
  animation_.start(delaysMs_[frame_]);
  update();
}

void FormPictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect client = contentsRect();
  painter.fillRect(client, background_);
  if (!frames_.empty()) {
    // Smooth scaling only where the screen has the colours for it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, depth() > 16);
    painter.drawImage(client, frames_[frame_]);
  }
  drawFrame(&painter);
}

void FormPictureBox::mousePressEvent(QMouseEvent* event) {
  window_->ReportPress(index_, *event, contentsRect().topLeft());
  QFrame::mousePressEvent(event);
}

FormProgressBar::FormProgressBar() {
  busyStep_.setInterval(40);
  connect(&busyStep_, &QTimer::timeout, this, [this] {
    busyOffset_ = (busyOffset_ + 4) % 1000;
    update();
  });
}

// Plain colours, drawn here rather than by a style: the styles' own bars
// (Fusion's striped gradient) are filled by the raster engine partly on a
// thread pool of the toolkit's, out of sight of the thread checker, and a
// style sheet would bring the toolkit's whole style-sheet machinery into
// memory at start-up for one hidden bar.
void FormProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  const QRect inside = rect().adjusted(1, 1, -1, -1);
  const bool busy = maximum() == minimum();
  if (busy != busyStep_.isActive()) busy ? busyStep_.start() : busyStep_.stop();
  QRect chunk = inside;
  if (busy) {
    // A third of the bar, sweeping from one end to the other.
    const int width = inside.width() / 3;
    const int travel = inside.width() - width;
    const int at = busyOffset_ < 500 ? busyOffset_ : 1000 - busyOffset_;
    chunk = QRect(inside.left() + travel * at / 500, inside.top(), width, inside.height());
  } else {
    chunk.setWidth(static_cast<int>(std::int64_t{inside.width()} * (value() - minimum()) / (maximum() - minimum())));
  }
  painter.fillRect(chunk, palette().color(QPalette::Highlight));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(frame);
}

QAccessibleInterface* PictureBoxAccessible(const QString&, QObject* object) {
  auto* box = dynamic_cast<FormPictureBox*>(object);
  return box ? new QAccessibleWidget(box, QAccessible::Graphic) : nullptr;
}

}  // namespace kavoro
