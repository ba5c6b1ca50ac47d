#pragma once
// The terminal program's command line.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "workflow/common_options.h"

namespace kavoro::cli {

struct Options : CommonOptions {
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
