#pragma once

#include <string>
#include <string_view>

namespace kavoro::net {

// The object name as it goes into the request line: a space, a control byte,
// "#" or a byte of 0x80 and above becomes "%XX"; every other byte, "%"
// included, stays as given. "#" is encoded because the names the program
// builds carry no fragment: a "#" in them is data (a pasted ID), and sent
// raw it would end the path. A name that does not begin with "/" gets one.
std::string RequestTarget(std::string_view objectName);

// The same encoding for a whole URL the program built, as a Referer carries
// it: a header value that can hold no CR, LF or other control byte.
std::string EncodeRequestUrl(std::string_view url);

// The encoding of an address that a server wrote into Location: as above,
// except that "#" stays, since there it starts the fragment.
std::string EncodeUnsafeBytes(std::string_view text);

}  // namespace kavoro::net
