/*
 * Peeks without blocking, so a waiting byte stays queued for the next read.
 */
#include "SocketInput.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>

bool socketHasInput(curl_socket_t socket)
{
    char byte = 0;
    const ssize_t peeked = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked >= 0)
        return true;  // a byte, or the end
    // An interrupted call counts as no input.
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}
