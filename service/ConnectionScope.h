#pragma once

#include "HttpsConnection.h"
#include "ServiceClient.h"

// One user action's connection: while it lives, the client's exchanges reuse one connection per
// host as long as the service keeps it open; when it goes, that connection closes, so the next
// action starts afresh. The client may be used from another thread meanwhile, one exchange at
// a time, as long as the scope outlives that use.
class ConnectionScope {
public:
    explicit ConnectionScope(ServiceClient& client);
    ~ConnectionScope();
    ConnectionScope(const ConnectionScope&) = delete;
    ConnectionScope& operator=(const ConnectionScope&) = delete;

private:
    ServiceClient& client_;
    HttpsConnection* outer_;
    HttpsConnection connection_;
};
