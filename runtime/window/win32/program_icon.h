#pragma once
// The resource number of the program's icon in its .exe: windows show it in
// their caption and on the taskbar. Read by the resource compiler too, so a
// plain macro.

#define KAVORO_PROGRAM_ICON 1
