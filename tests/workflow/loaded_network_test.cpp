// The session as the program has it: its network layer loaded on first use
// from the module beside the program, against the stand-in in this process.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "http/http_request.h"
#include "tools/standin/standin_server.h"
#include "workflow/service_session.h"

namespace {

constexpr char kDownloadId[] = "aeea4f9608859d09";

std::string MappedFiles() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

class LoadedNetworkTest : public ::testing::Test {
 protected:
  Standin standin;
  const std::string port = std::to_string(standin.Port());
  ServiceSession session{Text("127.0.0.1:" + port), Text("localhost:" + port)};
};

// The first case of the program, so the first use of the network: nothing
// of it is mapped before, and a whole resolution goes through it after.
TEST_F(LoadedNetworkTest, TheNetworkLayerIsLoadedByTheFirstRequestAndCarriesAResolution) {
  HttpCloseIdleConnections();  // which has nothing to close, and loads nothing
  EXPECT_EQ(MappedFiles().find("kavoro_network.so"), std::string::npos);
  EXPECT_EQ(MappedFiles().find("libcurl"), std::string::npos);

  ASSERT_FALSE(session.RefreshCaptcha().empty());
  EXPECT_NE(MappedFiles().find("kavoro_network.so"), std::string::npos);
  ASSERT_TRUE(session.PreconnectVerification());
  const std::string code = standin.CurrentCode(SessionInCookies(session.CookieJar().View()));
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));

  EXPECT_EQ(outcome.kind, ResolutionKind::Address);
  EXPECT_EQ(outcome.detail.Str(), standin.DirectAddress("127.0.0.1:" + port, kDownloadId));
  const auto requests = standin.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].connection, requests[1].connection);
  EXPECT_EQ(standin.Connections(), 2u) << "the captcha's connection and the one opened ahead";
}

// The ceiling and the last error belong to the calling thread on this side
// of the module and must reach it with each request.
TEST_F(LoadedNetworkTest, TheCeilingAndTheReasonOfEachThreadGoThroughTheModule) {
  StandinBehaviour behaviour;
  behaviour.downloadPage = std::string(kProgramAnswerCeiling + 1, 'x');
  standin.SetBehaviour(behaviour);
  ASSERT_FALSE(session.RefreshCaptcha().empty());
  const std::string code = standin.CurrentCode(SessionInCookies(session.CookieJar().View()));
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));
  EXPECT_EQ(outcome.kind, ResolutionKind::Unreachable);
  EXPECT_EQ(outcome.detail.Str(), "answer larger than " + std::to_string(kProgramAnswerCeiling) + " bytes");

  std::string otherThreadsReason = "unset";
  std::thread([&] {
    HttpRequest(Text("http://127.0.0.1:" + port + "/standin/code"));
    otherThreadsReason = HttpRequestLastError();
  }).join();
  EXPECT_EQ(otherThreadsReason, "");
  EXPECT_NE(HttpRequestLastError(), "");
}

}  // namespace
