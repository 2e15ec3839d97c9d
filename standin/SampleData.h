#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the stand-in service knows of a logged-in user: the session, the follow groups and the
// accounts followed in them.
struct SampleAccount {
    std::int64_t mid = 0;
    std::string uname;
    std::string sign;
};

struct SampleGroup {
    std::int64_t tagid = 0;
    std::string name;
    std::vector<std::int64_t> members;  // account ids, in the order pages list them
};

struct SampleData {
    std::string userId;        // the DedeUserID of the session
    std::string userName;
    std::string sessionToken;  // the tavo_session value the service checks
    std::string csrfToken;     // the tavo_jct value an unfollow must repeat in its form
    std::string sid;           // one more member of the session's cookie, which nothing checks
    std::vector<SampleGroup> groups;  // in the order the group list gives them
    std::vector<SampleAccount> accounts;

    // A few groups and about 120 accounts, Chinese names included, ids beyond 2^53 and a negative
    // one, a group of more than 100 accounts, one of exactly 100 and an empty one; some group and
    // account names hold "[", "]", ":[" or "]}".
    static SampleData standard();

    // The cookie text a logged-in browser session for this user would hold.
    std::string cookie() const;
};
