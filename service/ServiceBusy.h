#pragma once

#include "ServiceError.h"

// The service, or the gateway in front of it, answered in full that it did not take the request
// on for now (too many requests, or not available): nothing was done, and the same request may be
// sent again later.
class ServiceBusy : public ServiceError {
public:
    using ServiceError::ServiceError;
};
