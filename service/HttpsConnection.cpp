/*
 * Creates the easy and multi handles, throwing if libcurl gives none, and replaces both when the
 * connection noted by watch() has unread input at the next keepInStep().
 */
#include "HttpsConnection.h"

#include "ServiceError.h"
#include "SocketInput.h"

std::unique_ptr<CURL, HttpsConnection::EasyCleanup> HttpsConnection::makeEasy()
{
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy)
        throw ServiceError("cannot start the HTTPS client", "无法启动网络连接");
    return easy;
}

std::unique_ptr<CURLM, HttpsConnection::MultiCleanup> HttpsConnection::makeMulti()
{
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (!multi)
        throw ServiceError("cannot start the HTTPS client", "无法启动网络连接");
    return multi;
}

HttpsConnection::HttpsConnection() : easy_(makeEasy()), multi_(makeMulti())
{
}

void HttpsConnection::watch(curl_socket_t socket, SSL* tls)
{
    watchedSocket_ = socket;
    watchedTls_ = tls;
}

void HttpsConnection::keepInStep()
{
    const bool outOfStep =
        watchedSocket_ != CURL_SOCKET_BAD && connectionHasInput(watchedSocket_, watchedTls_);
    // Cleared before the handles are replaced, as closing the connection would leave the TLS
    // pointer dangling.
    watch(CURL_SOCKET_BAD, nullptr);
    if (outOfStep) {
        // The old multi handle goes first, closing its connections while the old easy handle still
        // exists.
        multi_ = makeMulti();
        easy_ = makeEasy();
    }
}
