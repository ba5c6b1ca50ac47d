#pragma once
// The words of the program's command line in UTF-8, as the command line's
// reader takes them: argv as it is on Linux; on Windows the system's wide
// command line, since argv there holds only what the ANSI code page can of
// a folder's name.

#include <string>
#include <vector>

namespace kavoro {

class ProgramArguments {
 public:
  ProgramArguments(int argc, char** argv);

  int Count() const { return static_cast<int>(pointers_.size()); }
  const char* const* Values() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<const char*> pointers_;
};

}  // namespace kavoro
