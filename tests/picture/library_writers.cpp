// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

#include "tests/picture/picture_writers.h"

namespace kavoro {

ByteVector MakePng(int width, int height, const std::vector<std::uint32_t>& pixels) {
  ByteVector rgba;
  for (std::uint32_t pixel : pixels) {
    // ARGB words become R, G, B, A bytes, the order that PNG_FORMAT_RGBA expects.
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                             static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 24)});
  }
  png_image image;
  // libpng's simplified API needs the png_image zeroed and its version set before use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Called with a null buffer, this only stores the size needed in `size`.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  ByteVector bytes(size);
  // The second call writes the picture; if it fails, an empty vector is returned.
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
  // `size` now holds the length actually written, which can be less than the first estimate.
  bytes.resize(size);
  return bytes;
}

ByteVector MakeJpeg(int width, int height, const std::vector<std::uint32_t>& pixels, int quality, int components,
                    bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // This uses libjpeg's standard error manager, whose default reaction to a fatal error ends the
  // process, so these writers do not return on a libjpeg error.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the output buffer itself. It must be freed by the caller once
  // compression has finished, as done below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  // One component means grey, four mean CMYK, and any other count is taken as RGB.
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  // TRUE restricts quantisation values to the range of baseline JPEG.
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
      const std::uint8_t rgb[] = {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                  static_cast<std::uint8_t>(pixel)};
      // Channel c takes rgb[c % 3]. A grey picture takes its level from red, and a CMYK picture
      // gets R, G, B, R.
      for (int c = 0; c < components; ++c) row[static_cast<std::size_t>(x) * components + c] = rgb[c % 3];
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  ByteVector bytes(buffer, buffer + size);
  // The bytes are copied before the libjpeg buffer is released.
  std::free(buffer);
  return bytes;
}

}  // namespace kavoro
