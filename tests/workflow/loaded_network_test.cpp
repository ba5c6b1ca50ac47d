// The session as the program has it: its network layer loaded on first use
// from the module beside the program, against the stand-in in this process.

#include <gtest/gtest.h>

#include <string>

#include "http/network_module.h"
#include "tests/support/loaded_modules.h"
#include "tools/standin/standin_server.h"
#include "workflow/service_session.h"

using namespace kavoro;

namespace {

using namespace kavoro;

constexpr char kDownloadId[] = "aeea4f9608859d09";

// kavoro_network.so, or kavoro_network.dll on Windows.
const std::string kModuleFile = net::NetworkModulePath().substr(net::NetworkModulePath().find_last_of("/\\") + 1);

class LoadedNetworkTest : public ::testing::Test {
 protected:
  Standin standin;
  const std::string port = std::to_string(standin.Port());
  ServiceSession session{Text("127.0.0.1:" + port), Text("localhost:" + port), [](net::ClientSettings settings) {
                           return net::LoadHttpClient(net::NetworkModulePath(), std::move(settings));
                         }};
};

// The first case of the program, so the first use of the network: nothing
// of it is mapped before, and a whole resolution goes through it after.
TEST_F(LoadedNetworkTest, TheNetworkLayerIsLoadedByTheFirstRequestAndCarriesAResolution) {
  session.CloseIdleConnections();  // which has nothing to close, and loads nothing
  EXPECT_EQ(LoadedModules().find(kModuleFile), std::string::npos);
  EXPECT_EQ(LoadedModules().find("libcurl"), std::string::npos);

  ASSERT_TRUE(session.RefreshCaptcha().has_value());
  EXPECT_NE(LoadedModules().find(kModuleFile), std::string::npos);
  ASSERT_TRUE(session.PreconnectVerification().has_value());
  const std::string code = standin.CurrentCode(SessionInCookies(session.CookieJar().View()));
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));

  EXPECT_EQ(outcome.kind, ResolutionKind::Address);
  EXPECT_EQ(outcome.detail.Str(), standin.DirectAddress("127.0.0.1:" + port, kDownloadId));
  const auto requests = standin.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].connection, requests[1].connection);
  EXPECT_EQ(standin.Connections(), 2u) << "the captcha's connection and the one opened ahead";
}

// The session's settings and the client's typed failures cross the module's
// boundary both ways.
TEST_F(LoadedNetworkTest, TheCeilingAndTheErrorGoThroughTheModule) {
  StandinBehaviour behaviour;
  behaviour.downloadPage = std::string(kProgramAnswerCeiling + 1, 'x');
  standin.SetBehaviour(behaviour);
  ASSERT_TRUE(session.RefreshCaptcha().has_value());
  const std::string code = standin.CurrentCode(SessionInCookies(session.CookieJar().View()));
  const ResolutionOutcome outcome = session.ResolveDownloadAddress(kDownloadId, Text(code));
  EXPECT_EQ(outcome.kind, ResolutionKind::PageFailed);
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.error->code, net::ErrorCode::TooLarge);
  EXPECT_EQ(outcome.error->detail, "answer larger than " + std::to_string(kProgramAnswerCeiling) + " bytes");
}

}  // namespace
