#pragma once

#include <curl/curl.h>

// True when the connected socket has bytes waiting to be read, has reached its end, or has
// failed; false when a read would have to wait. Reads nothing.
bool socketHasInput(curl_socket_t socket);
