/*
 * Builds BMP, GIF89a, PCX and icon or cursor files byte by byte for tests, taking every header
 * field from a fields struct so a test can write unusual values. Every multi-byte number goes out
 * little-endian through AppendLe16 and AppendLe32. GIF pixel indices go through an LZW coder. That
 * coder packs variable-width codes low bit first with BitWriter, and MakeGif then cuts the result
 * into sub-blocks of at most 255 bytes. MakeIconBmp reuses MakeBmp and drops its 14-byte file
 * header, so the result can serve as an image inside MakeIcon's entries.
 */
#include "tests/picture/picture_writers.h"

#include <algorithm>
#include <unordered_map>

namespace kavoro {

// The low byte goes first, and each cast keeps only 8 bits, so 0x1234 is written as 34 12.
void AppendLe16(ByteVector& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first, so 0x11223344 is written as 44 33 22 11.
void AppendLe32(ByteVector& bytes, std::uint32_t value) {
  AppendLe16(bytes, static_cast<std::uint16_t>(value));
  AppendLe16(bytes, static_cast<std::uint16_t>(value >> 16));
}

void AppendText(ByteVector& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

ByteVector MakeBmp(const BmpFields& fields) {
  ByteVector header;
  // A header size of 12 selects the core form, where width and height are 16-bit and later fields
  // are absent; here a negative height keeps only its low 16 bits. Any other size gets the 40-byte
  // layout.
  if (fields.headerSize == 12) {
    AppendLe32(header, 12);                                       // header size
    AppendLe16(header, static_cast<std::uint16_t>(fields.width));   // width
    AppendLe16(header, static_cast<std::uint16_t>(fields.height));  // height
    AppendLe16(header, fields.planes);                            // planes
    AppendLe16(header, fields.bitCount);                          // bits per pixel
  } else {
    AppendLe32(header, fields.headerSize);                           // header size
    AppendLe32(header, static_cast<std::uint32_t>(fields.width));    // width
    AppendLe32(header, static_cast<std::uint32_t>(fields.height));   // height, negative for top-down
    AppendLe16(header, fields.planes);                               // planes
    AppendLe16(header, fields.bitCount);                             // bits per pixel
    AppendLe32(header, fields.compression);                          // compression
    AppendLe32(header, static_cast<std::uint32_t>(fields.pixels.size()));  // image size
    AppendLe32(header, 2835);                                        // horizontal pixels per metre
    AppendLe32(header, 2835);                                        // vertical pixels per metre
    AppendLe32(header, fields.coloursUsed);                          // colours used
    AppendLe32(header, 0);                                           // colours important
    // Pads with zeros up to headerSize. The max keeps the 40 bytes already written, so a
    // headerSize below 40 still writes 40 bytes while the size field says headerSize.
    header.resize(std::max<std::size_t>(fields.headerSize, header.size()), 0);
  }
  // The 14 bytes are the file header written below. With a 40-byte header, no masks and an 8-byte
  // palette, the pixels start at 62.
  const std::size_t dataStart = 14 + header.size() + fields.masks.size() + fields.palette.size();
  ByteVector bytes;
  AppendText(bytes, "BM");                                                   // signature
  AppendLe32(bytes, static_cast<std::uint32_t>(dataStart + fields.pixels.size()));  // file size
  AppendLe32(bytes, 0);                                                      // reserved
  // A given pixelOffset is written as is and the pixels are not moved, so the offset can point
  // somewhere other than the pixels.
  AppendLe32(bytes, fields.pixelOffset.value_or(static_cast<std::uint32_t>(dataStart)));  // pixel offset
  bytes.insert(bytes.end(), header.begin(), header.end());
  bytes.insert(bytes.end(), fields.masks.begin(), fields.masks.end());
  bytes.insert(bytes.end(), fields.palette.begin(), fields.palette.end());
  bytes.insert(bytes.end(), fields.pixels.begin(), fields.pixels.end());
  return bytes;
}

namespace {

// Each code is OR'ed above the count_ bits still pending, and full bytes leave from the bottom.
// Code 0x100 then 0x101, both 9 bits wide, give bytes 0x00 and 0x03, with 2 bits still pending.
class BitWriter {
 public:
  // The code must fit in size bits, or its high bits would land in later codes. At most 7 bits are
  // pending before a write, so 12-bit codes need at most 19 bits of bits_.
  void Write(int code, int size) {
    bits_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += size;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // A last partial byte is written with zero high bits.
  ByteVector Finish() {
    if (count_ > 0) bytes_.push_back(static_cast<std::uint8_t>(bits_));
    return bytes_;
  }

 private:
  ByteVector bytes_;
  std::uint32_t bits_ = 0;
  int count_ = 0;
};

// Palettes are written with 2 << n entries; returns n.
int PaletteSizeField(std::size_t entries) {
  // Finds the smallest n with 2 << n not below entries: 4 entries give 1 and 5 give 2, while 0, 1
  // or 2 entries give 0.
  int field = 0;
  while ((std::size_t{2} << field) < entries) ++field;
  return field;
}

void AppendPalette(ByteVector& bytes, const std::vector<std::uint32_t>& palette) {
  // Pads with black up to the power of two that the flags announce, so 3 colours become 4 entries
  // of 12 bytes, each written as R, G, B from 0xRRGGBB.
  const std::size_t entries = std::size_t{2} << PaletteSizeField(palette.size());
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint32_t rgb = i < palette.size() ? palette[i] : 0;
    bytes.push_back(static_cast<std::uint8_t>(rgb >> 16));
    bytes.push_back(static_cast<std::uint8_t>(rgb >> 8));
    bytes.push_back(static_cast<std::uint8_t>(rgb));
  }
}

// Rows come out in the four interlace passes: every 8th row from 0, every 8th from 4, every 4th
// from 2, then the odd rows. A height of 5 gives rows 0, 4, 2, 1, 3. The indices must hold at
// least width times height entries.
std::vector<std::uint8_t> InterlaceOrder(const GifImageFields& image) {
  std::vector<std::uint8_t> ordered;
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < image.height; y += kStep[pass]) {
      const auto row = image.indices.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
      ordered.insert(ordered.end(), row, row + image.width);
    }
  }
  return ordered;
}

}  // namespace

// Mirrors the decoder: the code size grows once the next free code reaches
// it, and a full table is cleared.
ByteVector EncodeGifLzw(const std::vector<std::uint8_t>& indices, int minCodeSize) {
  // With minCodeSize 2, the clear code is 4, the end code 5, the first free code 6, and codes
  // start 3 bits wide.
  const int clearCode = 1 << minCodeSize;
  BitWriter writer;
  // A key packs a prefix code above the next 8-bit index, so it names a string by its prefix and
  // last index.
  std::unordered_map<std::uint32_t, int> table;
  int codeSize = minCodeSize + 1;
  int nextCode = clearCode + 2;
  auto output = [&](int code) {
    writer.Write(code, codeSize);
    // The width check runs after each write, before that step's table entry is added. With
    // codeSize 3, once nextCode reaches 8, later codes go out 4 bits wide, up to the 12-bit cap.
    if (nextCode >= (1 << codeSize) && codeSize < 12) ++codeSize;
  };
  // The clear code is written at the current width before the reset, since a decoder reads it at
  // the width it has reached.
  auto clear = [&] {
    writer.Write(clearCode, codeSize);
    table.clear();
    codeSize = minCodeSize + 1;
    nextCode = clearCode + 2;
  };
  // Every stream opens with a clear code.
  clear();
  // An empty image gets only the clear and end codes; at minCodeSize 8 that is two 9-bit codes in
  // 3 bytes.
  if (indices.empty()) {
    output(clearCode + 1);
    return writer.Finish();
  }
  // prefix holds the code of the longest string matched so far. Single indices are their own
  // codes, so index values must stay below clearCode.
  int prefix = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | indices[i];
    if (auto found = table.find(key); found != table.end()) {
      prefix = found->second;
      continue;
    }
    output(prefix);
    prefix = indices[i];
    // At 4095 no entry is added; a clear goes out instead and the table starts empty, which keeps
    // every code within 12 bits.
    if (nextCode >= 4095) {
      clear();
    } else {
      table[key] = nextCode++;
    }
  }
  // The last matched string is written, then the end code.
  output(prefix);
  output(clearCode + 1);
  return writer.Finish();
}

ByteVector MakeGif(const GifFields& fields) {
  ByteVector bytes;
  AppendText(bytes, "GIF89a");                                  // signature and version
  AppendLe16(bytes, static_cast<std::uint16_t>(fields.width));   // screen width
  AppendLe16(bytes, static_cast<std::uint16_t>(fields.height));  // screen height
  // 0x80 flags a global palette and the low three bits give its size field, so 4 colours give
  // 0x81; colour resolution and the sort bit stay zero.
  bytes.push_back(fields.globalPalette.empty()
                      ? 0
                      : static_cast<std::uint8_t>(0x80 | PaletteSizeField(fields.globalPalette.size())));  // flags
  bytes.push_back(0);                                           // background index
  bytes.push_back(0);                                           // aspect ratio
  if (!fields.globalPalette.empty()) AppendPalette(bytes, fields.globalPalette);

  // Each image gets an optional graphic control extension, then its descriptor, an optional local
  // palette and its LZW data.
  for (const GifImageFields& image : fields.images) {
    if (image.graphicControl) {
      bytes.insert(bytes.end(), {0x21, 0xF9, 4});  // extension, graphic control, block size
      // Disposal sits in bits 2 to 4 and bit 0 marks transparency, so disposal 2 without
      // transparency gives 0x08. A negative transparentIndex writes index 0.
      bytes.push_back(static_cast<std::uint8_t>(image.disposal << 2 | (image.transparentIndex >= 0 ? 1 : 0)));  // flags
      AppendLe16(bytes, static_cast<std::uint16_t>(image.delay));                                             // delay
      bytes.push_back(static_cast<std::uint8_t>(std::max(image.transparentIndex, 0)));  // transparent index
      bytes.push_back(0);                                                                // terminator
    }
    bytes.push_back(0x2C);                                           // image separator
    AppendLe16(bytes, static_cast<std::uint16_t>(image.left));       // left
    AppendLe16(bytes, static_cast<std::uint16_t>(image.top));        // top
    AppendLe16(bytes, static_cast<std::uint16_t>(image.width));      // width
    AppendLe16(bytes, static_cast<std::uint16_t>(image.height));     // height
    // 0x40 marks interlacing; the local palette flag and size field work as in the screen flags.
    std::uint8_t flags = image.interlaced ? 0x40 : 0;
    if (!image.localPalette.empty()) flags |= static_cast<std::uint8_t>(0x80 | PaletteSizeField(image.localPalette.size()));
    bytes.push_back(flags);                                          // flags
    if (!image.localPalette.empty()) AppendPalette(bytes, image.localPalette);
    bytes.push_back(static_cast<std::uint8_t>(image.minCodeSize));  // LZW minimum code size
    // Interlaced images are coded in pass order, not top to bottom.
    const ByteVector codes = EncodeGifLzw(image.interlaced ? InterlaceOrder(image) : image.indices, image.minCodeSize);
    // Each sub-block is led by its length, so 600 code bytes become blocks of 255, 255 and 90.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
      const std::size_t size = std::min<std::size_t>(255, codes.size() - at);
      bytes.push_back(static_cast<std::uint8_t>(size));  // sub-block size
      bytes.insert(bytes.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    bytes.push_back(0);  // end of the image's sub-blocks
  }
  bytes.push_back(0x3B);  // trailer
  return bytes;
}

ByteVector MakePcx(const PcxFields& fields) {
  ByteVector bytes;
  // The header is padded to exactly 128 bytes by the resize below. The data is copied as given,
  // with no run-length coding done here.
  bytes.push_back(0x0A);                 // maker
  bytes.push_back(fields.version);       // version
  bytes.push_back(1);                    // run-length coding
  bytes.push_back(fields.bitsPerPixel);  // bits per pixel and plane
  AppendLe16(bytes, fields.xMin);        // x min
  AppendLe16(bytes, fields.yMin);        // y min
  AppendLe16(bytes, fields.xMax);        // x max
  AppendLe16(bytes, fields.yMax);        // y max
  AppendLe16(bytes, 72);                 // horizontal resolution
  AppendLe16(bytes, 72);                 // vertical resolution
  bytes.resize(bytes.size() + 48, 0);    // 16-colour palette
  bytes.push_back(0);                    // reserved
  bytes.push_back(fields.planes);        // planes
  AppendLe16(bytes, fields.bytesPerLine);  // bytes per plane line
  AppendLe16(bytes, 1);                  // palette kind
  bytes.resize(128, 0);                  // screen size and filler
  bytes.insert(bytes.end(), fields.data.begin(), fields.data.end());
  // The palette always adds 769 bytes: the marker, then 256 entries, with black past the given
  // colours.
  if (fields.palette) {
    bytes.push_back(0x0C);  // palette marker
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t rgb = i < fields.palette->size() ? (*fields.palette)[i] : 0;
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                 static_cast<std::uint8_t>(rgb)});
    }
  }
  return bytes;
}

ByteVector MakeIcon(std::uint16_t type, const std::vector<IconEntryFields>& entries,
                    std::optional<std::uint16_t> count) {
  ByteVector bytes;
  AppendLe16(bytes, 0);                                                         // reserved
  AppendLe16(bytes, type);                                                      // 1 icon, 2 cursor
  AppendLe16(bytes, count.value_or(static_cast<std::uint16_t>(entries.size())));  // image count
  // The 6-byte header and 16 bytes per entry come first, so with two entries the first image
  // starts at 38. A given count does not change this layout.
  std::size_t offset = 6 + 16 * entries.size();
  for (const IconEntryFields& entry : entries) {
    // Planes 1 and bit count 32 for an icon read as hot spot 1, 32 for a cursor.
    bytes.insert(bytes.end(), {0, 0, 0, 0});  // width, height, colour count, reserved: unused
    AppendLe16(bytes, 1);                     // planes or hot spot x
    AppendLe16(bytes, 32);                    // bit count or hot spot y
    // Size and offset overrides change only the directory fields; images are still laid out back
    // to back, and the running offset ignores the overrides.
    AppendLe32(bytes, entry.size.value_or(static_cast<std::uint32_t>(entry.image.size())));  // size
    AppendLe32(bytes, entry.offset.value_or(static_cast<std::uint32_t>(offset)));            // offset
    offset += entry.image.size();
  }
  for (const IconEntryFields& entry : entries) bytes.insert(bytes.end(), entry.image.begin(), entry.image.end());
  return bytes;
}

ByteVector MakeIconBmp(BmpFields fields, const ByteVector& andMask) {
  // The doubled height covers the pixel rows plus the AND mask appended after them, and the mask
  // bytes also count in the image size field.
  fields.height *= 2;
  fields.pixels.insert(fields.pixels.end(), andMask.begin(), andMask.end());
  ByteVector bytes = MakeBmp(fields);
  // Dropping the first 14 bytes also drops the pixel offset field.
  return ByteVector(bytes.begin() + 14, bytes.end());
}

}  // namespace kavoro
