#pragma once
// getaddrinfo and the address structures, as POSIX declares them.
#include <netdb.h>
#include <netinet/in.h>
