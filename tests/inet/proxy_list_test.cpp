/*
 * Checks the proxy-list reader and the no-proxy matcher against tables of inputs and expected
 * results. Each row runs under a trace of its input, so a failing row names itself.
 */
#include "inet/proxy_list.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavoro;
using namespace kavoro::net;

namespace {

// Per the rows, a bare address serves both schemes and a later entry for a scheme replaces an
// earlier one. A port-less host gets 80 ("http=proxy.test" gives "proxy.test:80"). Other schemes
// are ignored, and an empty, out-of-range or negative port or a bad host character fails the whole
// list.
TEST(ProxyListTest, ReadsEntriesPerScheme) {
  struct Case {
    const char* list;
    bool ok;
    const char* http;
    const char* https;
  };
  const Case cases[] = {
      {"", true, "", ""},
      {"http=", true, "", ""},
      {"http=proxy.test:3128", true, "proxy.test:3128", ""},
      {"http=proxy.test", true, "proxy.test:80", ""},
      {"http=http://proxy.test:81/", true, "proxy.test:81", ""},
      {"proxy.test:8080", true, "proxy.test:8080", "proxy.test:8080"},
      {"https=s.test:443;http=h.test:80", true, "h.test:80", "s.test:443"},
      {"  http=a.test:1   http=b.test:2 ", true, "b.test:2", ""},
      {"ftp=f.test:21 socks=s.test:1080", true, "", ""},
      {"http=[::1]:8080", true, "[::1]:8080", ""},
      {"http=a.test:", false, "", ""},
      {"http=a.test:99999", false, "", ""},
      {"http=a.test:-1", false, "", ""},
      {"http=a?b:1", false, "", ""},
      {"http=\xd6\xd0:1", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ProxyList proxies;
    std::string error;
    EXPECT_EQ(ParseProxyList(c.list, proxies, error), c.ok);
    // A failure must bring a message and a success none, so the emptiness of error mirrors the
    // result.
    EXPECT_EQ(error.empty(), c.ok);
    // The fields are compared only on success, because no row fixes what they hold after a
    // failure.
    if (c.ok) {
      EXPECT_EQ(proxies.http, c.http);
      EXPECT_EQ(proxies.https, c.https);
    }
  }
}

// The rows show the matching rules. A lone "*" bypasses everything, but "*.name" is no wildcard.
// An entry covers its own name and names below it at a dot, with or without a leading dot and
// ignoring case, but not its parent or a name that merely ends with it. Addresses match exactly. A
// bracketed IPv6 host matches an entry with or without brackets.
TEST(ProxyListTest, NoProxyCoversNamesBelowItsEntries) {
  struct Case {
    const char* noProxy;
    const char* host;
    bool bypass;
  };
  const Case cases[] = {
      {"", "kavoro.test", false},
      {"*", "kavoro.test", true},
      {" * ", "127.0.0.1", true},
      {"*.kavoro.test", "www.kavoro.test", false},
      {"kavoro.test", "kavoro.test", true},
      {"kavoro.test", "www.kavoro.test", true},
      {".kavoro.test", "www.kavoro.test", true},
      {".kavoro.test", "kavoro.test", true},
      {"kavoro.test", "evilkavoro.test", false},
      {"www.kavoro.test", "kavoro.test", false},
      {"a.test, KAVORO.test ,b.test", "Www.Kavoro.Test", true},
      {",,", "kavoro.test", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.10", false},
      {"::1", "[::1]", true},
      {"[::1]", "[::1]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.noProxy) + " / " + c.host);
    EXPECT_EQ(BypassesProxy(c.noProxy, c.host), c.bypass);
  }
}

}  // namespace
