#pragma once
// The calls that the network module (HttpRequest and the client beneath it,
// built as a module of its own) offers to a program that loads it on first
// use, so that the program starts without curl's libraries. Program and
// module are built together, with the same compiler and library.

#include <cstddef>
#include <optional>
#include <string>

#include "http/optional_ref.h"
#include "runtime/text/text.h"

struct NetworkCalls {
  // HttpRequest under an AnswerCeiling of `ceiling` bytes.
  Bytes (*request)(std::size_t ceiling, const Text& url, int method, const Text& postText, OptionalRef<Text> cookies,
                   OptionalRef<Text> newCookies, OptionalRef<Text> extraHeaders, OptionalRef<Text> location,
                   int noRedirect, OptionalRef<Bytes> postBytes, const std::optional<Text>& proxy,
                   OptionalRef<Text> rawHeaders);
  bool (*preconnect)(const Text& url);
  void (*closeIdleConnections)();
  std::string (*lastError)();
};

// The one symbol the module exports.
inline constexpr char kNetworkCallsSymbol[] = "kavoro_network_calls";
