#pragma once
// The runtime errors that the window services raise themselves, with code 0.

#include <cstddef>

namespace kavoro {

[[noreturn]] void RaiseAllocationFailure(std::size_t size);
[[noreturn]] void RaiseWindowLoadFailure();
[[noreturn]] void RaiseWindowNotLoaded();

}  // namespace kavoro
