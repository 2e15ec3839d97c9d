#pragma once

#include "ServiceError.h"

// The service answered in full, and its answer is no success.
class Refusal : public ServiceError {
public:
    using ServiceError::ServiceError;
};
