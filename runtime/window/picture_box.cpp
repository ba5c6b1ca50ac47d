#include "runtime/window/picture_box.h"

#include <QAccessibleWidget>
#include <QPainter>

#include "runtime/window/event_delivery.h"

namespace kavoro {

namespace {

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

std::shared_ptr<const ScreenPicture> ToScreenPicture(Picture picture) {
  auto screen = std::make_shared<ScreenPicture>();
  for (const PictureFrame& frame : picture.frames) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
      return nullptr;
    }
  }
  for (PictureFrame& frame : picture.frames) {
    screen->frames.push_back(TakeFrame(frame));
    const int delay = frame.delayHundredths > 0 ? frame.delayHundredths : kDefaultFrameDelayHundredths;
    screen->delaysMs.push_back(delay * 10);
  }
  if (screen->frames.empty()) return nullptr;
  return screen;
}

PictureBox::PictureBox(const ControlEvents* events, QWidget* parent) : QFrame(parent), events_(events) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  animation_.setSingleShot(true);
  connect(&animation_, &QTimer::timeout, this, [this] { ShowNextFrame(); });
}

void PictureBox::SetPicture(std::shared_ptr<const ScreenPicture> picture) {
  animation_.stop();
  picture_ = std::move(picture);
  frame_ = 0;
  if (picture_ && picture_->frames.size() > 1) animation_.start(picture_->delaysMs[0]);
  update();
}

void PictureBox::ShowNextFrame() {
  if (!picture_) return;
  frame_ = (frame_ + 1) % picture_->frames.size();
  animation_.start(picture_->delaysMs[frame_]);
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect client = contentsRect();
  painter.fillRect(client, palette().color(QPalette::Button));
  if (picture_) {
    // Smooth scaling only where the screen has the colours for it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, depth() > 16);
    painter.drawImage(client, picture_->frames[frame_]);
  }
  drawFrame(&painter);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  DeliverLeftButtonPressed(events_, *event, contentsRect().topLeft());
  QFrame::mousePressEvent(event);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
  DeliverLeftButtonPressed(events_, *event, contentsRect().topLeft());
  QFrame::mouseDoubleClickEvent(event);
}

QAccessibleInterface* PictureBoxAccessible(const QString&, QObject* object) {
  auto* box = dynamic_cast<PictureBox*>(object);
  return box ? new QAccessibleWidget(box, QAccessible::Graphic) : nullptr;
}

}  // namespace kavoro
