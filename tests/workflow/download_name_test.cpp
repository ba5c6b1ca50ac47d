// The name a download gets: where it comes from, and that it never leaves
// the folder, never replaces a file and fits a file name's 255 bytes with
// the ".part" beside it. Byte strings are spelled in hex, since names on disk
// are UTF-8 and a plain filename may come in GBK.

#include "workflow/download_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kavoro;

namespace {

// 报告 in UTF-8 and in GBK.
const std::string kReportUtf8 = "\xE6\x8A\xA5\xE5\x91\x8A";
const std::string kReportGbk = "\xB1\xA8\xB8\xE6";

bool NoneExists(const std::string&) { return false; }

TEST(DownloadNameTest, TakesTheNameFromTheHeaderElseTheUrlAndMakesItSafe) {
  struct Case {
    std::string disposition;
    std::string url;
    std::string name;
  };
  const Case cases[] = {
      {"attachment; filename=\"report.pdf\"", "http://h/x", "report.pdf"},
      {"attachment; filename=data.bin", "http://h/x", "data.bin"},
      {"ATTACHMENT ; FileName = \"report.pdf\" ;", "http://h/x", "report.pdf"},
      {"attachment; filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf", "http://h/x", kReportUtf8 + ".pdf"},
      {"attachment; filename=\"old.pdf\"; filename*=utf-8''new.pdf", "http://h/x", "new.pdf"},
      {"attachment; filename*=UTF-8''new.pdf; filename=\"old.pdf\"", "http://h/x", "new.pdf"},
      {"attachment; filename*=iso-8859-1'en'%E9t%E9.txt", "http://h/x", "\xC3\xA9t\xC3\xA9.txt"},
      // A charset other than the two, or bytes that are no UTF-8 under a
      // UTF-8 charset: the plain filename counts.
      {"attachment; filename*=KOI8-R''%C1.txt; filename=\"plain.txt\"", "http://h/x", "plain.txt"},
      {"attachment; filename*=UTF-8''%B1%A8.txt; filename=\"plain.txt\"", "http://h/x", "plain.txt"},
      {"attachment; filename=\"" + kReportGbk + ".pdf\"", "http://h/x", kReportUtf8 + ".pdf"},
      {"attachment; filename=" + kReportGbk + ".pdf", "http://h/x", kReportUtf8 + ".pdf"},
      {"attachment; filename=\"" + kReportUtf8 + ".pdf\"", "http://h/x", kReportUtf8 + ".pdf"},
      // 乗 in GBK ends in a backslash byte: no escape.
      {"attachment; filename=\"\x81\\.txt\"", "http://h/x", "\xE4\xB9\x97.txt"},
      {"attachment; filename=\"a\\\"b.txt\"", "http://h/x", "a\"b.txt"},
      {"attachment; filename=\"../../etc/passwd\"", "http://h/x", "_.._etc_passwd"},
      {"attachment; filename=\"..\"", "http://h/x", "download"},
      {"attachment; filename=\"a\x01\x1F\x7F" "b.txt\"", "http://h/x", "ab.txt"},
      // Broken headers fall back to the URL.
      {"attachment; filename=\"unclosed.pdf", "http://h/dir/url.zip", "url.zip"},
      {"attachment; filename", "http://h/dir/url.zip", "url.zip"},
      {"; filename=x.pdf", "http://h/dir/url.zip", "url.zip"},
      {"attachment", "http://h/dir/url.zip", "url.zip"},
      {"", "http://h/dir/url.zip?name=q.zip#frag", "url.zip"},
      {"", "http://h/dir/a%2Fb.zip", "a_b.zip"},
      {"", "http://h/dir/a%2F..%2F..%2Fb.zip", "a_.._.._b.zip"},
      {"", "http://h/dir/%E6%8A%A5%E5%91%8A.txt", kReportUtf8 + ".txt"},
      {"", "http://h/dir/%B1%A8%B8%E6.txt", kReportUtf8 + ".txt"},
      {"", "http://h/a%00b%0A%1Fc.txt", "abc.txt"},
      {"", "http://h/.hidden", "hidden"},
      {"", "http://h/...", "download"},
      {"", "http://h/..", "download"},
      {"", "http://h/%2E%2E", "download"},
      {"", "http://h/dir/", "download"},
      {"", "http://h", "download"},
      {"", "http://h?x=/y.zip", "download"},
      {"", "http://h/%zz%4.bin", "%zz%4.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.disposition) + " " + c.url);
    EXPECT_EQ(DownloadName(c.disposition, c.url, NoneExists), c.name);
  }
}

TEST(DownloadNameTest, CutsLongNamesOnACharacterKeepingTheExtension) {
  struct Case {
    std::string raw;
    std::string name;
  };
  std::string chinese;
  for (int i = 0; i < 100; ++i) {
    chinese += "\xE6\x8A\xA5";
  }
  const Case cases[] = {
      {std::string(296, 'a') + ".zip", std::string(246, 'a') + ".zip"},
      {std::string(300, 'a'), std::string(250, 'a')},
      {std::string(250, 'a'), std::string(250, 'a')},
      // 1 + 81 characters of 3 bytes fit 246; the 82nd would not.
      {"x" + chinese + ".txt", "x" + chinese.substr(0, 243) + ".txt"},
      // An "extension" too long to be one is cut like the rest.
      {"a." + std::string(298, 'b'), "a." + std::string(248, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw.size());
    const std::string name = SafeName(c.raw);
    EXPECT_EQ(name, c.name);
    EXPECT_LE(name.size() + std::string(".part").size(), 255u);
  }
}

TEST(DownloadNameTest, NumbersPastEveryTakenName) {
  struct Case {
    std::set<std::string> taken;
    std::string url;
    std::string name;
  };
  const std::string longStem(246, 'a');
  const Case cases[] = {
      {{"a.txt"}, "http://h/a.txt", "a (1).txt"},
      {{"a.txt", "a (1).txt", "a (2).txt"}, "http://h/a.txt", "a (3).txt"},
      {{"a (1).txt"}, "http://h/a.txt", "a.txt"},
      {{"noext"}, "http://h/noext", "noext (1)"},
      {{"archive.tar.gz"}, "http://h/archive.tar.gz", "archive.tar (1).gz"},
      {{"download"}, "http://h/", "download (1)"},
      {{longStem + ".zip"}, "http://h/" + longStem + ".zip", std::string(242, 'a') + " (1).zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(DownloadName("", c.url, [&](const std::string& n) { return c.taken.contains(n); }), c.name);
  }
}

}  // namespace
