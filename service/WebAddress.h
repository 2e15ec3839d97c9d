#pragma once

#include <string>

// Throws ServiceError unless `url` is an absolute http or https address that carries no user
// name, password or login options: those would be sent to whatever host the address names.
void requirePlainWebAddress(const std::string& url);
