// The network module as the program loads it, from beside the running
// program (kavoro_network.so below lib/ on Linux, kavoro_network.dll beside
// the .exe on Windows): its client reaches loopback servers over the
// system's sockets, and a module that is not there is a runtime error naming
// it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "http/network_module.h"
#include "inet/url.h"
#include "runtime/text/runtime_error.h"
#include "runtime/text/utf8.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/refusing_port.h"

using namespace kavoro;

namespace {

// Loads the module found at NetworkModulePath() with default settings. A failed load is recorded
// by the EXPECT and gives a null pointer, so each test can stop with ASSERT_NE instead of
// dereferencing an empty result.
std::unique_ptr<net::HttpClient> LoadedClient() {
  auto client = net::LoadHttpClient(net::NetworkModulePath(), net::ClientSettings{});
  EXPECT_TRUE(client.has_value());
  return client ? std::move(*client) : nullptr;
}

// The server gives the same fixed answer to every request. Preconnect opens a connection for "/"
// first, and Send then carries the request for "/page" over it. The server therefore counts one
// connection and one request, and that request's line names "/page".
TEST(NetworkModule, ItsClientCarriesARequestOverTheConnectionOpenedAhead) {
  RawHttpServer server(RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"));
  const auto client = LoadedClient();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->Preconnect(*net::ReadUrl(server.Url("/"))));
  net::Request request;
  request.url = *net::ReadUrl(server.Url("/page"));
  const net::Result answer = client->Send(request);
  ASSERT_TRUE(answer.has_value()) << answer.error().detail;
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "body");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].RequestLine(), "GET /page HTTP/1.1");
  EXPECT_EQ(server.Connections(), 1u) << "the request went over the connection opened ahead";
}

// RefusingPort gives a loopback port whose connections are refused. Both Preconnect and Send must
// report ErrorCode::Refused, and Send's detail names the host address.
TEST(NetworkModule, ARefusedConnectionIsToldAsSuch) {
  RefusingPort refusing;
  const auto client = LoadedClient();
  ASSERT_NE(client, nullptr);
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/";
  const auto opened = client->Preconnect(*net::ReadUrl(url));
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().code, net::ErrorCode::Refused) << opened.error().detail;
  net::Request request;
  request.url = *net::ReadUrl(url);
  const net::Result answer = client->Send(request);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().code, net::ErrorCode::Refused) << answer.error().detail;
  EXPECT_EQ(answer.error().detail, "connection refused by 127.0.0.1");
}

// A path with ".missing" appended must raise a runtime error rather than return an empty result.
// CatchRuntimeError captures it, and the error's code is 0.
TEST(NetworkModule, AModuleThatIsNotThereIsARuntimeErrorNamingIt) {
  const auto error = CatchRuntimeError(
      [] { (void)net::LoadHttpClient(net::NetworkModulePath() + ".missing", net::ClientSettings{}); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Code(), 0);
  // Only the file name, not the directory, appears in the message, which comes back in GBK and is
  // compared after conversion to UTF-8.
  const std::string module = std::filesystem::path(net::NetworkModulePath()).filename().string();
  EXPECT_EQ(Utf8FromGbk(error->Message().View()),
            "无法找到指定DLL库文件“" + module + "”中的输出命令“kavoro_make_http_client”");
}

}  // namespace
