#pragma once
// The program's command line: the service's hosts and the download folder
// for one run, help and version.

#include <span>
#include <string>

#include "runtime/text/text.h"
#include "workflow/common_options.h"

namespace kavoro {

struct CommandLine : CommonOptions {
  // --download-dir; empty for the desktop's download folder.
  std::string downloadFolder;
};

// The arguments after the program's name. The hosts start as the defaults
// given and may be replaced by --service-host HOST[:PORT] and
// --service-www-host HOST[:PORT] (or --option=VALUE). A --download-dir that
// is not a folder files can be made in is refused.
CommandLine ParseCommandLine(std::span<const char* const> arguments, const Text& defaultHost,
                             const Text& defaultWwwHost);

// The texts of --help and --version, in plain ASCII for any terminal.
std::string UsageText(const Text& serviceHost, const Text& serviceWwwHost);
std::string VersionText();

}  // namespace kavoro
