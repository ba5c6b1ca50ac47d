#pragma once
// A window that waits for work done elsewhere: it keeps painting, can be
// moved and closed, but takes no input.

#include <string_view>

namespace kavoro {

// On the window's thread: while a loaded window is busy, neither it nor its
// controls take mouse, keyboard or wheel input, nor drops, and the program
// shows the busy cursor. Marking a window that is not loaded does nothing.
void SetWindowBusy(std::string_view window, bool busy);
bool IsWindowBusy(std::string_view window);

}  // namespace kavoro
