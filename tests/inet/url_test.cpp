// The one URL reader: text into the parts a request goes to, a server's
// Location against the URL it answered, parts made by hand, and which
// redirects the caller's cookies and credentials follow.

#include "inet/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kavoro::net;

namespace {

// Turns parts, or their absence, into text, so one EXPECT_EQ can compare a refused resolution
// against "nothing".
std::string Shown(const std::optional<UrlParts>& parts) { return parts ? parts->Url() : "nothing"; }

// In the accepted rows, the scheme is matched without case and written lower while the host keeps
// its case. An empty path becomes "/", and Url() omits the port only when it is the scheme's own
// (http:80 is dropped, https:80 kept). Spaces, tabs, '#' and raw bytes in the path are
// percent-encoded in capitals. Refused rows include a missing or other scheme, user info, an
// empty, zero, oversized or non-numeric port, and a host with a space, a leading hyphen or an
// empty label.
TEST(ReadUrlTest, AbsoluteUrlsIntoParts) {
  struct Case {
    std::string url;
    std::string read;  // Url() of the parts, "" when refused
    int port;
    std::string target;
  };
  const Case cases[] = {
      {"http://kavoro.com/dd.php?file_key=aeea4f9608859d09&p=0", "http://kavoro.com/dd.php?file_key=aeea4f9608859d09&p=0",
       80, "/dd.php?file_key=aeea4f9608859d09&p=0"},
      {"HTTPS://Kavoro.COM", "https://Kavoro.COM/", 443, "/"},
      {"http://127.0.0.1:8080?x=1", "http://127.0.0.1:8080/?x=1", 8080, "/?x=1"},
      {"http://[::1]:81/a", "http://[::1]:81/a", 81, "/a"},
      {"http://h/a b\t#c\xd6\xd0", "http://h/a%20b%09%23c%D6%D0", 80, "/a%20b%09%23c%D6%D0"},
      {"http://h:80/", "http://h/", 80, "/"},
      {"https://h:80/", "https://h:80/", 80, "/"},
      {"", "", 0, ""},
      {"h/x", "", 0, ""},
      {"ftp://h/x", "", 0, ""},
      {"http://", "", 0, ""},
      {"http://user@h/", "", 0, ""},
      {"http://a b/", "", 0, ""},
      {"http://\xd6\xd0.test/", "", 0, ""},
      {"http://h:/", "", 0, ""},
      {"http://h:0/", "", 0, ""},
      {"http://h:65536/", "", 0, ""},
      {"http://h:port/", "", 0, ""},
      {"http://-h/", "", 0, ""},
      {"http://h..test/", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.url));
    const auto parts = ReadUrl(c.url);
    if (c.read.empty()) {
      // gtest evaluates the streamed message only when the assertion fails, so parts->Url() runs
      // only when a value exists.
      ASSERT_FALSE(parts.value.has_value()) << parts->Url();
      EXPECT_FALSE(parts.why.empty());
      continue;
    }
    ASSERT_TRUE(parts.value.has_value()) << parts.why;
    EXPECT_EQ(parts->Url(), c.read);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->target, c.target);
    // Every URL the reader accepts must also pass UrlProblem, tying the reader to the checker for
    // hand-made parts.
    EXPECT_EQ(UrlProblem(*parts), std::nullopt);
  }
}

// Port 0 takes the scheme's default (80, or 443 for https), a target without a leading slash gets
// one, and the target is percent-encoded. A host with '?', an empty host, or a port outside
// 0..65535 is refused.
TEST(ReadUrlTest, MadeFromTheRoutinesPieces) {
  EXPECT_EQ(MakeUrl(false, "kavoro.com", 0, "dd.php?x=1")->Url(), "http://kavoro.com/dd.php?x=1");
  EXPECT_EQ(MakeUrl(true, "kavoro.com", 0, "/")->port, 443);
  EXPECT_EQ(MakeUrl(false, "kavoro.com", 8080, "/a b")->Url(), "http://kavoro.com:8080/a%20b");
  EXPECT_FALSE(MakeUrl(false, "example.com?x=1", 80, "/").value.has_value());
  EXPECT_FALSE(MakeUrl(false, "", 80, "/").value.has_value());
  EXPECT_FALSE(MakeUrl(false, "h", 70000, "/").value.has_value());
  EXPECT_FALSE(MakeUrl(false, "h", -1, "/").value.has_value());
}

// A usable part has a non-empty host without a slash and a port of 1..65535. Its target starts
// with "/" and holds no space, CR, LF, '#' or non-ASCII byte. Existing escapes such as %41 pass,
// and a whole URL is not accepted as a target.
TEST(ReadUrlTest, PartsMadeByHandAreCheckedBeforeUse) {
  struct Case {
    const char* name;
    UrlParts parts;
    bool usable;
  };
  const Case cases[] = {
      {"usable", {false, "h", 80, "/a?b=%41"}, true},
      {"an IPv6 host", {true, "[::1]", 443, "/"}, true},
      {"no host", {false, "", 80, "/"}, false},
      {"a host with a slash", {false, "h/x", 80, "/"}, false},
      {"port 0", {false, "h", 0, "/"}, false},
      {"port 65536", {false, "h", 65536, "/"}, false},
      {"an empty target", {false, "h", 80, ""}, false},
      {"a target without its slash", {false, "h", 80, "a"}, false},
      {"a whole URL as target", {false, "h", 80, "http://x/"}, false},
      {"a space", {false, "h", 80, "/a b"}, false},
      {"CR LF", {false, "h", 80, "/a\r\nX: 1"}, false},
      {"a fragment", {false, "h", 80, "/a#b"}, false},
      {"a GBK byte", {false, "h", 80, "/\xd6\xd0"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Negated so that usable means UrlProblem reported nothing.
    EXPECT_EQ(!UrlProblem(c.parts).has_value(), c.usable);
  }
}

// A relative path replaces the last segment of the base path: "x" against /dir/page gives /dir/x.
// Dot segments are removed, and ".." stops at the root, so "../../../x" gives /x. A query-only
// reference keeps the base path. Fragments are dropped, and an empty or fragment-only reference is
// not followed. "//host" takes the base scheme but not its port. Other schemes, "http:x" without
// an authority, user info and bad hosts or ports yield nothing.
TEST(ResolveLocationTest, ReferencesAgainstTheUrlAsked) {
  const UrlParts base = *ReadUrl("http://a.test:8080/dir/page?q=1");
  struct Case {
    std::string location;
    std::string resolved;  // "nothing": not followed
  };
  const Case cases[] = {
      {"/x", "http://a.test:8080/x"},
      {"x", "http://a.test:8080/dir/x"},
      {"x/", "http://a.test:8080/dir/x/"},
      {"../x", "http://a.test:8080/x"},
      {"../../../x", "http://a.test:8080/x"},
      {"./x?y=2", "http://a.test:8080/dir/x?y=2"},
      {"?z=3", "http://a.test:8080/dir/page?z=3"},
      {".", "http://a.test:8080/dir/"},
      {"/a/./b/../c/.", "http://a.test:8080/a/c/"},
      {"x#part", "http://a.test:8080/dir/x"},
      {"#part", "nothing"},
      {"", "nothing"},
      {"//b.test/y", "http://b.test/y"},
      {"//b.test:81", "http://b.test:81/"},
      {"//", "nothing"},
      {"https://B.test/y", "https://B.test/y"},
      {"HTTP://b.test:80/y/../z", "http://b.test/z"},
      {"http://[::1]:9/x", "http://[::1]:9/x"},
      {"/a b/\xd6\xd0", "http://a.test:8080/a%20b/%D6%D0"},
      {"/x:y", "http://a.test:8080/x:y"},
      {"ftp://b.test/", "nothing"},
      {"mailto:someone", "nothing"},
      {"javascript:x", "nothing"},
      {"http:x", "nothing"},
      {"http://user@b.test/", "nothing"},
      {"http://b test/", "nothing"},
      {"http://b.test:99999/", "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.location));
    const std::optional<UrlParts> resolved = ResolveLocation(base, c.location);
    EXPECT_EQ(Shown(resolved), c.resolved);
    if (resolved) {
      // Every followed Location must come out as parts that pass the same checks as hand-made
      // ones.
      EXPECT_EQ(UrlProblem(*resolved), std::nullopt);
    }
  }
  // A base without a query keeps none for a reference without a path.
  EXPECT_EQ(Shown(ResolveLocation(*ReadUrl("https://a.test/p"), "")), "nothing");
  // "q" replaces the last segment "p", giving /q; the base has no query to carry.
  EXPECT_EQ(Shown(ResolveLocation(*ReadUrl("https://a.test/p"), "q")), "https://a.test/q");
}

// Per the rows, the same host (ignoring case and a trailing dot) on the same port follows. Moving
// between two authorities of the site list follows only when both match their listed ports. http
// to https on the same host follows on any port, while https to http never follows, even within
// the site. An explicit default port equals an omitted one.
TEST(CredentialsFollowTest, TheSiteAndTheUpgradeToHttpsOnly) {
  const std::vector<Authority> site = {{"kavoro.com", 0}, {"www.kavoro.com", 0}};
  const std::vector<Authority> siteOnPorts = {{"127.0.0.1", 8080}, {"localhost", 9090}};
  struct Case {
    const char* from;
    const char* to;
    const std::vector<Authority>* site;
    bool follow;
  };
  // With an empty site list, only the same authority or the upgrade to https on the same host can
  // follow.
  const std::vector<Authority> none;
  const Case cases[] = {
      {"http://kavoro.com/a", "http://kavoro.com/b", &none, true},
      {"http://kavoro.com/a", "http://KAVORO.com./b", &none, true},
      {"http://kavoro.com/a", "http://www.kavoro.com/b", &none, false},
      {"http://kavoro.com/a", "http://www.kavoro.com/b", &site, true},
      {"http://www.kavoro.com/a", "http://kavoro.com/b", &site, true},
      {"http://kavoro.com/a", "http://www.kavoro.com:8080/b", &site, false},
      {"http://kavoro.com/a", "http://kavoro.net/b", &site, false},
      {"http://kavoro.com/a", "http://evil.kavoro.com/b", &site, false},
      {"http://kavoro.com/a", "https://kavoro.com/b", &none, true},
      {"http://kavoro.com/a", "https://kavoro.com:8443/b", &none, true},
      {"http://kavoro.com/a", "https://www.kavoro.com/b", &none, false},
      {"https://kavoro.com/a", "https://www.kavoro.com/b", &site, true},
      {"https://kavoro.com/a", "http://kavoro.com/b", &none, false},
      {"https://kavoro.com/a", "http://kavoro.com/b", &site, false},
      {"https://kavoro.com/a", "http://www.kavoro.com/b", &site, false},
      {"http://127.0.0.1:8080/a", "http://localhost:9090/b", &siteOnPorts, true},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:9090/b", &siteOnPorts, false},
      {"http://127.0.0.1:8080/a", "http://localhost:8080/b", &siteOnPorts, false},
      {"http://127.0.0.1:8080/a", "https://127.0.0.1:8443/b", &siteOnPorts, true},
      {"http://127.0.0.1:8080/a", "http://127.0.0.2:8080/b", &siteOnPorts, false},
      {"http://[::1]:80/a", "http://[::1]/b", &none, true},
      {"http://[::1]/a", "http://[::2]/b", &none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // Every URL in the rows is valid, so the optionals are dereferenced directly.
    EXPECT_EQ(CredentialsFollow(*ReadUrl(c.from), *ReadUrl(c.to), *c.site), c.follow);
  }
}

// A site entry with port 0 covers the host on either scheme's default port, and a listed port
// covers that port under both schemes. Host case and a trailing dot are ignored, and an entry does
// not cover its parent name.
TEST(CredentialsFollowTest, OnSiteIsTheHostWithItsPortOrTheSchemes) {
  const std::vector<Authority> site = {{"127.0.0.1", 8080}, {"www.kavoro.com", 0}};
  struct Case {
    const char* url;
    bool on;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/f", true},   {"https://127.0.0.1:8080/f", true}, {"http://127.0.0.1/f", false},
      {"http://127.0.0.1:1/f", false},     {"http://WWW.kavoro.com./f", true}, {"https://www.kavoro.com/f", true},
      {"http://www.kavoro.com:81/f", false}, {"http://kavoro.com/f", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(OnSite(*ReadUrl(c.url), site), c.on);
  }
}

}  // namespace
