#pragma once
// The HTTP client built as a module of its own, which the program loads on
// first use, so that it starts without curl's libraries. Program and module
// are built together, with the same compiler and library.

#include <expected>
#include <memory>
#include <string>

#include "inet/http_client.h"

namespace kavoro::net {

// The one symbol the module exports.
inline constexpr char kNetworkEntrySymbol[] = "kavoro_make_http_client";

using MakeClientEntry = std::expected<std::unique_ptr<HttpClient>, Error> (*)(ClientSettings settings);

// Where the install puts the module, seen from the running program's folder:
// kavoro_network.so below lib/ on Linux, kavoro_network.dll beside the .exe
// on Windows.
std::string NetworkModulePath();

// Loads the module at modulePath and makes a client with it. A module that
// cannot be loaded, or that lacks its entry, is a runtime error naming both:
// the report is shown and the program ends.
std::expected<std::unique_ptr<HttpClient>, Error> LoadHttpClient(const std::string& modulePath,
                                                                 ClientSettings settings);

}  // namespace kavoro::net
