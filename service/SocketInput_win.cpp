#include "SocketInput.h"

#include <winsock2.h>

// Schannel's buffer of decrypted bytes is libcurl's own and out of reach: the socket alone tells.
bool connectionHasInput(curl_socket_t socket, SSL*)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval now{0, 0};
    return ::select(0, &readable, nullptr, nullptr, &now) != 0;  // readable, at its end, or failed
}
