#pragma once
// How the request routine puts a request to the client; the service session
// sends its requests the same way, so that both put the same bytes on the
// wire.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "inet/http_client.h"
#include "runtime/text/text.h"

namespace kavoro {

// The agent when the caller's headers name none.
inline constexpr char DefaultUserAgent[] =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; M8Q4K; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";

// The lines of a header block separated by CR LF, as the client takes them:
// the name before the first colon, the value after it without the blanks
// around it. Empty lines and lines without a name are left out.
std::vector<kavoro::net::Header> HeaderLines(std::string_view block);

// The client's request for url as the request routine sends it: the host,
// port and path that the routine's URL decomposition reads, as parts the
// client takes without reading the URL again; the agent, the block's lines,
// and a body whenever method is not 0. Why not, when the URL has no usable
// host or port.
std::expected<kavoro::net::Request, std::string> RoutineRequest(const Text& url, int method, const Bytes& body,
                                                                const Text& headerBlock, const Text& agent,
                                                                bool followRedirects);

// The answer's header block as the routine reads it, through a buffer of
// 5000 blanks: a block that does not fit it, or never came, leaves the
// blanks.
Text RoutineRawHeaders(const kavoro::net::Answer& answer);

}  // namespace kavoro
