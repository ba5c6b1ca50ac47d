// The name a download gets: where it comes from, and that it never leaves
// the folder, never replaces a file and fits a file name's 255 bytes with
// the ".part" beside it. Byte strings are spelled in hex, since names on disk
// are UTF-8 and a plain filename may come in GBK.

#include "workflow/download_name.h"

#include <gtest/gtest.h>

#include <optional>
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
      {"attachment; filename=\"a\\\"b.txt\"", "http://h/x", "a_b.txt"},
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
      {std::string(296, 'a') + ".zip", std::string(235, 'a') + ".zip"},
      {std::string(300, 'a'), std::string(239, 'a')},
      {std::string(239, 'a'), std::string(239, 'a')},
      // 1 + 78 characters of 3 bytes fit 235; the 79th would not.
      {"x" + chinese + ".txt", "x" + chinese.substr(0, 234) + ".txt"},
      // An "extension" too long to be one is cut like the rest.
      {"a." + std::string(298, 'b'), "a." + std::string(237, 'b')},
      // A cut that ends on a blank or a dot loses it.
      {std::string(238, 'a') + " b" + std::string(60, 'c'), std::string(238, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw.size());
    const std::string name = SafeName(c.raw);
    EXPECT_EQ(name, c.name);
    EXPECT_LE(name.size() + std::string(".part.resume.new").size(), 255u);
  }
}

TEST(DownloadNameTest, NumbersPastEveryTakenName) {
  struct Case {
    std::set<std::string> taken;
    std::string url;
    std::string name;
  };
  const std::string longStem(235, 'a');
  const Case cases[] = {
      {{"a.txt"}, "http://h/a.txt", "a (1).txt"},
      {{"a.txt", "a (1).txt", "a (2).txt"}, "http://h/a.txt", "a (3).txt"},
      {{"a (1).txt"}, "http://h/a.txt", "a.txt"},
      {{"noext"}, "http://h/noext", "noext (1)"},
      {{"archive.tar.gz"}, "http://h/archive.tar.gz", "archive.tar (1).gz"},
      {{"download"}, "http://h/", "download (1)"},
      {{longStem + ".zip"}, "http://h/" + longStem + ".zip", std::string(231, 'a') + " (1).zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(DownloadName("", c.url, [&](const std::string& n) { return c.taken.contains(n); }), c.name);
  }
}

// Names that FAT, exFAT, NTFS or Windows itself refuse, or that Windows
// reads as a device, become names every one of them takes.
TEST(DownloadNameTest, NamesTheCommonFileSystemsRefuseAreMadeSafe) {
  struct Case {
    std::string raw;
    std::string name;
  };
  const Case cases[] = {
      {"a<b>c.bin", "a_b_c.bin"},
      {"x:y", "x_y"},
      {"what?.txt", "what_.txt"},
      {"star*.txt", "star_.txt"},
      {"say \"hi\".txt", "say _hi_.txt"},
      {"a\\b.txt", "a_b.txt"},
      {"pipe|d.txt", "pipe_d.txt"},
      {"C:\\Windows\\win.ini", "C__Windows_win.ini"},
      {"tab\there\n.txt", "tabhere.txt"},
      {"trailing.", "trailing"},
      {"trailing...", "trailing"},
      {"trailing ", "trailing"},
      {"trailing. . ", "trailing"},
      {"dots. in. the. middle.txt", "dots. in. the. middle.txt"},
      {"CON", "CON_"},
      {"con.txt", "con_.txt"},
      {"Con.tar.gz", "Con_.tar.gz"},
      {"PRN.log", "PRN_.log"},
      {"aux", "aux_"},
      {"NUL.txt", "NUL_.txt"},
      {"nul .txt", "nul_ .txt"},
      {"COM1", "COM1_"},
      {"com9.bin", "com9_.bin"},
      {"LPT1.txt", "LPT1_.txt"},
      {"lpt9", "lpt9_"},
      {"COM\xC2\xB9.txt", "COM\xC2\xB9_.txt"},
      {"lpt\xC2\xB3", "lpt\xC2\xB3_"},
      {"CONIN$", "CONIN$_"},
      {"conout$.txt", "conout$_.txt"},
      // Not devices.
      {"COM10.txt", "COM10.txt"},
      {"COM0.txt", "COM0.txt"},
      {"LPT.txt", "LPT.txt"},
      {"CONSOLE.txt", "CONSOLE.txt"},
      {"my CON.txt", "my CON.txt"},
      {"x.CON", "x.CON"},
      {"con.", "con_"},
      {"...con", "con_"},
      {"<>:", "___"},
      {". . .", "download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.raw));
    EXPECT_EQ(SafeName(c.raw), c.name);
  }
}

TEST(DownloadNameTest, NumberingEndsAtItsBound) {
  struct Case {
    int freeFrom;  // the first number not taken; past the bound for none
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {9998, "a (9998).bin"},
      {kMostNameNumber, "a (9999).bin"},
      {kMostNameNumber + 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeFrom);
    int asked = 0;
    const auto name = DownloadName("", "http://h/a.bin", [&](const std::string& candidate) {
      const bool taken = asked < c.freeFrom;
      EXPECT_EQ(candidate, NumberedName("a.bin", asked));
      ++asked;
      return taken;
    });
    EXPECT_EQ(name, c.name);
    EXPECT_LE(asked, kMostNameNumber + 1);
  }
}

}  // namespace
