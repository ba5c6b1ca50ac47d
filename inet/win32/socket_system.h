#pragma once
// getaddrinfo and the address structures, as Winsock declares them.
#include <winsock2.h>
#include <ws2tcpip.h>
