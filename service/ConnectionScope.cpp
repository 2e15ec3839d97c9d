/*
 * Points the client at this scope's connection, then back at the outer one, so scopes must nest.
 */
#include "ConnectionScope.h"

ConnectionScope::ConnectionScope(ServiceClient& client) : client_(client), outer_(client.kept_)
{
    client_.kept_ = &connection_;
}

ConnectionScope::~ConnectionScope()
{
    client_.kept_ = outer_;
}
