#pragma once
// Clients for the request routine's tests, each with its own limits.

#include <chrono>
#include <memory>

#include "inet/http_client.h"

namespace kavoro {

inline std::unique_ptr<kavoro::net::HttpClient> TestClient(kavoro::net::Limits limits = {}) {
  kavoro::net::ClientSettings settings;
  settings.limits = limits;
  auto client = kavoro::net::MakeHttpClient(std::move(settings));
  return client ? std::move(*client) : nullptr;
}

// Short limits, for servers that stall or do not answer.
inline kavoro::net::Limits ShortLimits() {
  kavoro::net::Limits limits;
  limits.connect = std::chrono::milliseconds(1000);
  limits.idle = std::chrono::milliseconds(300);
  return limits;
}

}  // namespace kavoro
