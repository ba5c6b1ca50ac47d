/*
 * Runs work in a forked child that first moves into new user and network namespaces. The child
 * writes either its result or an unshare error to a pipe. The parent reads the pipe to its end,
 * reaps the child and uses the exit status to decide what the output means.
 */
#include "tests/support/without_network.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kavoro {
namespace {

// Exit code telling the parent that the pipe holds an unshare error, not the result of work.
constexpr int kNoNamespace = 77;

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    // Interrupted writes are retried; any other failure, or a write of zero, stops quietly.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

std::optional<std::string> RunWithoutNetwork(const std::function<std::string()>& work, std::string& why) {
  int ends[2];
  if (pipe(ends) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child < 0) {
    why = std::string("fork: ") + std::strerror(errno);
    close(ends[0]);
    close(ends[1]);
    return std::nullopt;
  }
  if (child == 0) {
    // The child keeps only the write end.
    close(ends[0]);
    // A user namespace lets an unprivileged process make the network one.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      WriteAll(ends[1], std::string("unshare: ") + std::strerror(errno));
      // _exit leaves the process without running the exit handlers and stdio flushes copied from
      // the parent.
      _exit(kNoNamespace);
    }
    WriteAll(ends[1], work());
    _exit(0);
  }
  // The parent closes its own write end; otherwise the read loop would never reach end of file.
  close(ends[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Reads until end of file, which comes once the child's write end is closed; a read error also
    // ends the loop.
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return output;
  // Exit code 77 puts the unshare message into why. Any other ending, such as a signal or another
  // exit code, gets a generic reason.
  why = WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace ? output : "the child ended abnormally";
  return std::nullopt;
}

}  // namespace kavoro
