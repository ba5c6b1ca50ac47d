// Small pictures that would cost far more memory than their pixels: an
// animation whose frames would each be a whole, huge screen, and PNGs whose
// chunks make libpng allocate what they claim. What the picture box takes
// of them stays within its limits, counted in the memory the process really
// used. A binary of its own, so that its peak is these decodes'.

#include <sys/resource.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/window/picture_box.h"
#include "runtime/text/text.h"
#include "tests/picture/picture_writers.h"

using namespace kavoro;

namespace {

std::int64_t PeakBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return std::int64_t{usage.ru_maxrss} * 1024;
}

TEST(PictureBoxMemoryTest, FourOnePixelFramesOnTheLargestScreenCostOneScreen) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory counts in the peak";
#endif
  const int side = kCaptchaLimits.side;
  GifFields fields{.width = side, .height = side, .globalPalette = {0x336699, 0}};
  for (int i = 0; i < 4; ++i) fields.images.push_back({.left = i, .indices = {0}, .minCodeSize = 2});
  const ByteVector gif = MakeGif(fields);
  ASSERT_LT(gif.size(), 160u);

  const std::int64_t before = PeakBytes();
  const auto decoded = DecodeForPictureBox(Bytes(gif.begin(), gif.end()));
  ASSERT_TRUE(decoded.has_value());
  std::int64_t framePixels = 0;
  for (const PictureFrame& frame : decoded->frames) framePixels += std::int64_t{frame.width} * frame.height;
  EXPECT_LE(framePixels, kCaptchaLimits.pixels);
  EXPECT_EQ(decoded->frames.size(), 1u);

  // The frames at the limit, 64 MiB, and as much again for what decoding
  // holds for a while; four whole frames took 256 MiB.
  const std::int64_t limitBytes = kCaptchaLimits.pixels * 4;
  EXPECT_LT(PeakBytes() - before, 2 * limitBytes);
}

void AppendUint32(ByteVector& bytes, std::uint32_t value) {
  for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The chunk as it stands in a file; `length` is what it claims.
ByteVector PngChunk(const std::string& type, const ByteVector& data, std::uint32_t length) {
  ByteVector chunk;
  AppendUint32(chunk, length);
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  AppendUint32(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
  return chunk;
}

// zlib data of `size` zero bytes, made without holding them.
ByteVector DeflatedZeros(std::size_t size) {
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  ByteVector zeros(1 << 16, 0);
  ByteVector out(1 << 16);
  ByteVector deflated;
  for (std::size_t left = size;;) {
    const std::size_t now = std::min(left, zeros.size());
    left -= now;
    stream.next_in = zeros.data();
    stream.avail_in = static_cast<uInt>(now);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      result = deflate(&stream, flush);
      deflated.insert(deflated.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
    if (result == Z_STREAM_END) break;
  }
  deflateEnd(&stream);
  return deflated;
}

// A one-pixel PNG with `chunk` after its IHDR (signature 8 bytes, IHDR 25).
ByteVector PngWith(const ByteVector& chunk) {
  ByteVector png = MakePng(1, 1, {0xFF336699});
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

TEST(PictureBoxMemoryTest, APngCostsNoMoreThanItsPixelsWhateverItsChunksClaim) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory counts in the peak";
#endif
  ByteVector text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const ByteVector deflated = DeflatedZeros(std::size_t{64} << 20);
  text.insert(text.end(), deflated.begin(), deflated.end());
  const ByteVector claim = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0, 0x78, 0x9C};
  const struct {
    const char* name;
    ByteVector png;
    bool shown;
  } cases[] = {
      {"a compressed text of 64 MiB", PngWith(PngChunk("zTXt", text, static_cast<std::uint32_t>(text.size()))),
       true},
      {"a text chunk claiming 1.6 GiB before the image data", PngWith(PngChunk("zTXt", claim, 0x68495354)), false},
      {"a chunk of no known type claiming 1.6 GiB before the image data", PngWith(PngChunk("abCd", claim, 0x68495354)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t before = PeakBytes();
    const auto decoded = DecodePicture(c.png.data(), c.png.size(), kCaptchaLimits);
    ASSERT_EQ(decoded.has_value(), c.shown);
    if (c.shown) {
      EXPECT_EQ(decoded->frames.at(0).pixels, std::vector<std::uint32_t>{0xFF336699});
    }
    EXPECT_LT(PeakBytes() - before, std::int64_t{32} << 20);
  }
}

}  // namespace
