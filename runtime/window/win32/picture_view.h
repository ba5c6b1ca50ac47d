#pragma once
// What a picture box shows: the decoded frames, taken over and
// premultiplied in place, the frame shown now and how long it stays. Drawn
// stretched over the box's client area and blended over its background.

#include "runtime/window/win32/windows_api.h"

#include <optional>
#include <vector>

#include "runtime/picture/picture.h"
#include "runtime/window/backend.h"

namespace kavoro {

class PictureView {
 public:
  explicit PictureView(Colour background) : background_(background) {}

  // Takes the frames' pixels over; none leaves the box empty. Starts at the
  // first frame.
  void Set(std::optional<Picture> picture);
  bool HasPicture() const { return !frames_.empty(); }
  bool IsAnimation() const { return frames_.size() > 1; }
  // The frame shown now stays this long.
  UINT DelayMs() const;
  void ShowNextFrame();

  void Paint(HDC dc, const RECT& area) const;
  // The frame shown, with straight alpha.
  std::optional<PictureFrame> ShownFrame() const;

 private:
  Colour background_;
  std::vector<PictureFrame> frames_;  // premultiplied
  std::size_t shown_ = 0;
};

// A frame scaled to width x height (bilinear, on premultiplied pixels) and
// laid over an opaque background: the pixels the screen gets.
std::vector<std::uint32_t> ComposeOver(const PictureFrame& premultiplied, int width, int height, Colour background);

}  // namespace kavoro
