// kavoro-cli's command line: what each form gives, and what it refuses.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kavoro;

namespace kavoro::cli {
namespace {

Options Parse(const std::vector<const char*>& arguments) {
  return ParseOptions(arguments, "kavoro.com", "www.kavoro.com");
}

// Both "--name=value" and "--name value" are accepted, and "abc" after "--json" becomes an ID
// because "--json" takes no value.
TEST(CliOptions, ValuesInBothForms) {
  const Options options = Parse({"--service-host=127.0.0.1:8080", "--service-www-host", "localhost:9", "--tries", "5",
                                 "--code=AB12", "--captcha-file", "c.png", "--json", "abc"});
  ASSERT_EQ(options.action, Options::Action::Run) << options.error;
  EXPECT_EQ(options.serviceHost, "127.0.0.1:8080");
  EXPECT_EQ(options.serviceWwwHost, "localhost:9");
  EXPECT_EQ(options.tries, 5);
  EXPECT_EQ(options.code, "AB12");
  EXPECT_EQ(options.captchaFile, "c.png");
  EXPECT_TRUE(options.json);
  EXPECT_EQ(options.ids, std::vector<std::string>{"abc"});
}

TEST(CliOptions, DefaultsAndIdsInOrder) {
  // A lone "-" stays an ID, and "--" ends option parsing, so the later "--json" becomes the third
  // ID; tries defaults to 3 and code stays unset.
  const Options options = Parse({"abc", "-", "--", "--json"});
  ASSERT_EQ(options.action, Options::Action::Run) << options.error;
  EXPECT_EQ(options.serviceHost, "kavoro.com");
  EXPECT_EQ(options.serviceWwwHost, "www.kavoro.com");
  EXPECT_EQ(options.tries, 3);
  EXPECT_FALSE(options.code);
  EXPECT_FALSE(options.json);  // after "--" it is an ID
  EXPECT_EQ(options.ids, (std::vector<std::string>{"abc", "-", "--json"}));
}

TEST(CliOptions, HelpAndVersionNeedNoId) {
  // Help wins over version whichever comes first, and neither needs an ID, although a Run with no
  // ID is refused.
  EXPECT_EQ(Parse({"--help"}).action, Options::Action::ShowHelp);
  EXPECT_EQ(Parse({"--version", "--help"}).action, Options::Action::ShowHelp);
  EXPECT_EQ(Parse({"--version"}).action, Options::Action::ShowVersion);
}

// "--download" is a flag wherever it stands, and it takes a folder only through "="; of two "="
// forms, "/tmp" then ".", the later one gives ".".
TEST(CliOptions, DownloadTakesItsFolderOnlyAfterEquals) {
  struct Case {
    std::vector<const char*> arguments;
    bool download;
    std::string folder;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {{"abc"}, false, "", {"abc"}},
      {{"--download", "abc"}, true, "", {"abc"}},
      {{"abc", "--download"}, true, "", {"abc"}},
      {{"--download", "dir/x", "abc"}, true, "", {"dir/x", "abc"}},  // a word after it is an ID, even with a "/"
      {{"--download=dir/x", "abc"}, true, "dir/x", {"abc"}},
      {{"--download=/tmp", "--download=.", "abc"}, true, ".", {"abc"}},  // the last one counts
      {{"--", "--download", "abc"}, false, "", {"--download", "abc"}},
  };
  for (const Case& c : cases) {
    const Options options = Parse(c.arguments);
    ASSERT_EQ(options.action, Options::Action::Run) << options.error;
    // The row's argument count is streamed to tell the failing case apart from the others.
    EXPECT_EQ(options.download, c.download) << c.arguments.size();
    EXPECT_EQ(options.downloadFolder, c.folder);
    EXPECT_EQ(options.ids, c.ids);
  }
}

// inError is a fragment that must appear somewhere in the error, not the whole message.
struct RefusedCase {
  std::vector<const char*> arguments;
  std::string inError;
};

TEST(CliOptions, RefusesBadUsage) {
  // The cases show that tries must be a plain number from 1 to 100 with no trailing characters,
  // that port 99999 makes a host malformed, and that "-" counts as an ID when "--code" checks for
  // a single one.
  const RefusedCase cases[] = {
      {{}, "no ID"},
      {{"--json"}, "no ID"},
      {{"--frobnicate", "abc"}, "unknown option '--frobnicate'"},
      {{"abc", "--tries"}, "--tries needs a value"},
      {{"--tries", "0", "abc"}, "from 1 to 100"},
      {{"--tries", "101", "abc"}, "from 1 to 100"},
      {{"--tries", "3x", "abc"}, "from 1 to 100"},
      {{"--service-host", "a b", "abc"}, "malformed host 'a b'"},
      {{"--service-www-host=host:99999", "abc"}, "malformed host"},
      {{"--code", "AB12", "abc", "def"}, "--code serves a single ID"},
      {{"--code", "AB12", "-"}, "--code serves a single ID"},
      {{"--download=", "abc"}, "--download=DIR needs a folder"},
      {{"--downloads", "abc"}, "unknown option '--downloads'"},
      {{"--service-host"}, "--service-host needs HOST[:PORT]"},
      // Standard input carries either the IDs or the codes.
      {{"--captcha-file", "c.png", "abc", "-"}, "--captcha-file reads the codes from standard input"},
  };
  for (const RefusedCase& c : cases) {
    const Options options = Parse(c.arguments);
    EXPECT_EQ(options.action, Options::Action::Refuse) << c.inError;
    // Only the fragment is matched, so the wording around it can change without failing this test.
    EXPECT_NE(options.error.find(c.inError), std::string::npos) << options.error;
  }
}

TEST(CliOptions, UsageNamesTheDefaultHostsAndTheStatuses) {
  const std::string usage = UsageText("kavoro.com", "www.kavoro.com");
  EXPECT_NE(usage.find("(kavoro.com)"), std::string::npos);
  EXPECT_NE(usage.find("(www.kavoro.com)"), std::string::npos);
  EXPECT_NE(usage.find("3 service unreachable"), std::string::npos);
  EXPECT_NE(usage.find("5 a download failed"), std::string::npos);
  EXPECT_NE(usage.find("--download=DIR"), std::string::npos);
  // These two finds match the exact column spacing, so realigning the usage text breaks them.
  EXPECT_NE(usage.find("--code CODE                     a code known in advance"), std::string::npos);
  EXPECT_NE(usage.find("--captcha-file PATH             writes each captcha's bytes"), std::string::npos);
}

}  // namespace
}  // namespace kavoro::cli
