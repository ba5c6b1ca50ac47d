#pragma once
// <windows.h> for the backend's files: the wide calls and their wide
// resource names (IDI_, IDC_), and no CreateWindow macro, which would
// rename WindowBackend::CreateWindow wherever both are seen. Included before
// any other system header.

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>

#undef CreateWindow
