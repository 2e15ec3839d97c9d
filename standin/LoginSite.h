#pragma once

#include "SampleData.h"
#include "StandInReply.h"

#include <optional>
#include <string>
#include <vector>

// The way a browser logs in to the stand-in, as it would to the service, and is then led to an
// API address: tests compare the Cookie header a real browser sends there with the line a reader
// of its profile finds. Every site below is served by the one stand-in on its one port, told
// apart by the Host header; the tests point these names at 127.0.0.1.
//
//   GET  https://space.tavo.com:PORT/login     the login page: a form its script sends at once
//   POST https://space.tavo.com:PORT/login     sets the login, then on to the API host's hop
//   GET  https://api.tavo.com:PORT/x/passport/sso   sets a cookie of the API host, then on to a
//                                              partner site
//   GET  https://www.shoptavo.com:PORT/sso     another site, whose name merely ends like the
//                                              service's: sets cookies of its own, then on to
//   GET  https://api.tavo.com:PORT/x/relation/tags  the API address, answered as usual
//
// The cookies are those of a real site: domain cookies of tavo.com (the login, one of them
// HttpOnly and Secure), one whose longer path matches the API address and is sent first, one of
// another path, host-only ones of the profile host and of the API host, and the partner's own,
// named as the service's. All are persistent: Firefox keeps session cookies out of its store.
class LoginSite {
public:
    static const std::string apiHost;
    static const std::string profileHost;
    static const std::string partnerHost;

    explicit LoginSite(const SampleData& data);

    // The answer to a request for one of these pages; nothing for any other request to the API
    // host, which the API answers. `port` is the stand-in's own, written into the addresses.
    std::optional<standin::Reply> answer(const std::string& method, const std::string& host, const std::string& path,
                                int port) const;

    static std::string loginUrl(int port);
    static std::string apiBase(int port);  // https://api.tavo.com:PORT
    static std::vector<std::string> hostNames();

private:
    standin::Reply loginPage() const;
    standin::Reply logIn(int port) const;
    standin::Reply apiHop(int port) const;
    standin::Reply partnerHop(int port) const;

    std::string userId_;
    std::string sessionToken_;
    std::string csrfToken_;
    std::string sid_;
};
