/*
 * Decodes a picture of any recognised format into frames. DecodePicture picks the format from the
 * bytes and Decode hands them to that format's decoder; Still wraps the single frame of a still
 * format, while the GIF decoder returns its picture with all its frames, under limits derived by
 * GifLimitsWithin.
 */
#include <new>
#include <utility>

#include "runtime/picture/bmp_decoder.h"
#include "runtime/picture/frame_allocation.h"
#include "runtime/picture/gif_decoder.h"
#include "runtime/picture/icon_decoder.h"
#include "runtime/picture/jpeg_decoder.h"
#include "runtime/picture/pcx_decoder.h"
#include "runtime/picture/picture.h"
#include "runtime/picture/png_decoder.h"

namespace kavoro {

namespace {

std::optional<Picture> Still(PictureFormat format, std::optional<PictureFrame> frame) {
  if (!frame) return std::nullopt;
  return StillPicture(format, std::move(*frame));
}

std::optional<Picture> Decode(PictureFormat format, ByteSpan bytes, const PictureLimits& limits) {
  switch (format) {
    case PictureFormat::Bmp: return Still(format, DecodeBmp(bytes, BmpSource::File, limits));
    case PictureFormat::Jpeg: return Still(format, DecodeJpeg(bytes, limits));
    case PictureFormat::Png: return Still(format, DecodePng(bytes, limits));
    case PictureFormat::Icon:
    // Icons and cursors share one decoder; the picture keeps whichever of the two formats was
    // recognised.
    case PictureFormat::Cursor: return Still(format, DecodeIcon(bytes, limits));
    case PictureFormat::Gif: return DecodeGif(bytes, GifLimitsWithin(limits));
    case PictureFormat::Pcx8:
    case PictureFormat::Pcx1: return Still(format, DecodePcx(bytes, limits));
    case PictureFormat::None: break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size, const PictureLimits& limits) {
  const PictureFormat format = RecognisePicture(data, size);
  if (format == PictureFormat::None) return std::nullopt;
  // An allocation failure anywhere in a decoder becomes no picture rather than an exception for
  // the caller.
  try {
    return Decode(format, ByteSpan(data, size), limits);
  } catch (const std::bad_alloc&) {
    // Within the size limits, but more than the memory left: no picture.
    return std::nullopt;
  }
}

}  // namespace kavoro
