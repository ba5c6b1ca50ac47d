#pragma once
// The options both programs take for the service's hosts,
// --service-host HOST[:PORT] and --service-www-host HOST[:PORT] (or
// --option=VALUE), read alike by each program's command line.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavoro {

// "--name=VALUE" split at its first "="; any other word is a name alone.
struct OptionWord {
  std::string_view name;
  std::optional<std::string_view> value;
};
OptionWord SplitOptionWord(std::string_view argument);

enum class ServiceHostOption { Host, WwwHost };

struct ServiceHostSetting {
  ServiceHostOption option = ServiceHostOption::Host;
  std::string authority;  // HOST[:PORT], as given
};

enum class ServiceOptionErrorCode { MissingValue, MalformedHost };

struct ServiceOptionError {
  ServiceOptionErrorCode code = ServiceOptionErrorCode::MissingValue;
  std::string option;  // as named: "--service-host"
  std::string value;   // for MalformedHost
};

// Reads the service host option at arguments[i], if that is one, with its
// value (the next argument unless given with "="), leaving i at the last
// argument read; nullopt, and i unchanged, for any other argument.
std::optional<std::expected<ServiceHostSetting, ServiceOptionError>> ReadServiceHostOption(
    std::span<const char* const> arguments, std::size_t& i);

// "malformed host 'a b' for --service-host (expected HOST[:PORT])".
std::string MalformedHostText(const ServiceOptionError& error);

}  // namespace kavoro
