#include "SampleData.h"

#include <array>

namespace {

// Stand-in secrets, obviously fake; they only have to match between the cookie and the checks.
constexpr const char* sampleUserId = "42";
constexpr const char* sampleUserName = "演示用户Tavo";
constexpr const char* sampleSessionToken = "fake0session0token0for0tests";
constexpr const char* sampleCsrfToken = "fake0csrf0token0000000000000042";
constexpr const char* sampleSid = "fake0sid";

constexpr std::size_t accountCount = 120;
constexpr std::int64_t firstAccountId = 10001;
constexpr std::int64_t accountIdStep = 37;
constexpr std::int64_t beyondDoublePrecision = 9007199254740993;  // 2^53 + 1: no double holds it
constexpr std::int64_t negativeAccountId = -5;

// Account ids past what a double holds exactly, placed at a few positions of the account list.
std::int64_t accountId(std::size_t index)
{
    switch (index) {
    case 7: return beyondDoublePrecision;
    case 51: return beyondDoublePrecision + 2;
    case 99: return 4611686018427387905;      // 2^62 + 1
    case 119: return 9223372036854775807;     // the largest 64-bit id
    default: return firstAccountId + static_cast<std::int64_t>(index) * accountIdStep;
    }
}

// Names mix Chinese and Latin text, one with a character outside the BMP and one with quotes,
// which the JSON writer must escape. A few on the first and second pages hold the markers that
// replies are cut at, which a cut must take for text inside a name.
std::string accountName(std::size_t index)
{
    static const std::array<const char*, 8> chinese = {"小猫", "老番茄", "阿星", "云游", "月下", "山河", "风起", "鱼丸"};
    static const std::array<const char*, 5> latin = {"Alice", "Bob", "Carol", "Dave", "Eve"};
    const std::string number = std::to_string(index + 1);
    if (index == 3)
        return "游戏🎮达人";
    if (index == 4)
        return "The \"Quoted\" One";
    if (index == 1)
        return "[UP] 老番茄";
    if (index == 5)
        return "山河:[频道]}6";
    if (index == 52)
        return "[官方]频道53";
    if (index == 58)
        return "云游]}频道59\\";
    if (index % 3 == 0)
        return std::string(latin[index / 3 % latin.size()]) + " Studio " + number;
    return std::string(chinese[index % chinese.size()]) + "频道" + number;
}

std::string accountSign(std::size_t index)
{
    return index % 2 == 0 ? "每周更新，欢迎关注" : "Weekly videos, thanks for watching";
}

std::vector<std::int64_t> accountIds(const std::vector<SampleAccount>& accounts, std::size_t first, std::size_t count)
{
    std::vector<std::int64_t> ids;
    for (std::size_t i = first; i < first + count && i < accounts.size(); ++i)
        ids.push_back(accounts[i].mid);
    return ids;
}

}  // namespace

SampleData SampleData::standard()
{
    SampleData data;
    data.userId = sampleUserId;
    data.userName = sampleUserName;
    data.sessionToken = sampleSessionToken;
    data.csrfToken = sampleCsrfToken;
    data.sid = sampleSid;
    for (std::size_t i = 0; i < accountCount; ++i)
        data.accounts.push_back({accountId(i), accountName(i), accountSign(i)});

    // The service's ids are integers; a negative one is shown and sent as its decimal text.
    data.accounts.push_back({negativeAccountId, "负数编号[-5]", accountSign(0)});
    const auto& all = data.accounts;
    data.groups = {
        {0, "默认分组", accountIds(all, 0, 12)},
        {-10, "特别关注", accountIds(all, 3, 3)},
        {101, "游戏区", accountIds(all, 0, accountCount)},  // pages of 50, 50 and 20
        {102, "学习区", accountIds(all, 10, 100)},          // its last page holds exactly 50
        {103, "空分组", {}},
        {beyondDoublePrecision, "Music & Art", accountIds(all, 115, 5)},
        {104, "[UP] fans", {negativeAccountId, all[1].mid}},
        {105, "[官方]:[认证]}", accountIds(all, 50, 3)},
    };
    return data;
}

std::string SampleData::cookie() const
{
    return "DedeUserID=" + userId + "; tavo_session=" + sessionToken
           + "; tavo_jct=" + csrfToken + "; sid=" + sid;
}
