#include "HttpsConnection.h"

#include "ServiceError.h"

HttpsConnection::HttpsConnection() : easy_(curl_easy_init())
{
    if (!easy_)
        throw ServiceError("cannot start the HTTPS client", "无法启动网络连接");
}
