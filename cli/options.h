#pragma once
// The terminal program's command line.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavoro::cli {

struct Options {
  enum class Action { Run, ShowHelp, ShowVersion, Refuse };
  Action action = Action::Run;
  std::string error;  // for Refuse: what is wrong, in English
  std::string serviceHost;
  std::string serviceWwwHost;
  int tries = 3;
  std::optional<std::string> code;
  bool json = false;
  std::optional<std::string> captchaFile;
  // --download: each resolved file is downloaded into downloadFolder, or
  // into the user's download folder when that is empty.
  bool download = false;
  std::string downloadFolder;
  std::vector<std::string> ids;  // in order; "-" stands for standard input's lines
};

// `arguments` without the program's name.
Options ParseOptions(std::span<const char* const> arguments, const std::string& defaultHost,
                     const std::string& defaultWwwHost);

std::string UsageText(const std::string& serviceHost, const std::string& serviceWwwHost);

}  // namespace kavoro::cli
