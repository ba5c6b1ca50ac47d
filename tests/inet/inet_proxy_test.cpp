// Which proxy a request takes: a given list serves every host, whatever
// no_proxy says; a client of the environment follows its proxy variables;
// a direct client uses none.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "inet/proxy_list.h"
#include "tests/inet/fetch.h"
#include "tests/support/raw_http_server.h"

using namespace kavoro;
using namespace kavoro::net;

namespace {

// Every variable either test sets, in both letter cases, so that a case can clear them all before
// it sets its own.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Each test starts with no proxy variable set and leaves them as it found
// them.
class ProxyEnvironmentTest : public ::testing::Test {
 protected:
  // Saves each variable that is set, then unsets it, so each test starts with none of them.
  void SetUp() override {
    for (const char* name : kProxyVariables) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
      unsetenv(name);
    }
  }
  // Clears everything a test set, then restores the saved values with overwrite on.
  void TearDown() override {
    for (const char* name : kProxyVariables) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  // The third argument of 1 overwrites a value that is already set.
  static void Set(const std::map<std::string, std::string>& variables) {
    for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::string> saved_;
};

TEST_F(ProxyEnvironmentTest, TheEnvironmentNamesProxiesAsCurlReadsIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    ProxyList proxies;
  };
  // The cases show the order of reading. A scheme's own lowercase variable wins, and all_proxy or
  // ALL_PROXY fills a scheme without one. For http, HTTP_PROXY is not read, while HTTPS_PROXY and
  // NO_PROXY are. An empty http_proxy falls through to all_proxy ("a:3").
  const Case cases[] = {
      {"none", {}, {"", "", ""}},
      {"per scheme", {{"http_proxy", "h:1"}, {"https_proxy", "s:2"}, {"no_proxy", "a.test"}}, {"h:1", "s:2", "a.test"}},
      {"HTTP_PROXY is not read", {{"HTTP_PROXY", "h:1"}, {"HTTPS_PROXY", "s:2"}, {"NO_PROXY", "*"}}, {"", "s:2", "*"}},
      {"all_proxy for a scheme without its own", {{"all_proxy", "a:3"}, {"http_proxy", "h:1"}}, {"h:1", "a:3", ""}},
      {"ALL_PROXY too", {{"ALL_PROXY", "a:3"}}, {"a:3", "a:3", ""}},
      {"lower case first", {{"https_proxy", "s:2"}, {"HTTPS_PROXY", "S:9"}, {"no_proxy", "x"}, {"NO_PROXY", "y"}},
       {"", "s:2", "x"}},
      {"an empty variable counts as unset", {{"http_proxy", ""}, {"all_proxy", "a:3"}}, {"a:3", "a:3", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for every case, because SetUp runs once for the whole loop.
    for (const char* name : kProxyVariables) unsetenv(name);
    Set(c.variables);
    ProxyList proxies = EnvironmentProxies();
    EXPECT_EQ(proxies.http, c.proxies.http);
    EXPECT_EQ(proxies.https, c.proxies.https);
    EXPECT_EQ(proxies.noProxy, c.proxies.noProxy);
  }
}

TEST_F(ProxyEnvironmentTest, OnlyAClientOfTheEnvironmentTakesIt) {
  using Kind = net::ProxyRule::Kind;
  const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  struct Case {
    const char* name;
    Kind kind;
    std::string list;  // "{proxy}": the proxy's address
    std::map<std::string, std::string> variables;
    bool throughProxy;
  };
  // With Kind::Given the list decides alone: no_proxy and http_proxy are ignored, and "http=" goes
  // direct. With Kind::Environment, an http URL ignores https_proxy and goes direct. Kind::Direct
  // ignores http_proxy.
  const Case cases[] = {
      {"a given proxy despite no_proxy=*", Kind::Given, "http={proxy}", {{"no_proxy", "*"}}, true},
      {"a given proxy despite no_proxy naming the host", Kind::Given, "http={proxy}", {{"NO_PROXY", "127.0.0.1"}},
       true},
      {"a given empty list despite http_proxy", Kind::Given, "http=", {{"http_proxy", "{proxy}"}}, false},
      {"http_proxy", Kind::Environment, "", {{"http_proxy", "http://{proxy}"}}, true},
      {"all_proxy without a scheme", Kind::Environment, "", {{"all_proxy", "{proxy}"}}, true},
      {"no_proxy names the host", Kind::Environment, "",
       {{"http_proxy", "{proxy}"}, {"no_proxy", "example.test, 127.0.0.1"}}, false},
      {"no_proxy=*", Kind::Environment, "", {{"http_proxy", "{proxy}"}, {"no_proxy", "*"}}, false},
      {"only https_proxy", Kind::Environment, "", {{"https_proxy", "{proxy}"}}, false},
      {"a direct client", Kind::Direct, "", {{"http_proxy", "{proxy}"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(RawHttpServer::Answer(kOk));
    RawHttpServer proxy(RawHttpServer::Answer(kOk));
    auto withProxy = [&](std::string text) {
      std::size_t at = text.find("{proxy}");
      if (at != std::string::npos) text.replace(at, 7, "127.0.0.1:" + std::to_string(proxy.Port()));
      return text;
    };
    // Cleared for each case, since the whole loop runs within one SetUp.
    for (const char* name : kProxyVariables) unsetenv(name);
    for (const auto& [name, value] : c.variables) setenv(name.c_str(), withProxy(value).c_str(), 1);
    net::ClientSettings settings = TestSettings();
    settings.proxy = {c.kind, withProxy(c.list)};
    net::Result result = Fetch(Get(server.Url("/a")), settings);
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(result->body, "ok");
    const std::string direct = "GET /a HTTP/1.1";
    // Through a proxy the request line carries the absolute URL; sent directly, it carries only
    // the path.
    const std::string proxied = "GET http://127.0.0.1:" + std::to_string(server.Port()) + "/a HTTP/1.1";
    // The server that should have received the request, and the one that must have received
    // nothing.
    auto reached = c.throughProxy ? proxy.Requests() : server.Requests();
    auto passed = c.throughProxy ? server.Requests() : proxy.Requests();
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0].RequestLine(), c.throughProxy ? proxied : direct);
    EXPECT_TRUE(passed.empty());
  }
}

// A list the client cannot read gives no client, rather than one that
// quietly goes direct.
TEST(InetProxyTest, ABadProxyListGivesNoClient) {
  // The same lists that InetOpen refuses. Here MakeHttpClient returns a BadRequest error instead
  // of a client.
  for (const char* list : {"http=127.0.0.1:port", "http=127.0.0.1:0", "http=127.0.0.1:65536", "http=bad?host:80",
                           "bad^host"}) {
    SCOPED_TRACE(list);
    net::ClientSettings settings = TestSettings();
    settings.proxy = {net::ProxyRule::Kind::Given, list};
    auto client = net::MakeHttpClient(settings);
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().code, net::ErrorCode::BadRequest);
    EXPECT_FALSE(client.error().detail.empty());
  }
}

}  // namespace
