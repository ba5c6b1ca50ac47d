#pragma once
// The words that both programs' command lines take alike: --help (-h),
// --version and the service's hosts (service_options.h), and what a command
// line comes to.

#include <cstddef>
#include <span>
#include <string>

namespace kavoro {

enum class CommandAction { Run, ShowHelp, ShowVersion, Refuse };

struct CommonOptions {
  using Action = CommandAction;
  Action action = Action::Run;
  std::string error;  // for Refuse: what is wrong, in English
  std::string serviceHost;     // HOST[:PORT]
  std::string serviceWwwHost;  // HOST[:PORT]
};

// Refuses the command line; the first refusal is the one told.
void Refuse(CommonOptions& options, std::string error);

template <typename Options>
Options Refused(Options options, std::string error) {
  Refuse(options, std::move(error));
  return options;
}

// Reads arguments[i] if it is one of the common words, with its value,
// leaving i at the last argument read; false, and nothing changed, for any
// other word. Help wins over version wherever each stands; a host option
// without a value or with a malformed host refuses the command line.
bool ReadCommonOption(std::span<const char* const> arguments, std::size_t& i, CommonOptions& options);

}  // namespace kavoro
