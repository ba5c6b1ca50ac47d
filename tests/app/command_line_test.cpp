// The program's command line: hosts and the download folder for one run,
// help, version and refusals.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/start_program.h"
#include "tests/support/scratch_folder.h"

using namespace kavoro;

namespace {

// Every case is parsed against the same two default hosts, so the defaults expected below come
// from these arguments and not from the parser itself.
CommandLine Parse(const std::vector<const char*>& arguments) {
  return ParseCommandLine(arguments, "kavoro.com", "www.kavoro.com");
}

TEST(CommandLine, HostsReplaceTheDefaultsForOneRun) {
  const ScratchFolder folders;
  const std::string files = folders.Made("files");
  // A folder name with Chinese characters and a space, given with a trailing slash, must come back
  // unchanged, since the case compares with this very string.
  const std::string chinese = folders.Made("下载 folder") + "/";
  const std::string a = folders.Made("a");
  const std::string b = folders.Made("b");
  // downloadFolder defaults to empty: a case without --download-dir expects no folder to be
  // chosen.
  struct Case {
    std::vector<const char*> arguments;
    const char* host;
    const char* wwwHost;
    std::string downloadFolder = "";
  };
  // The --download-dir= options are built outside the array so that the pointers their c_str()
  // gives stay valid for as long as the cases hold them.
  const std::string chineseOption = "--download-dir=" + chinese;
  const std::string bOption = "--download-dir=" + b;
  // A repeated option keeps its last value: in the fourth case "c.example" replaces "a.example",
  // while the www host keeps "b.example:1", and in the last case b replaces a.
  const Case cases[] = {
      {{}, "kavoro.com", "www.kavoro.com"},
      {{"--service-host", "127.0.0.1:8080"}, "127.0.0.1:8080", "www.kavoro.com"},
      {{"--service-www-host=localhost:8080"}, "kavoro.com", "localhost:8080"},
      {{"--service-host", "a.example", "--service-www-host", "b.example:1", "--service-host", "c.example"},
       "c.example", "b.example:1"},
      {{"--service-host=host-1.example:65535"}, "host-1.example:65535", "www.kavoro.com"},
      {{"--download-dir", files.c_str()}, "kavoro.com", "www.kavoro.com", files},
      {{chineseOption.c_str()}, "kavoro.com", "www.kavoro.com", chinese},
      {{"--download-dir", a.c_str(), "--service-host", "h.example", bOption.c_str()}, "h.example", "www.kavoro.com",
       b},
  };
  for (const Case& c : cases) {
    // The arguments are copied into strings only for the trace, so that a failure names the case
    // it came from.
    SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
    const CommandLine line = Parse(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_EQ(line.serviceHost, c.host);
    EXPECT_EQ(line.serviceWwwHost, c.wwwHost);
    EXPECT_EQ(line.downloadFolder, c.downloadFolder);
  }
}

TEST(CommandLine, UnknownOptionsMissingValuesAndMalformedHostsAreRefused) {
  // Ports 0 and 65536 fall either side of 65535, which the previous test accepts; an unknown
  // option after --help is refused too, and so is a bare word that is not an option.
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
    // Only the presence of an error text is checked here, not its wording.
    EXPECT_NE(line.error, "");
  }
}

// Refused at start, before the window is up and a captcha is spent on a file
// that could not be saved.
TEST(CommandLine, ADownloadFolderThatCannotTakeFilesIsRefused) {
  const ScratchFolder folders;
  // One path per refusal: a plain file, a name that does not exist, and a path that goes on under
  // the file.
  const std::string file = folders.Path() + "/a-file";
  std::ofstream(file) << "not a folder";
  const std::string missing = folders.Path() + "/missing";
  const std::string underFile = file + "/sub";
  struct Case {
    std::vector<const char*> arguments;
    std::string error;
  };
  // Unlike the test above, these errors must match their text exactly.
  const Case cases[] = {
      {{"--download-dir", missing.c_str()}, "the download folder '" + missing + "' does not exist"},
      {{"--download-dir", underFile.c_str()}, "the download folder '" + underFile + "' does not exist"},
      {{"--download-dir", file.c_str()}, "the download folder '" + file + "' is not a folder"},
      // A folder may be named like an option: the value is taken as it stands.
      {{"--download-dir", "--service-host"}, "the download folder '--service-host' does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const CommandLine line = Parse(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::Refuse);
    EXPECT_EQ(line.error, c.error);
  }
  // Help and version are answered whatever the folder.
  EXPECT_EQ(Parse({"--download-dir", missing.c_str(), "--help"}).action, CommandLine::Action::ShowHelp);
  // The option order does not matter: help and version win whether they come before or after the
  // missing folder.
  EXPECT_EQ(Parse({"--version", "--download-dir", missing.c_str()}).action, CommandLine::Action::ShowVersion);
}

TEST(CommandLine, HelpAndVersionAreAnsweredAndEndWithTheirStatus) {
  EXPECT_EQ(Parse({"--help"}).action, CommandLine::Action::ShowHelp);
  EXPECT_EQ(Parse({"-h"}).action, CommandLine::Action::ShowHelp);
  EXPECT_EQ(Parse({"--version"}).action, CommandLine::Action::ShowVersion);
  // With both present, help is chosen over version in this order.
  EXPECT_EQ(Parse({"--version", "--help"}).action, CommandLine::Action::ShowHelp);

  // argv begins with the program name, because KavoroMain takes a whole argument vector, whereas
  // Parse above takes the options alone.
  struct Case {
    std::vector<const char*> argv;
    int status;
    std::string out;
    std::string err;
  };
  // Refusals end with status 2 and help and version with 0; out and err are pieces to find in the
  // output, and an empty one demands that its stream stays empty.
  const Case cases[] = {
      {{"kavoro", "--service-host", "127.0.0.1:9", "--help"}, 0, "http://127.0.0.1:9/file/aeea4f9608859d09.html", ""},
      {{"kavoro", "--version"}, 0, "kavoro 1.0.0\n", ""},
      {{"kavoro", "--frobnicate"}, 2, "", "kavoro: unknown option '--frobnicate'\nTry 'kavoro --help'.\n"},
      {{"kavoro", "--service-www-host", "a:b"}, 2, "", "malformed host 'a:b'"},
      {{"kavoro", "--help"}, 0, "  --download-dir DIR ", ""},
      {{"kavoro", "--download-dir"}, 2, "", "kavoro: --download-dir needs DIR\n"},
      {{"kavoro", "--download-dir", "/nonexistent/kavoro"}, 2, "",
       "kavoro: the download folder '/nonexistent/kavoro' does not exist\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    // Both streams are captured before the call and read after it, so each case sees only what it
    // wrote itself.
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
