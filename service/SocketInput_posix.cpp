#include "SocketInput.h"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>

bool connectionHasInput(curl_socket_t socket, SSL* tls)
{
    if (tls && (SSL_pending(tls) > 0 || SSL_has_pending(tls)))
        return true;
    char byte = 0;
    const ssize_t peeked = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked >= 0)
        return true;  // a byte, or the end
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}
