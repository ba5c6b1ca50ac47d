#include "runtime/picture/png_chunks.h"

#include <string_view>

namespace kavoro {

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::uint64_t kCrcSize = 4;

std::string_view ChunkType(const ByteBlock<8>& head) {
  return std::string_view(reinterpret_cast<const char*>(head.data() + 4), 4);
}

}  // namespace

bool PngChunksFitTheFile(ByteSpan bytes) {
  ByteReader reader(bytes);
  (void)reader.BytesUpTo(kSignatureSize);
  // 0 data length, 4 type
  while (auto head = reader.Block<8>()) {
    const std::uint64_t rest = std::uint64_t{U32BeAt<0>(*head)} + kCrcSize;
    if (rest > reader.Remaining()) return ChunkType(*head) == "IDAT";
    // What follows the end is no part of the picture.
    if (ChunkType(*head) == "IEND") return true;
    (void)reader.BytesUpTo(static_cast<std::size_t>(rest));
  }
  return true;
}

}  // namespace kavoro
