// The program's command line: hosts and the download folder for one run,
// help, version and refusals.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/start_program.h"

using namespace kavoro;

namespace {

CommandLine Parse(const std::vector<const char*>& arguments) {
  return ParseCommandLine(arguments, "kavoro.com", "www.kavoro.com");
}

TEST(CommandLine, HostsReplaceTheDefaultsForOneRun) {
  struct Case {
    std::vector<const char*> arguments;
    const char* host;
    const char* wwwHost;
    const char* downloadFolder = "";
  };
  const Case cases[] = {
      {{}, "kavoro.com", "www.kavoro.com"},
      {{"--service-host", "127.0.0.1:8080"}, "127.0.0.1:8080", "www.kavoro.com"},
      {{"--service-www-host=localhost:8080"}, "kavoro.com", "localhost:8080"},
      {{"--service-host", "a.example", "--service-www-host", "b.example:1", "--service-host", "c.example"},
       "c.example", "b.example:1"},
      {{"--service-host=host-1.example:65535"}, "host-1.example:65535", "www.kavoro.com"},
      {{"--download-dir", "/tmp/files"}, "kavoro.com", "www.kavoro.com", "/tmp/files"},
      {{"--download-dir=下载 folder/"}, "kavoro.com", "www.kavoro.com", "下载 folder/"},
      {{"--download-dir", "a", "--service-host", "h.example", "--download-dir=b"}, "h.example", "www.kavoro.com",
       "b"},
      // A folder may be named like an option: the value is taken as it stands.
      {{"--download-dir", "--service-host"}, "kavoro.com", "www.kavoro.com", "--service-host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
    const CommandLine line = Parse(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_EQ(line.serviceHost.Str(), c.host);
    EXPECT_EQ(line.serviceWwwHost.Str(), c.wwwHost);
    EXPECT_EQ(line.downloadFolder, c.downloadFolder);
  }
}

TEST(CommandLine, UnknownOptionsMissingValuesAndMalformedHostsAreRefused) {
  const std::vector<std::vector<const char*>> cases = {
      {"--colour"},
      {"kavoro.com"},
      {"-service-host", "a"},
      {"--service-host"},
      {"--service-host="},
      {"--service-host", ""},
      {"--service-host", "http://kavoro.com"},
      {"--service-host", "kavoro.com/"},
      {"--service-host", "kavoro.com:"},
      {"--service-host", "kavoro.com:0"},
      {"--service-host", "kavoro.com:65536"},
      {"--service-host", "kavoro.com:80x"},
      {"--service-host", "kavoro.com:-1"},
      {"--service-host", "-kavoro.com"},
      {"--service-host", "kavoro..com"},
      {"--service-www-host", "a b"},
      {"--service-www-host", "中文.com"},
      {"--help", "--bogus"},
      {"--download-dir"},
      {"--download-dir="},
      {"--download-dir", ""},
      {"--download-directory", "a"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(arguments.begin(), arguments.end())));
    const CommandLine line = Parse(arguments);
    EXPECT_EQ(line.action, CommandLine::Action::Refuse);
    EXPECT_NE(line.error, "");
  }
}

TEST(CommandLine, HelpAndVersionAreAnsweredAndEndWithTheirStatus) {
  EXPECT_EQ(Parse({"--help"}).action, CommandLine::Action::ShowHelp);
  EXPECT_EQ(Parse({"-h"}).action, CommandLine::Action::ShowHelp);
  EXPECT_EQ(Parse({"--version"}).action, CommandLine::Action::ShowVersion);
  EXPECT_EQ(Parse({"--version", "--help"}).action, CommandLine::Action::ShowHelp);

  struct Case {
    std::vector<const char*> argv;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"kavoro", "--service-host", "127.0.0.1:9", "--help"}, 0, "http://127.0.0.1:9/file/aeea4f9608859d09.html", ""},
      {{"kavoro", "--version"}, 0, "kavoro 1.0.0\n", ""},
      {{"kavoro", "--frobnicate"}, 2, "", "kavoro: unknown option '--frobnicate'\nTry 'kavoro --help'.\n"},
      {{"kavoro", "--service-www-host", "a:b"}, 2, "", "malformed host 'a:b'"},
      {{"kavoro", "--help"}, 0, "  --download-dir DIR ", ""},
      {{"kavoro", "--download-dir"}, 2, "", "kavoro: --download-dir needs DIR\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = KavoroMain(static_cast<int>(c.argv.size()), c.argv.data(), "kavoro.com", "www.kavoro.com",
                                  []() -> std::unique_ptr<WindowBackend> {
                                    throw std::logic_error("a window for a command line that only prints");
                                  });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    if (c.out.empty()) EXPECT_EQ(out, "");
    else EXPECT_NE(out.find(c.out), std::string::npos) << out;
    if (c.err.empty()) EXPECT_EQ(err, "");
    else EXPECT_NE(err.find(c.err), std::string::npos) << err;
  }
}

}  // namespace
