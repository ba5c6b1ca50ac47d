/*
 * Chooses the request's agent from the caller's extra header block.
 */
#include "http/request_agent.h"

#include "http/routine_request.h"
#include "http/text_after_colon.h"
#include "http/text_between.h"

namespace kavoro {

Text RequestAgent(const Text& extraHeaders) {
  if (FindText(extraHeaders, "User-Agent:", 0, true) == -1) return DefaultUserAgent;
  Text agent = TrimBothEnds(TextBetween(extraHeaders, "User-Agent:", "\r\n"));
  // A lowercase field name or a last line without CR LF yields an empty value above, hence the
  // colon fallback.
  return TextLength(agent) != 0 ? agent : TextAfterColon(extraHeaders);
}

}  // namespace kavoro
