// The Referer that header completion adds carries the URL as the request
// line does: encoded, so that no byte of a URL, wherever it came from, can
// end the line or start another.

#include "http/request_headers.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavoro;

namespace {

constexpr char kDefaults[] =
    "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";

TEST(CompleteHeadersTest, TheRefererIsTheUrlEncodedAsTheRequestTargetIs) {
  struct Case {
    std::string url;
    std::string referer;
  };
  const Case cases[] = {
      {"http://kavoro.com/dd.php?file_key=aeea4f9608859d09&p=0",
       "http://kavoro.com/dd.php?file_key=aeea4f9608859d09&p=0"},
      {"http://127.0.0.1:8080/a%41?q=\"<>{}|\\^`'", "http://127.0.0.1:8080/a%41?q=\"<>{}|\\^`'"},
      {"http://kavoro.com/dd.php?file_key=aeea\r\nHost: evil.example\r\nCookie: forged=1&p=0",
       "http://kavoro.com/dd.php?file_key=aeea%0D%0AHost:%20evil.example%0D%0ACookie:%20forged=1&p=0"},
      {"http://kavoro.com/dd.php?file_key=aeea\rX-Evil: 1", "http://kavoro.com/dd.php?file_key=aeea%0DX-Evil:%201"},
      {"http://kavoro.com/dd.php?file_key=ae ea#x\t\x7f", "http://kavoro.com/dd.php?file_key=ae%20ea%23x%09%7F"},
      {"http://kavoro.com/\xCE\xC4\xBC\xFE", "http://kavoro.com/%CE%C4%BC%FE"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.url));
    Text headers;
    CompleteHeaders(headers, Text(c.url), Text());
    EXPECT_EQ(headers.Str(), "Referer: " + c.referer + kDefaults);
    Text given("X-A: 1");
    CompleteHeaders(given, Text(c.url), "a=1");
    EXPECT_EQ(given.Str(), "X-A: 1\r\nReferer: " + c.referer + kDefaults + "\r\nCookie: a=1");
  }
}

}  // namespace
