/*
 * Tests the byte-string helpers from runtime/text: out-of-range lengths clamp, zero bytes survive
 * concatenation and comparison, and conversion to text stops at the first zero byte.
 */
#include <gtest/gtest.h>

#include "runtime/text/text.h"

using namespace kavoro;

namespace {

TEST(Bytes, LeftTakesAtMostTheLength) {
  const Bytes bytes = {1, 0, 3};
  EXPECT_EQ(BytesLeft(bytes, 2), (Bytes{1, 0}));
  EXPECT_EQ(BytesLeft(bytes, 9), bytes);
  EXPECT_TRUE(BytesLeft(bytes, 0).empty());
  // A negative length gives an empty result, as zero does.
  EXPECT_TRUE(BytesLeft(bytes, -1).empty());
}

TEST(Bytes, BlankIsZeroBytes) {
  EXPECT_EQ(BlankBytes(3), (Bytes{0, 0, 0}));
  EXPECT_EQ(BytesLength(BlankBytes(1024)), 1024);
  EXPECT_TRUE(BlankBytes(0).empty());
  // A negative count gives no bytes.
  EXPECT_TRUE(BlankBytes(-4).empty());
}

TEST(Bytes, ConcatKeepsZeroBytes) {
  EXPECT_EQ(ConcatBytes(Bytes{1, 0}, Bytes{}, Bytes{0, 2}), (Bytes{1, 0, 0, 2}));
  EXPECT_TRUE(ConcatBytes(Bytes{}, Bytes{}).empty());
  Bytes grown = {1};
  const std::uint8_t more[] = {0, 2};
  AppendBytes(grown, more, 2);
  EXPECT_EQ(grown, (Bytes{1, 0, 2}));
}

TEST(Bytes, Compare) {
  EXPECT_TRUE(CompareBytes({}, {}));
  EXPECT_TRUE(CompareBytes({1, 0}, {1, 0}));
  // Arrays that differ only in length compare unequal.
  EXPECT_FALSE(CompareBytes({1, 0}, {1}));
}

TEST(Bytes, TextConversions) {
  // The expected bytes show 中 encoded as the two bytes 0xD6 0xD0, not as UTF-8.
  EXPECT_EQ(TextToBytes("a中"), (Bytes{'a', 0xD6, 0xD0}));
  EXPECT_TRUE(TextToBytes("").empty());
  // Conversion stops at the first zero byte, so {'a', 0, 'b'} gives "a".
  EXPECT_EQ(BytesToText({'a', 0, 'b'}).View(), "a");
  EXPECT_EQ(BytesToText({'1'}).View(), "1");
  // A leading zero byte, or no bytes at all, gives absent text rather than an empty string.
  EXPECT_TRUE(BytesToText({0, 'b'}).IsAbsent());
  EXPECT_TRUE(BytesToText({}).IsAbsent());
}

}  // namespace
