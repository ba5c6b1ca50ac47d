/*
 * Copies argv into owned strings and keeps pointers into them.
 */
#include "app/program_arguments.h"

namespace kavoro {

ProgramArguments::ProgramArguments(int argc, char** argv) : words_(argv, argv + argc) {
  for (const std::string& word : words_) pointers_.push_back(word.c_str());
}

}  // namespace kavoro
