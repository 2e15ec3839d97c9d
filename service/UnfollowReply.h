#pragma once

#include "HttpsTransport.h"

// What the whole reply to an unfollow says. Returns when the service answered 2xx with a JSON
// reply whose "code" is 0. Otherwise throws:
// - Refusal: the service itself said no (a 4xx status other than 429, or a code that is not 0);
// - ServiceBusy: 429 or 503, the request was not taken on (with Retry-After in words, if sent);
// - UnknownOutcome: anything that does not say what became of the request: a gateway's status
//   (502, 504, 520 to 527), another 5xx, a redirect, no status line, a body that is no JSON, a
//   2xx whose body went past its cap (never parsed).
// A body past its cap changes nothing for any other status, which alone decides those outcomes.
void requireUnfollowAccepted(const HttpReply& reply);

// "Retry-After" in the user's words ("请在 2 分钟后再试"): delay-seconds or an HTTP date, as
// measured from `now`; empty when the value is neither.
std::string retryAfterWords(const std::string& retryAfter, std::time_t now);
