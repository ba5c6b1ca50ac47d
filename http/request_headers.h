#pragma once
// The request routine's own header work: the default lines it adds to the
// caller's block, and what it reads back from the answer's block.

#include "runtime/text/text.h"

namespace kavoro {

// Appends the Referer (url, encoded as the request target is, so that no
// byte of it can end the line), Accept, Accept-Language and Content-Type
// lines that headers lacks, then a Cookie line with cookies when they are
// not empty. Each test looks at the block as the appends before it left it;
// a CR LF that the caller's block already ends with stays. The lines added
// hold no CR, LF or NUL when cookies holds none, as the cookie merge sees to.
void CompleteHeaders(Text& headers, const Text& url, const Text& cookies);

// newCookies becomes the name=value items of the block's Set-Cookie lines,
// joined by "; "; location the value of its last line containing
// "Location:", and keeps what it held when there is none.
void ScanHeaders(const Text& rawHeaders, Text& newCookies, Text& location);

}  // namespace kavoro
