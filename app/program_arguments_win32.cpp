/*
 * Rebuilds the words from the wide command line, converted to UTF-8. If splitting fails, there are
 * no words.
 */
#include <windows.h>
#include <shellapi.h>

#include "app/program_arguments.h"
#include "runtime/text/wide_text.h"

namespace kavoro {

ProgramArguments::ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; words && i < count; ++i) words_.push_back(Utf8FromWide(words[i]));
  LocalFree(words);
  // The pointers are taken only after every word is pushed, since growing words_ could move the
  // strings.
  for (const std::string& word : words_) pointers_.push_back(word.c_str());
}

}  // namespace kavoro
