// Header lines as curl gets them: each a name and a value that stay one line.
// A line that would not (a CR, an LF or a NUL in it, or a name that is no
// token) stops the request before anything is sent, so no text given as one
// line can become two.

#include "inet/header_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kavoro::net;

namespace {

std::vector<std::string> Entries(const std::vector<Header>& headers) {
  curl_slist* list = HeaderList(headers);
  std::vector<std::string> entries;
  for (const curl_slist* entry = list; entry; entry = entry->next) entries.emplace_back(entry->data);
  curl_slist_free_all(list);
  return entries;
}

TEST(HeaderListTest, AHeaderIsSentOnlyWhenItStaysOneLine) {
  struct Case {
    Header header;
    bool sendable;
  };
  const Case cases[] = {
      {{"Referer", "http://kavoro.com/dd.php?file_key=aeea4f9608859d09&p=0"}, true},
      {{"X-Empty", ""}, true},
      {{"Cookie", "a=1; b=2"}, true},
      {{"Referer", "x\nHost: evil.example"}, false},
      {{"Referer", "x\rHost: evil.example"}, false},
      {{"Cookie", "inj=1\r\nX-Evil: 1"}, false},
      {{"A", std::string("x\0y", 3)}, false},
      {{"", "1"}, false},
      {{"Bad Name", "1"}, false},
      {{"Bad:Name", "1"}, false},
      {{"X\r\nHost", "evil.example"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.header.name + ": " + c.header.value));
    EXPECT_EQ(IsSendableHeader(c.header), c.sendable);
  }
}

TEST(HeaderListTest, EachHeaderIsOneEntryInItsOrderBeforeCurlsOwnAreStopped) {
  EXPECT_EQ(Entries({{"B", "2"}, {"A", "1"}, {"X-Empty", " "}}),
            (std::vector<std::string>{"B: 2", "A: 1", "X-Empty;", "Accept:", "Expect:", "Content-Type:"}));
}

TEST(HeaderListTest, CredentialsAreFoundByNameWithoutLetterCase) {
  const std::vector<Header> headers = {
      {"cookie", "a=1"}, {"X-A", "1"}, {"AUTHORIZATION", "Basic x"}, {"X-Cookie", "kept"}, {"Cookie2", "kept"}};
  EXPECT_EQ(WithoutCredentials(headers), (std::vector<Header>{{"X-A", "1"}, {"X-Cookie", "kept"}, {"Cookie2", "kept"}}));
}

}  // namespace
