// What the ID box's text becomes: the one line that counts, and that line on
// the wire of a resolution, where nothing pasted may add a header line or
// change the request's target beyond its own bytes.

#include "workflow/download_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/raw_http_server.h"
#include "workflow/service_session.h"

using namespace kavoro;

namespace {

TEST(IdBoxLineTest, GivesTheFirstLineHoldingMoreThanBlanksTrimmed) {
  struct Case {
    std::string typed;
    std::string line;
  };
  // A CR, an LF or a CRLF each ends the line, and lines that are all blanks are skipped. Blanks at
  // both ends are trimmed while an inner one stays: "a b\r\nc" gives "a b". Nothing after the
  // first line that counts is kept.
  const Case cases[] = {
      {"aeea4f9608859d09", "aeea4f9608859d09"},
      {" aeea4f9608859d09\xA1\xA1", "aeea4f9608859d09"},
      {"aeea4f9608859d09\r\nHost: evil.example\r\nCookie: forged=1", "aeea4f9608859d09"},
      {"aeea4f9608859d09\rHost: evil.example", "aeea4f9608859d09"},
      {"aeea4f9608859d09\nHost: evil.example", "aeea4f9608859d09"},
      {"aeea4f9608859d09 \r\n", "aeea4f9608859d09"},
      {"\r\n  \r\n aeea4f9608859d09 \r\nsecond", "aeea4f9608859d09"},
      {"\n\r\r\n", ""},
      {" \xA1\xA1 ", ""},
      {"", ""},
      {"a b\r\nc", "a b"},
      // A two-byte character before the break is kept whole.
      {"\xB0\xA1\r\nx", "\xB0\xA1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    EXPECT_EQ(IdBoxLine(Text(c.typed)).Str(), c.line);
  }
}

TEST(IdBoxLineTest, OnlyTheLineDecidesWhetherAnIdIsMissingOrAPageAddress) {
  // The raw text goes in, and only its line decides. Blank lines alone mean no id, while an id
  // after a leading break counts as given. A page address on the first line yields its key; the
  // line after it is ignored.
  EXPECT_EQ(MissingInput("\r\n \r\n", "ABCD")->kind, ResolutionKind::NoDownloadId);
  EXPECT_FALSE(MissingInput("\r\naeea4f9608859d09\r\n", "ABCD").has_value());
  EXPECT_EQ(DownloadIdFromInput(" http://kavoro.com/file/aeea4f9608859d09.html\r\nnext", "kavoro.com", "").Str(),
            "aeea4f9608859d09");
}

// A service that takes every code and answers the download page with a
// page that holds no address.
RawHttpServer::Reply AcceptingService() {
  // A POST gets a one-byte body and any other request the word "page". With no address on that
  // page, a resolution ends as PageWithoutAddress after exactly two requests.
  return [](const RecordedRequest& request, RawConnection& connection) {
    if (request.RequestLine().starts_with("POST")) {
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
    } else {
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npage");
    }
  };
}

// Matches the name case-sensitively followed by a colon. The size check leaves out a line that is
// only the name.
std::vector<std::string> LinesNamed(const RecordedRequest& request, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& line : request.HeaderLines()) {
    if (line.size() > name.size() && line.compare(0, name.size() + 1, name + ":") == 0) found.push_back(line);
  }
  return found;
}

TEST(IdOnTheWireTest, APastedIdAddsNoHeaderLineAndItsOddBytesAreEncoded) {
  struct Case {
    const char* name;
    std::string typed;
    std::string key;  // as it stands in the request target and the Referer
  };
  // The key column shows that everything past the first line is dropped. A '#', a blank, a tab and
  // bytes above ASCII are percent-encoded with uppercase hex, so the target stays one token.
  const Case cases[] = {
      {"plain", "aeea4f9608859d09", "aeea4f9608859d09"},
      {"CR LF and header text", "aeea4f9608859d09\r\nHost: evil.example\r\nCookie: forged=1", "aeea4f9608859d09"},
      {"bare CR and header text", "aeea4f9608859d09\rHost: evil.example\rX-Evil: 1", "aeea4f9608859d09"},
      {"a fragment mark", "aeea#x", "aeea%23x"},
      {"an inner blank", "ae ea", "ae%20ea"},
      {"a tab", "ae\tea", "ae%09ea"},
      {"GBK bytes", "\xCE\xC4\xBC\xFE", "%CE%C4%BC%FE"},
  };
  RawHttpServer server(AcceptingService());
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  // Both of the session's hosts point at the loopback server, so every request of the resolution
  // lands there and is recorded.
  ServiceSession session{Text(host), Text(host), net::MakeHttpClient};
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolutionOutcome outcome = session.ResolveDownloadAddress(Text(c.typed), "ABCD");
    EXPECT_EQ(outcome.kind, ResolutionKind::PageWithoutAddress);
    const std::vector<RecordedRequest> requests = server.Requests();
    // seen counts the requests of earlier rows, so this row's pair is the last two recorded: the
    // first request and then the page GET.
    ASSERT_EQ(requests.size(), seen + 2);
    const RecordedRequest& page = requests[seen + 1];
    seen = requests.size();
    const std::string target = "/dd.php?file_key=" + c.key + "&p=0";
    EXPECT_EQ(page.RequestLine(), "GET " + target + " HTTP/1.1");
    // Each of the two requests must carry exactly one Host line, naming the server. It must carry
    // no header line that holds a break or any text from past the pasted id's first line.
    for (const RecordedRequest* request : {&requests[seen - 2], &page}) {
      EXPECT_EQ(LinesNamed(*request, "Host"), std::vector<std::string>{"Host: " + host});
      EXPECT_TRUE(LinesNamed(*request, "X-Evil").empty());
      for (const std::string& line : request->HeaderLines()) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << testing::PrintToString(line);
        EXPECT_EQ(line.find("forged"), std::string::npos) << line;
        EXPECT_EQ(line.find("evil"), std::string::npos) << line;
      }
    }
    // The Referer repeats the page's own address, with the key encoded just as in the target.
    EXPECT_EQ(LinesNamed(page, "Referer"), std::vector<std::string>{"Referer: http://" + host + target});
  }
}

}  // namespace
