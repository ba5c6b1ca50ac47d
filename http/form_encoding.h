#pragma once

#include "runtime/text/text.h"

namespace kavoro {

// A value as one field of an application/x-www-form-urlencoded body: ASCII
// letters, digits and "*-._" stay, a blank becomes "+", every other byte
// (GBK bytes too) "%XX". A value can then add no field of its own.
Text FormEncoded(const Text& value);

}  // namespace kavoro
