#include <bit>
#include <vector>

#include "runtime/picture/bmp_pixels.h"
#include "runtime/picture/frame_allocation.h"

namespace kavoro {

namespace {

using Palette = std::array<std::uint32_t, 256>;

template <int Bits>
void IndexedRow(const std::uint8_t* src, std::uint32_t* dst, int width, const Palette& palette) {
  constexpr int kPerByte = 8 / Bits;
  constexpr unsigned kMask = (1u << Bits) - 1;
  for (int x = 0; x < width; ++x) {
    // Pixels are packed from the high bits: with Bits 4, x 0 takes shift 4 (the high nibble) and x
    // 1 shift 0; with Bits 1, x 0 takes bit 7.
    const int shift = 8 - Bits * (x % kPerByte + 1);
    dst[x] = palette[(src[x / kPerByte] >> shift) & kMask];
  }
}

void Rgb24Row(const std::uint8_t* src, std::uint32_t* dst, int width) {
  for (int x = 0; x < width; ++x, src += 3) {
    // Stored order is blue, green, red.
    dst[x] = 0xFF000000u | static_cast<std::uint32_t>(src[2]) << 16 | static_cast<std::uint32_t>(src[1]) << 8 | src[0];
  }
}

std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// 32-bit pixels that are already 0x??RRGGBB.
void Bgrx32Row(const std::uint8_t* src, std::uint32_t* dst, int width, bool withAlpha) {
  // Without an alpha mask the stored top byte is overwritten with 0xFF, opaque.
  const std::uint32_t opaque = withAlpha ? 0 : 0xFF000000u;
  for (int x = 0; x < width; ++x, src += 4) dst[x] = LoadLe32(src) | opaque;
}

// One channel of bit-field pixels scaled to 8 bits. Channels wider than 12
// bits lose their lowest bits first, which keeps the table small.
class ChannelScale {
 public:
  ChannelScale(std::uint32_t mask, std::uint8_t absentValue) {
    // A zero mask leaves mask_ and shift_ at 0, so every pixel reads the single entry,
    // absentValue.
    if (mask == 0) {
      table_.assign(1, absentValue);
      return;
    }
    shift_ = std::countr_zero(mask);
    int bits = std::popcount(mask);
    if (bits > 12) {
      shift_ += bits - 12;
      bits = 12;
    }
    mask_ = mask;
    const std::uint32_t max = (1u << bits) - 1;
    table_.resize(max + 1);
    // Entries round v * 255 / max to nearest: for mask 0x7C00, shift is 10 and max 31, so v 16
    // gives (4080 + 15) / 31 = 132 and v 31 gives 255.
    for (std::uint32_t v = 0; v <= max; ++v) table_[v] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }

  std::uint32_t operator()(std::uint32_t pixel) const { return table_[(pixel & mask_) >> shift_]; }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  std::vector<std::uint8_t> table_;
};

struct BitFieldScales {
  ChannelScale red, green, blue, alpha;
};

template <int Bytes>
void BitFieldsRow(const std::uint8_t* src, std::uint32_t* dst, int width, const BitFieldScales& scales) {
  for (int x = 0; x < width; ++x, src += Bytes) {
    const std::uint32_t pixel = Bytes == 2 ? static_cast<std::uint32_t>(src[0] | src[1] << 8) : LoadLe32(src);
    dst[x] = scales.alpha(pixel) << 24 | scales.red(pixel) << 16 | scales.green(pixel) << 8 | scales.blue(pixel);
  }
}

// With these masks the stored word already has red, green and blue where the frame wants them.
bool IsBgrx32(const BmpHeader& header) {
  return header.bitCount == 32 && header.masks[0] == 0x00FF0000 && header.masks[1] == 0x0000FF00 &&
         header.masks[2] == 0x000000FF && (header.masks[3] == 0 || header.masks[3] == 0xFF000000);
}

}  // namespace

std::optional<PictureFrame> DecodeBmpRows(ByteSpan bytes, const BmpHeader& header) {
  const int width = header.width;
  const int height = header.height;
  const std::size_t stride = BmpRowStride(width, header.bitCount);
  // The last row is counted without its padding: width 3 at 24 bits has stride 12 and lastRow 9,
  // so height 2 needs 21 bytes past pixelOffset.
  const std::size_t lastRow = (static_cast<std::size_t>(width) * header.bitCount + 7) / 8;
  auto before = CheckedMultiply(stride, static_cast<std::size_t>(height - 1));
  auto needed = before ? CheckedAdd(*before, lastRow) : std::nullopt;
  // pixelOffset is compared with the size first so that the subtraction cannot wrap.
  if (!needed || header.pixelOffset > bytes.size() || *needed > bytes.size() - header.pixelOffset) return std::nullopt;
  auto frame = NewPictureFrame(width, height);
  if (!frame) return std::nullopt;

  const std::uint8_t* src = bytes.data() + header.pixelOffset;
  std::optional<BitFieldScales> scales;
  if (header.encoding == BmpEncoding::BitFields && !IsBgrx32(header)) {
    // Absent colour channels read 0; an absent alpha channel reads 255, opaque.
    scales = BitFieldScales{{header.masks[0], 0}, {header.masks[1], 0}, {header.masks[2], 0}, {header.masks[3], 255}};
  }
  for (int y = 0; y < height; ++y, src += stride) {
    // Bottom-up data fills the frame from its last row: with height 4, stored row 0 goes to frame
    // row 3.
    std::uint32_t* dst = frame->pixels.data() + static_cast<std::size_t>(header.topDown ? y : height - 1 - y) * width;
    switch (header.encoding) {
      case BmpEncoding::Indexed:
        switch (header.bitCount) {
          case 1: IndexedRow<1>(src, dst, width, header.palette); break;
          case 2: IndexedRow<2>(src, dst, width, header.palette); break;
          case 4: IndexedRow<4>(src, dst, width, header.palette); break;
          default: IndexedRow<8>(src, dst, width, header.palette); break;
        }
        break;
      case BmpEncoding::Rgb24:
        Rgb24Row(src, dst, width);
        break;
      case BmpEncoding::BitFields:
        if (!scales) {
          Bgrx32Row(src, dst, width, header.masks[3] != 0);
        } else if (header.bitCount == 16) {
          BitFieldsRow<2>(src, dst, width, *scales);
        } else {
          BitFieldsRow<4>(src, dst, width, *scales);
        }
        break;
      default:
        // RLE encodings are not decoded here and give nullopt.
        return std::nullopt;
    }
  }
  return frame;
}

}  // namespace kavoro
