/*
 * Decoded frames are premultiplied once, when set, so that painting only scales and blends them.
 * Each paint samples the shown frame bilinearly in 1/256ths of a pixel, lays it over the opaque
 * background and hands the result to GDI as a top-down 32-bit bitmap of exactly the area's size.
 * ShowNextFrame and DelayMs step an animation round its frames, and ShownFrame gives back a
 * straight-alpha copy of the frame on screen.
 */
#include "runtime/window/win32/picture_view.h"

#include <algorithm>

namespace kavoro {

namespace {

// Scales each colour channel by alpha/255, rounded. For example 0x80FF0000 has alpha 128, and red
// becomes (255*128+127)/255 = 128, giving 0x80800000. An opaque pixel is returned as it is.
std::uint32_t Premultiply(std::uint32_t pixel) {
  const std::uint32_t alpha = pixel >> 24;
  if (alpha == 255) return pixel;
  const auto channel = [&](int shift) { return ((((pixel >> shift) & 0xFF) * alpha + 127) / 255) << shift; };
  return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

// Reverses Premultiply: 0x80800000 gives red (128*255+64)/128 = 255, so 0x80FF0000 again. A fully
// transparent pixel loses its colour and becomes 0. The min caps a channel at 255 where blended
// values end up above their alpha.
std::uint32_t Unpremultiply(std::uint32_t pixel) {
  const std::uint32_t alpha = pixel >> 24;
  if (alpha == 255) return pixel;
  if (alpha == 0) return 0;
  const auto channel = [&](int shift) {
    return std::min<std::uint32_t>((((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha, 255) << shift;
  };
  return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

// Where a destination pixel's centre falls in the source, in 1/256ths of a
// source pixel, clamped to the outer pixels' centres.
std::vector<std::int64_t> SamplePositions(int source, int destination) {
  std::vector<std::int64_t> positions(static_cast<std::size_t>(destination));
  for (int i = 0; i < destination; ++i) {
    // Maps the centre of destination pixel i onto the source. Shrinking 4 to 2 gives 128 and 640
    // (0.5 and 2.5 source pixels); stretching 2 to 4 gives -64 for the first pixel, which clamps
    // to 0, and 320 for the last, which clamps to 256.
    const std::int64_t at = ((2LL * i + 1) * source * 256) / (2LL * destination) - 128;
    positions[static_cast<std::size_t>(i)] = std::clamp<std::int64_t>(at, 0, (source - 1) * 256LL);
  }
  return positions;
}

// Blends all four bytes, alpha included, with weightOfB in 0..255; the +128 rounds, and a weight
// of 0 returns a unchanged.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weightOfB) {
  std::uint32_t mixed = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t x = (a >> shift) & 0xFF;
    const std::uint32_t y = (b >> shift) & 0xFF;
    mixed |= ((x * (256 - weightOfB) + y * weightOfB + 128) >> 8) << shift;
  }
  return mixed;
}

}  // namespace

std::vector<std::uint32_t> ComposeOver(const PictureFrame& frame, int width, int height, Colour background) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // A zero-sized frame leaves every pixel 0 rather than the background. The frame's pixels are
  // expected to hold width*height entries.
  if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) return out;
  const auto xs = SamplePositions(frame.width, width);
  const auto ys = SamplePositions(frame.height, height);
  const auto at = [&](std::int64_t x, std::int64_t y) {
    return frame.pixels[static_cast<std::size_t>(y * frame.width + x)];
  };
  for (int row = 0; row < height; ++row) {
    const std::int64_t y = ys[static_cast<std::size_t>(row)];
    const std::int64_t y0 = y >> 8;
    // On the last source row y1 repeats y0, so the bottom edge samples no further row; x1 does the
    // same on the right edge.
    const std::int64_t y1 = std::min<std::int64_t>(y0 + 1, frame.height - 1);
    const auto wy = static_cast<std::uint32_t>(y & 0xFF);
    for (int column = 0; column < width; ++column) {
      const std::int64_t x = xs[static_cast<std::size_t>(column)];
      const std::int64_t x0 = x >> 8;
      const std::int64_t x1 = std::min<std::int64_t>(x0 + 1, frame.width - 1);
      const auto wx = static_cast<std::uint32_t>(x & 0xFF);
      // Two horizontal blends across the neighbouring rows, then one vertical blend between them.
      const std::uint32_t pixel = Mix(Mix(at(x0, y0), at(x1, y0), wx), Mix(at(x0, y1), at(x1, y1), wx), wy);
      // Premultiplied over opaque: the background shows through by what the
      // pixel leaves.
      const std::uint32_t rest = 255 - (pixel >> 24);
      std::uint32_t shown = 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) {
        // Over a white background, 0x80800000 leaves rest = 127, so red is 128+127 = 255 and green
        // and blue 0+127; the screen gets 0xFFFF7F7F.
        const std::uint32_t over = ((background >> shift) & 0xFF) * rest / 255;
        shown |= std::min<std::uint32_t>(((pixel >> shift) & 0xFF) + over, 255) << shift;
      }
      out[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] = shown;
    }
  }
  return out;
}

// Frames are cleared first, so passing nothing empties the box and the frame index goes back to
// the first.
void PictureView::Set(std::optional<Picture> picture) {
  frames_.clear();
  shown_ = 0;
  if (!picture) return;
  frames_ = std::move(picture->frames);
  for (PictureFrame& frame : frames_) {
    for (std::uint32_t& pixel : frame.pixels) pixel = Premultiply(pixel);
  }
}

UINT PictureView::DelayMs() const {
  if (frames_.empty()) return 0;
  const int delay = frames_[shown_].delayHundredths;
  // Hundredths of a second become milliseconds: 7 gives 70 ms, and 0 or less falls back to the
  // default delay.
  return static_cast<UINT>((delay > 0 ? delay : kDefaultFrameDelayHundredths) * 10);
}

void PictureView::ShowNextFrame() {
  // Wraps from the last frame back to the first; an empty view does nothing.
  if (!frames_.empty()) shown_ = (shown_ + 1) % frames_.size();
}

void PictureView::Paint(HDC dc, const RECT& area) const {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  if (frames_.empty()) {
    // Colour holds red, green and blue in bytes 16, 8 and 0; RGB repacks them in COLORREF order,
    // and the bitmap's previous background colour is put back afterwards.
    const COLORREF colour = RGB((background_ >> 16) & 0xFF, (background_ >> 8) & 0xFF, background_ & 0xFF);
    const COLORREF previous = SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
    SetBkColor(dc, previous);
    return;
  }
  const std::vector<std::uint32_t> pixels = ComposeOver(frames_[shown_], width, height, background_);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Source and destination sizes match, so GDI only copies; ComposeOver has already done the
  // scaling.
  StretchDIBits(dc, area.left, area.top, width, height, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS,
                SRCCOPY);
}

std::optional<PictureFrame> PictureView::ShownFrame() const {
  if (frames_.empty()) return std::nullopt;
  // The frame is copied, so the stored frames stay premultiplied for painting.
  PictureFrame frame = frames_[shown_];
  for (std::uint32_t& pixel : frame.pixels) pixel = Unpremultiply(pixel);
  return frame;
}

}  // namespace kavoro
