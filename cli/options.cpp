/*
 * Turns the program's arguments into Options and builds the help text around the service's default
 * hosts. ParseOptions makes one pass over the words, sorting each into an ID, a shared service
 * option, --json, --download with its optional folder, or one of the three options in kValued. A
 * second set of checks then refuses combinations that could not run. Any refusal returns at once,
 * so no later word is read.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "workflow/service_options.h"

namespace kavoro::cli {

namespace {

// Options that take a value, as "--name VALUE" or "--name=VALUE"; the
// service's hosts are read as the window reads them.
constexpr std::string_view kValued[] = {"--tries", "--code", "--captcha-file"};

// A linear search of kValued. --download is absent from it, so a bare --download never takes the
// next word as its folder.
bool TakesValue(std::string_view option) {
  for (std::string_view valued : kValued) {
    if (option == valued) return true;
  }
  return false;
}

}  // namespace

// The hosts start at the defaults, so that a shared option read later can replace them.
Options ParseOptions(std::span<const char* const> arguments, const std::string& defaultHost,
                     const std::string& defaultWwwHost) {
  Options options;
  options.serviceHost = defaultHost;
  options.serviceWwwHost = defaultWwwHost;
  bool onlyIds = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A null entry reads as an empty word, which does not start with "-" and so counts as an ID.
    const std::string_view argument = arguments[i] ? arguments[i] : "";
    // After "--" every word is an ID, options included. For example, "--json - -- --tries" gives
    // the IDs "-" and "--tries" and leaves json false.
    if (onlyIds || argument == "-" || !argument.starts_with("-")) {
      options.ids.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyIds = true;
      continue;
    }
    // Shared options are tried before this program's own, so a shared option is never read as one
    // of the options below.
    if (ReadCommonOption(arguments, i, options)) continue;
    if (argument == "--json") {
      options.json = true;
      continue;
    }
    // `given` holds what followed "=", if the word had one.
    const auto [option, given] = SplitOptionWord(argument);
    // The folder only after "=": a word after --download is an ID.
    if (option == "--download") {
      // "--download=" with nothing after "=" is refused. A bare --download leaves downloadFolder
      // empty, which the caller replaces with the user's download folder.
      if (given && given->empty()) return Refused(options, "--download=DIR needs a folder");
      options.download = true;
      options.downloadFolder = std::string(given.value_or(""));
      continue;
    }
    std::optional<std::string_view> value = given;
    // The check comes after the split, so "--tries=5" is known while "--bogus=1" is refused with
    // the whole word quoted.
    if (!TakesValue(option)) return Refused(options, "unknown option '" + std::string(argument) + "'");
    if (!value) {
      if (i + 1 >= arguments.size() || !arguments[i + 1]) {
        return Refused(options, std::string(option) + " needs a value");
      }
      // The next word is taken as it stands, even one starting with "-": "--code -x" sets the code
      // to "-x".
      value = arguments[++i];
    }
    if (option == "--tries") {
      int tries = 0;
      const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), tries);
      // from_chars must use up the whole value. "3x" stops at "x", and "+3" or " 3" fail outright.
      // A number too large for int reports an error, and anything outside 1 to 100 is refused too.
      if (error != std::errc{} || end != value->data() + value->size() || tries < 1 || tries > 100) {
        return Refused(options, "--tries takes a number from 1 to 100, not '" + std::string(*value) + "'");
      }
      options.tries = tries;
    } else if (option == "--code") {
      options.code = std::string(*value);
    } else {
      // Only --captcha-file can reach this branch, since TakesValue passed and the other two were
      // handled above.
      options.captchaFile = std::string(*value);
    }
  }
  // When a shared option has set an action other than Run, such as help, the checks below are
  // skipped, so that action needs no ID.
  if (options.action != Options::Action::Run) return options;
  if (options.ids.empty()) {
    return Refused(options, "no ID given (an ID, a file page's address, or - for standard input)");
  }
  // One fixed code serves exactly one ID named on the command line. Both "a b" and "-" are
  // refused.
  if (options.code && (options.ids.size() != 1 || options.ids.front() == "-")) {
    return Refused(options, "--code serves a single ID given on the command line");
  }
  // With a captcha file the codes arrive on standard input, so the IDs cannot come from there too.
  if (options.captchaFile && std::ranges::find(options.ids, "-") != options.ids.end()) {
    return Refused(options, "--captcha-file reads the codes from standard input: give the IDs on the command line");
  }
  return options;
}

// The two hosts appear as the defaults of the host options; every other line of the text is fixed.
std::string UsageText(const std::string& serviceHost, const std::string& serviceWwwHost) {
  return "Usage: kavoro-cli [OPTIONS] ID|PAGE-ADDRESS|- ...\n"
         "       kavoro-cli --help | --version\n"
         "\n"
         "For each ID (or file page's address; - reads them from standard input, one a\n"
         "line), fetches a captcha, draws it on the terminal, asks for its code\n"
         "(验证码：; an empty answer or r fetches another), and prints the direct\n"
         "download address alone on a line of standard output. The captcha and the\n"
         "prompt go to the terminal (/dev/tty), the messages to standard error; with\n"
         "several IDs the prompt names the ID. Messages are in Chinese whatever the\n"
         "locale, followed by the network's detail in English. Without a terminal it\n"
         "stops at once, unless --captcha-file or --code says where codes come from.\n"
         "\n"
         "Options:\n"
         "  --service-host HOST[:PORT]      the host that verifies codes and serves\n"
         "                                  download pages (" +
         serviceHost +
         ")\n"
         "  --service-www-host HOST[:PORT]  the host that serves captchas (" +
         serviceWwwHost +
         ")\n"
         "  --tries N                       codes asked for each ID before giving up (3)\n"
         "  --captcha-file PATH             writes each captcha's bytes, as they came, to\n"
         "                                  PATH and reads its code as a line of standard\n"
         "                                  input (the prompt: a line on standard error\n"
         "                                  without a terminal), so that a script shows\n"
         "                                  the picture to a person and pipes the answer\n"
         "  --code CODE                     a code known in advance, for a service whose\n"
         "                                  code does not change; a single ID, nothing\n"
         "                                  asked. A code read off an earlier captcha is\n"
         "                                  never right: a new captcha is fetched first\n"
         "  --download                      also downloads each file into the download\n"
         "                                  folder (XDG_DOWNLOAD_DIR, else ~/Downloads)\n"
         "  --download=DIR                  ... into DIR; the folder only after \"=\": a\n"
         "                                  word after --download is an ID\n"
         "  --json                          one JSON object a line for each ID: id, and\n"
         "                                  address (and file, the saved file's path,\n"
         "                                  with --download), or error and reason\n"
         "  --help                          this text\n"
         "  --version                       the program's version\n"
         "\n"
         "With --download, standard output still carries the address; the file's\n"
         "progress goes to standard error, one line redrawn on a terminal, a line\n"
         "for each tenth done otherwise. The file is written as NAME.part and renamed\n"
         "once whole; a download stopped by Ctrl+C keeps its .part, which the next\n"
         "run of the same ID resumes.\n"
         "\n"
         "A download folder that does not exist or cannot be written is refused\n"
         "before any captcha is fetched.\n"
         "\n"
         "Exit status (the highest of all IDs): 0 all resolved, 1 a code rejected\n"
         "after the tries, 2 bad usage, no terminal, no code on standard input or a\n"
         "download folder refused, 3 service unreachable, 4 a page without an\n"
         "address, 5 a download failed; 130 stopped by Ctrl+C.\n";
}

}  // namespace kavoro::cli
