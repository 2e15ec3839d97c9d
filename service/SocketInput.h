#pragma once

#include <curl/curl.h>

typedef struct ssl_st SSL;

// True when a kept connection has input waiting (bytes in the socket or in the TLS library's
// buffer), has reached its end, or has failed; false when a read would have to wait. Reads
// nothing. `tls` is the OpenSSL session when libcurl uses OpenSSL, and null otherwise.
bool connectionHasInput(curl_socket_t socket, SSL* tls);
