/*
 * Reads the words after the program's name into a CommandLine and builds the help and version
 * texts. Options shared with other front ends go to ReadCommonOption first. The only other option
 * taken here is --download-dir, whose value is either attached to the word (split off by
 * SplitOptionWord) or is the next word. A refusal ends the parse at once. When the line asks for a
 * run, the folder given is checked before the window exists.
 */
#include "app/command_line.h"

#include "workflow/download_folder.h"
#include "workflow/folder_check.h"
#include "workflow/service_options.h"

namespace kavoro {

namespace {

constexpr std::string_view kDownloadDirOption = "--download-dir";

}  // namespace

// The hosts start as the defaults before any word is read, so a --service-host or
// --service-www-host in the arguments replaces them.
CommandLine ParseCommandLine(std::span<const char* const> arguments, const Text& defaultHost,
                             const Text& defaultWwwHost) {
  CommandLine line;
  line.serviceHost = defaultHost.Str();
  line.serviceWwwHost = defaultWwwHost.Str();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (ReadCommonOption(arguments, i, line)) continue;
    // A null entry counts as empty text, so it is refused as an unknown option instead of building
    // a string_view from null.
    const std::string_view argument = arguments[i] ? arguments[i] : "";
    auto [option, value] = SplitOptionWord(argument);
    if (option != kDownloadDirOption) return Refused(line, "unknown option '" + std::string(argument) + "'");
    // Without an attached value, the next word is taken and i is moved past it. For example,
    // {"--download-dir", "/tmp/x"} sets the folder to "/tmp/x" and the loop resumes after it. A
    // trailing --download-dir has nothing to take.
    if (!value && i + 1 < arguments.size() && arguments[i + 1]) value = arguments[++i];
    // An empty value is refused the same way as a missing one.
    if (!value || value->empty()) return Refused(line, std::string(option) + " needs DIR");
    // A repeated --download-dir replaces the earlier folder, so the last one wins.
    line.downloadFolder = std::string(*value);
  }
  // Now rather than at the first download, after a captcha is spent.
  if (line.action == CommandLine::Action::Run && !line.downloadFolder.empty()) {
    // Help and version skip this check. An empty folder, meaning the default one, is not checked
    // here.
    if (const auto refusal = CheckDownloadFolder(line.downloadFolder)) {
      return Refused(line, FolderRefusalText(line.downloadFolder, *refusal));
    }
  }
  return line;
}

// The hosts printed are the ones in effect, so --service-host given with --help shows the replaced
// host.
std::string UsageText(const Text& serviceHost, const Text& serviceWwwHost) {
  return "Usage: kavoro [--service-host HOST[:PORT]] [--service-www-host HOST[:PORT]]\n"
         "              [--download-dir DIR]\n"
         "       kavoro --help | --version\n"
         "\n"
         "Opens the window that turns a file's download ID and the captcha code into\n"
         "the file's direct download address. The download ID is the key in the\n"
         "address of the file's page, e.g. http://" +
         serviceHost.Str() +
         "/file/aeea4f9608859d09.html\n"
         "has the ID aeea4f9608859d09; the page's address may be pasted instead.\n"
         "\n"
         "  --service-host HOST[:PORT]      the host that verifies codes and serves\n"
         "                                  download pages (now " +
         serviceHost.Str() +
         ")\n"
         "  --service-www-host HOST[:PORT]  the host that serves the captcha (now " +
         serviceWwwHost.Str() +
         ")\n"
         "  --download-dir DIR              the folder the window's download button\n"
         "                                  saves files in; without it:\n"
         "                                  " +
         std::string(DefaultDownloadFolderWords()) +
         "\n"
         "  --help                          this text\n"
         "  --version                       the program's version\n";
}

// KAVORO_VERSION must expand to a string literal, since it is joined by literal concatenation.
std::string VersionText() { return "kavoro " KAVORO_VERSION "\n"; }

}  // namespace kavoro
