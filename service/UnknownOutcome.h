#pragma once

#include "ServiceError.h"

// A request with an effect may have reached the service, but its whole, well-formed reply never
// came back: whether the service acted on it cannot be told.
class UnknownOutcome : public ServiceError {
public:
    using ServiceError::ServiceError;
};
