/*
 * Reads the command-line words both programs share and settles what the line comes to. Refuse
 * beats ShowHelp, which beats ShowVersion, which beats Run, whatever order the words come in.
 */
#include "workflow/common_options.h"

#include <string_view>

#include "workflow/service_options.h"

namespace kavoro {

void Refuse(CommonOptions& options, std::string error) {
  // Only the first refusal's message is kept.
  if (options.action == CommandAction::Refuse) return;
  options.action = CommandAction::Refuse;
  options.error = std::move(error);
}

bool ReadCommonOption(std::span<const char* const> arguments, std::size_t& i, CommonOptions& options) {
  // A null argument reads as empty, so it matches no word.
  const std::string_view argument = arguments[i] ? arguments[i] : "";
  if (argument == "--help" || argument == "-h") {
    if (options.action != CommandAction::Refuse) options.action = CommandAction::ShowHelp;
    return true;
  }
  if (argument == "--version") {
    if (options.action == CommandAction::Run) options.action = CommandAction::ShowVersion;
    return true;
  }
  const auto setting = ReadServiceHostOption(arguments, i);
  // Not a host option: false, with options untouched.
  if (!setting) return false;
  if (!*setting) {
    const ServiceOptionError& error = setting->error();
    // A missing value is told with the option as it was spelled; any other failure takes
    // MalformedHostText's wording.
    Refuse(options, error.code == ServiceOptionErrorCode::MissingValue ? error.option + " needs HOST[:PORT]"
                                                                       : MalformedHostText(error));
    return true;
  }
  ((*setting)->option == ServiceHostOption::Host ? options.serviceHost : options.serviceWwwHost) =
      (*setting)->authority;
  return true;
}

}  // namespace kavoro
