#pragma once

#include "HttpsConnection.h"
#include "HttpsTransport.h"
#include "ServiceSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The five exchanges with the Tavo service. Each blocks until the whole reply is in and throws
// ServiceError on any transport failure, and on a reply past its exchange's cap (BodyCaps), which
// is never read whole. Replies go back uncut; the status code is not examined, except by
// postModify, which must not report a refused or unanswered unfollow as done (nor, past its cap,
// a refused one as unanswered: see UnfollowReply.h).
// Each exchange has a connection of its own, unless a ConnectionScope keeps one for an action.
class ServiceClient {
public:
    explicit ServiceClient(ServiceSettings settings);

    // Text replies are decoded from their declared charset into UTF-8.
    std::string fetchTags(const std::string& cookie, const std::string& userid) const;
    std::string fetchMyInfo(const std::string& cookie, const std::string& userid) const;
    std::string fetchTagPage(const std::string& cookie, const std::string& userid, std::int64_t tagid,
                             int page) const;
    // The avatar's bytes. `url` must be an absolute http or https address; it is sent as given,
    // with none of the cookie, user-agent or referer headers.
    std::string fetchImage(const std::string& url) const;
    // Throws unless the service answers 2xx with a JSON reply whose "code" is 0: a Refusal for a
    // whole reply in which the service says no, a ServiceBusy when it did not take the request on,
    // an UnknownOutcome when the request may have reached the service but no reply came back that
    // tells what became of it (`abandonment` given up on included). See UnfollowReply.h.
    void postModify(const std::string& cookie, const std::string& mid, const std::string& csrf,
                    const Abandonment* abandonment = nullptr) const;

    const ServiceSettings& settings() const { return settings_; }
    // The group list's address without its query: the address a browser's login cookies are read for.
    std::string tagsAddress() const;

    static const char* const userAgent;
    // Accounts per page of fetchTagPage; a page with fewer is the group's last.
    static constexpr int pageSize = 50;

private:
    friend class ConnectionScope;

    HttpReply perform(const HttpRequest& request) const;
    std::string fetchText(const std::string& pathAndQuery, const std::string& cookie, const std::string& referer,
                          std::size_t cap) const;
    std::string followReferer(const std::string& userid) const;

    ServiceSettings settings_;
    HttpsTransport transport_;
    HttpsConnection* kept_ = nullptr;
};
