#pragma once
// Requests as the tests send them: a client with the tests' settings (no
// proxy whatever the environment says, the agent "TestAgent/1.0"), and what
// arrived whether the request succeeded or not.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "inet/http_client.h"

namespace kavoro::net {
// For gtest's messages: the code's name instead of its number.
void PrintTo(ErrorCode code, std::ostream* out);
}  // namespace kavoro::net

namespace kavoro {

net::ClientSettings TestSettings();

// A client with these settings; throws (failing the test) when there is none.
std::unique_ptr<net::HttpClient> TestClient(net::ClientSettings settings = TestSettings());

// The parts of a URL the test wrote; throws (failing the test) when it
// cannot be read.
net::UrlParts Url(std::string_view url);

net::Request Get(std::string_view url, std::vector<net::Header> headers = {});
net::Request Post(std::string_view url, std::string body, std::vector<net::Header> headers = {});

// One request on a client of its own, closed when the request ends.
net::Result Fetch(const net::Request& request, net::ClientSettings settings = TestSettings());

// The answer, or what had arrived when the request failed.
const net::Answer& Arrived(const net::Result& result);
// The failure's code; nothing when the request succeeded.
std::optional<net::ErrorCode> Failure(const net::Result& result);
// The code and detail of a failure, or "succeeded": for a test's message.
std::string Outcome(const net::Result& result);

}  // namespace kavoro
