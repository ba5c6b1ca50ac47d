#pragma once
// What the desktop does for the program beyond its windows: the clipboard
// and the handler of an address. On the window's thread.

#include "runtime/text/text.h"

namespace kavoro {

// The text on the clipboard, and on the primary selection where the window
// system has one (a middle click pastes it there).
void CopyToClipboard(const Text& text);

// Hands the address to the desktop's handler for it (a browser for http);
// false when none took it.
bool OpenAddress(const Text& address);

}  // namespace kavoro
