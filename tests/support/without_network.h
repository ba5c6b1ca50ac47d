#pragma once
// Runs a piece of a test where the system has no network at all: in a child
// process with a network namespace of its own, where no interface is up,
// not even loopback. Nothing leaves the machine.

#include <functional>
#include <optional>
#include <string>

namespace kavoro {

// What work returned in such a child; nothing when no such namespace can be
// made here, with the reason in why.
std::optional<std::string> RunWithoutNetwork(const std::function<std::string()>& work, std::string& why);

}  // namespace kavoro
