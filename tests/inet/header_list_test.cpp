// The caller's header block as curl gets it: only CR LF ends a line, and no
// line that holds a bare CR, a bare LF or a NUL goes out at all, so that no
// text given as one line can become two.

#include "inet/header_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kOwn = {"Accept:", "Expect:", "Content-Type:"};

std::vector<std::string> Entries(std::string_view block) {
  curl_slist* list = HeaderList(block);
  std::vector<std::string> entries;
  for (const curl_slist* entry = list; entry; entry = entry->next) entries.emplace_back(entry->data);
  curl_slist_free_all(list);
  return entries;
}

TEST(HeaderListTest, OnlyCrLfEndsALineAndALineWithAnyOtherBreakIsDropped) {
  struct Case {
    std::string block;
    std::vector<std::string> lines;  // before curl's own three
  };
  const Case cases[] = {
      {"", {}},
      {"A: 1\r\nB: 2", {"A: 1", "B: 2"}},
      {"A: 1\r\n\r\nB: 2\r\n", {"A: 1", "B: 2"}},
      {"X-Empty:\r\nno colon\r\n: no name", {"X-Empty;"}},
      {"Referer: x\r\nHost: evil.example", {"Referer: x", "Host: evil.example"}},
      {"Referer: x\nHost: evil.example\r\nB: 2", {"B: 2"}},
      {"Referer: x\rHost: evil.example\r\nB: 2", {"B: 2"}},
      {"A: 1\r\nCookie: inj=1\rX-Evil: 1", {"A: 1"}},
      {"A: 1\r", {}},
      {"\nA: 1", {}},
      {std::string("A: x\0y\r\nB: 2", 12), {"B: 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.block));
    std::vector<std::string> expected = c.lines;
    expected.insert(expected.end(), kOwn.begin(), kOwn.end());
    EXPECT_EQ(Entries(c.block), expected);
  }
}

TEST(HeaderListTest, CredentialLinesAreFoundByTheSameLineEnds) {
  struct Case {
    const char* block;
    const char* kept;
  };
  const Case cases[] = {
      // Not a line of its own, so not a Cookie line; HeaderList drops it whole.
      {"X-A: 1\nCookie: a=1", "X-A: 1\nCookie: a=1"},
      {"Cookie: a=1\rX-A: 1\r\nX-B: 2", "X-B: 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.block)));
    EXPECT_EQ(WithoutCredentials(c.block), c.kept);
  }
}

}  // namespace
