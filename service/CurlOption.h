#pragma once

#include "ServiceError.h"

#include <curl/curl.h>

#include <string>

// Sets one option of an easy handle; libcurl refusing it (an option this build lacks, no memory)
// is a ServiceError.
template <typename T>
void setOption(CURL* handle, CURLoption option, T value)
{
    if (curl_easy_setopt(handle, option, value) != CURLE_OK)
        throw ServiceError("cannot set up the HTTPS client (option " + std::to_string(option) + ")");
}
