#pragma once
// How the two programs tell the outcome of a resolution: one row for each
// kind, holding what the window and kavoro-cli each need. The words are GBK;
// kavoro-cli shows them as UTF-8.

#include <string>

#include "inet/http_client.h"
#include "runtime/text/text.h"
#include "workflow/service_session.h"

namespace kavoro {

// kavoro-cli's exit statuses; with several IDs, the highest of them.
enum CliStatus : int {
  kCliResolved = 0,
  kCliRejected = 1,
  kCliUsage = 2,
  kCliUnreachable = 3,
  kCliNoAddress = 4,
  kCliDownloadFailed = 5,
  kCliInterrupted = 130,  // as a shell reports a program ended by Ctrl+C
};

// What the window's message box adds under its first words.
enum class OutcomeDetail { None, NetworkReason, Page };

// What the window does with its two boxes once the outcome is told.
enum class OutcomeBoxes {
  Keep,        // nothing was spent: the user completes them or tries again
  NewCaptcha,  // the code is spent: its box emptied and focused, a new captcha shown
  Empty,       // the code and the ID are done with
};

struct OutcomeMessage {
  // The window's message box: these words, then the detail on the next
  // line; none for an address, which is shown in its own box.
  const char* windowWords;
  OutcomeDetail windowDetail;
  OutcomeBoxes boxes;
  // kavoro-cli: the exit status; the error's key for --json, none where the
  // network error's own name is the key; the reason's words, which the
  // network's reason follows where there is one.
  CliStatus cliStatus;
  const char* cliKey;
  const char* cliWords;
};

const OutcomeMessage& OutcomeMessageFor(ResolutionKind kind);

// The window's message box for an outcome that is not an address, lines
// ending in CR LF.
Text WindowOutcomeText(const ResolutionOutcome& outcome);

// A network failure as the window tells it: the short reason, then the
// client's detail on a line of its own when there is one.
Text ReasonText(const net::Error& error);

// A network failure as kavoro-cli tells it, in UTF-8: the short reason,
// then the client's detail in brackets when there is one.
std::string TerminalReasonText(const net::Error& error);

struct CliOutcome {
  CliStatus status = kCliResolved;
  std::string key;     // empty for an address
  std::string reason;  // UTF-8; empty for an address
};

CliOutcome CliOutcomeOf(const ResolutionOutcome& outcome);

}  // namespace kavoro
