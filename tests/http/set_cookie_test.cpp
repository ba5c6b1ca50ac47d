// The one reader of the cookies an answer sets, on header blocks as servers
// send them and as they arrive broken.

#include "http/set_cookie.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kavoro;

namespace {

struct Read {
  std::string item;
  bool secure;
  bool operator==(const Read&) const = default;
  friend void PrintTo(const Read& read, std::ostream* out) {
    *out << testing::PrintToString(read.item) << (read.secure ? " secure" : "");
  }
};

std::vector<Read> ReadOf(const std::string& block) {
  std::vector<Read> read;
  for (const SetCookie& cookie : ReadSetCookies(Text(block))) read.push_back({cookie.item.Str(), cookie.secure});
  return read;
}

TEST(SetCookieTest, EachSetCookieLineGivesItsItemAndWhetherItIsSecure) {
  struct Case {
    std::string block;
    std::vector<Read> read;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nSet-Cookie: PHPSESSID=ab12; path=/\r\nSet-Cookie: kv_pass=1; Secure; HttpOnly\r\n\r\n",
       {{"PHPSESSID=ab12", false}, {"kv_pass=1", true}}},
      {"Set-Cookie: a=1; path=/; SECURE\r\nSet-Cookie: b=2; secure=no\r\n", {{"a=1", true}, {"b=2", true}}},
      {"Set-Cookie: a=1; path=/securedir\r\n", {{"a=1", false}}},
      // No ";" after the item: nothing between, as the merge has always had it.
      {"Set-Cookie: a=1\r\n", {{"", false}}},
      {"X-Set-Cookie-Note: no colon after it\r\n", {{"", false}}},
      {"Content-Type: text/html\r\n", {}},
      {"", {}},
      // A line that ends in the first byte of a GBK character ends there.
      {"Set-Cookie: a=\x90\r\nSet-Cookie: b=2; path=/\r\n", {{"", false}, {"b=2", false}}},
      {"X-Name: \xB0\r\nSet-Cookie: b=2; path=/\r\n", {{"b=2", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.block));
    EXPECT_EQ(ReadOf(c.block), c.read);
  }
}

// A block of any length: the cookies after many kilobytes of other headers
// are read as the first ones are.
TEST(SetCookieTest, CookiesFarIntoALongHeaderBlockAreRead) {
  std::string block = "HTTP/1.1 200 OK\r\nSet-Cookie: first=1; path=/\r\n";
  for (int i = 0; i < 2000; ++i) block += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'x') + "\r\n";
  block += "Set-Cookie: last=2; Secure\r\n\r\n";
  ASSERT_GT(block.size(), 50000u);
  EXPECT_EQ(ReadOf(block), (std::vector<Read>{{"first=1", false}, {"last=2", true}}));
}

}  // namespace
