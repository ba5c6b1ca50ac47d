/*
 * Recognizes the two service-host options in a program's arguments and checks each value as
 * HOST[:PORT]. SplitOptionWord separates an inline "=VALUE", ReadServiceHostOption falls back to
 * the next argument and moves the caller's index onto it, and MalformedHostText words the
 * rejection.
 */
#include "workflow/service_options.h"

#include "inet/url.h"

namespace kavoro {

namespace {

constexpr std::string_view kServiceHostOption = "--service-host";
constexpr std::string_view kServiceWwwHostOption = "--service-www-host";

}  // namespace

OptionWord SplitOptionWord(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  // A word not starting with "--" keeps any "=" in its name, so "a=b" comes back whole with no
  // value; "--x=" gives an empty value, not none.
  if (!argument.starts_with("--") || equals == std::string_view::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

std::optional<std::expected<ServiceHostSetting, ServiceOptionError>> ReadServiceHostOption(
    std::span<const char* const> arguments, std::size_t& i) {
  const OptionWord word = SplitOptionWord(arguments[i] ? arguments[i] : "");
  if (word.name != kServiceHostOption && word.name != kServiceWwwHostOption) return std::nullopt;
  const ServiceHostOption option =
      word.name == kServiceHostOption ? ServiceHostOption::Host : ServiceHostOption::WwwHost;
  std::optional<std::string_view> value = word.value;
  if (!value) {
    if (i + 1 >= arguments.size() || !arguments[i + 1]) {
      return std::unexpected(ServiceOptionError{ServiceOptionErrorCode::MissingValue, std::string(word.name), {}});
    }
    // The pre-increment leaves i on the value, so the caller's next step moves past it.
    value = arguments[++i];
  }
  if (!net::ReadAuthority(*value)) {
    return std::unexpected(
        ServiceOptionError{ServiceOptionErrorCode::MalformedHost, std::string(word.name), std::string(*value)});
  }
  return ServiceHostSetting{option, std::string(*value)};
}

std::string MalformedHostText(const ServiceOptionError& error) {
  return "malformed host '" + error.value + "' for " + error.option + " (expected HOST[:PORT])";
}

}  // namespace kavoro
