// A site's cookies as answers set them, and the Cookie lines that go out:
// over https the jar's bytes as they stand, over http without the Secure
// ones.

#include "http/site_cookies.h"

#include <gtest/gtest.h>

#include <string>

#include "http/set_cookie.h"
#include "inet/cookie.h"

using namespace kavoro;

namespace {

TEST(SiteCookiesTest, TheLinesAreTheJarAndItsPlainPart) {
  struct Case {
    std::string first;   // the answer that renews the jar
    std::string second;  // an answer merged in
    std::string jar;
    std::string https;
    std::string http;
  };
  const Case cases[] = {
      {"Set-Cookie: a=1; path=/\r\nSet-Cookie: s=2; Secure\r\n", "", "a=1; s=2", "a=1; s=2", "a=1"},
      {"Set-Cookie: s=2; Secure\r\n", "Set-Cookie: s=3; path=/\r\n", "s=3", "s=3", "s=3"},
      {"Set-Cookie: a=1; path=/\r\n", "Set-Cookie: s=2; secure\r\n", "s=2; a=1", "s=2; a=1", "a=1"},
      {"", "", "", "", ""},
      // A Set-Cookie without ";" gives an empty item, which the merge may
      // leave last: the line sends the jar as it stands.
      {"", "Set-Cookie: a=1;\r\nSet-Cookie: b\r\nSet-Cookie: a=1;\r\n", "a=1; ", "a=1; ", "a=1; "},
      {"Set-Cookie: c=3;\r\n", "Set-Cookie: b\r\nSet-Cookie: a=1;\r\n", "; a=1; c=3", "; a=1; c=3", "; a=1; c=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first) + " then " + testing::PrintToString(c.second));
    SiteCookies site;
    site.Renew(ReadSetCookies(Text(c.first)));
    site.Merge(ReadSetCookies(Text(c.second)));
    EXPECT_EQ(site.Items().Str(), c.jar);
    EXPECT_EQ(net::CookieLine(site.ForRequest(), true), c.https);
    EXPECT_EQ(net::CookieLine(site.ForRequest(), false), c.http);
  }
}

}  // namespace
