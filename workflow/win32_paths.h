#pragma once
// UTF-8 paths as the wide Win32 calls take them, and their answers back.

#include <string>
#include <string_view>

namespace kavoro {

// UTF-16 of a UTF-8 path; one of MAX_PATH or more made absolute and given
// the \\?\ prefix (\\?\UNC\ for a share), which lifts the limit.
std::wstring WidePath(std::string_view utf8);

// The system's words for a GetLastError() code, in UTF-8.
std::string SystemMessage(unsigned long error);

}  // namespace kavoro
