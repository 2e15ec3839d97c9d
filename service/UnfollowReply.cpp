#include "UnfollowReply.h"

#include "Record.h"
#include "Refusal.h"
#include "ServiceBusy.h"
#include "TextDecoding.h"
#include "UnknownOutcome.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>

namespace {

const char* const unreadableReply = "服务的回复无法识别";
// A Retry-After of more digits, over thirty years, is no wait worth telling.
constexpr std::size_t maxDelayDigits = 9;

std::string statusText(long status)
{
    return "（" + std::to_string(status) + "）";
}

// The JSON object of a reply, also when it comes wrapped as a JSONP call NAME({...}).
Record replyObject(const std::string& body)
{
    const auto open = body.find('(');
    const auto brace = body.find('{');
    std::string json = body;
    if (open != std::string::npos && (brace == std::string::npos || open < brace)) {
        const auto close = body.rfind(')');
        if (close == std::string::npos || close < open)
            throw UnknownOutcome("the unfollow reply is no JSON", unreadableReply);
        json = body.substr(open + 1, close - open - 1);
    }
    try {
        return Record::parse(json);
    } catch (const Record::exception&) {
        throw UnknownOutcome("the unfollow reply is no JSON", unreadableReply);
    }
}

// The service's own words for a refusal: the reply's "message" text, if it carries one.
std::string refusalReason(const Record& object)
{
    const auto message = object.is_object() ? object.find("message") : object.end();
    if (message != object.end() && message->is_string() && !message->get<std::string>().empty())
        return message->get<std::string>();
    return "服务拒绝了取消关注";
}

// Statuses a gateway or CDN sends when the service behind it did not answer properly: the request
// may well have been carried out there.
bool isGatewayStatus(long status)
{
    return status == 502 || status == 504 || (status >= 520 && status <= 527);
}

bool isTimeOutStatus(long status)
{
    return status == 504 || status == 522 || status == 524;
}

void requireSuccessStatus(const HttpReply& reply)
{
    const long status = reply.status;
    const std::string what = "the unfollow was answered with status " + std::to_string(status);
    if (status == 429 || status == 503) {
        std::string reason = status == 429 ? "请求过于频繁，服务暂不受理" : "服务暂时无法处理请求";
        reason += statusText(status);
        if (const std::string later = retryAfterWords(reply.retryAfter, std::time(nullptr)); !later.empty())
            reason += "，" + later;
        throw ServiceBusy(what, reason);
    }
    if (status >= 400 && status <= 499)
        throw Refusal(what, "服务回复了错误状态 " + std::to_string(status));
    if (isGatewayStatus(status))
        throw UnknownOutcome(what, (isTimeOutStatus(status) ? "网关没有收到服务的回复" : "网关没有收到服务的有效回复")
                                       + statusText(status));
    if (status >= 500 && status <= 599)
        throw UnknownOutcome(what, "服务处理请求时出错" + statusText(status));
    if (status >= 300 && status <= 399)
        throw UnknownOutcome(what, "服务把请求转到了别处，没有说明结果" + statusText(status));
    if (status < 200 || status > 299)
        throw UnknownOutcome("the unfollow's reply had no valid status line", "服务的回复无法识别（没有有效的状态行）");
}

bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A wait in whole seconds, minutes, hours or days, rounded up: never sooner than the service asked.
std::string waitWords(std::int64_t seconds)
{
    constexpr std::int64_t minute = 60, hour = 60 * minute, day = 24 * hour;
    const auto roundedUp = [seconds](std::int64_t unit) { return std::to_string((seconds + unit - 1) / unit); };
    if (seconds < minute)
        return std::to_string(seconds) + " 秒";
    if (seconds < hour)
        return roundedUp(minute) + " 分钟";
    if (seconds < day)
        return roundedUp(hour) + " 小时";
    return roundedUp(day) + " 天";
}

}  // namespace

std::string retryAfterWords(const std::string& retryAfter, std::time_t now)
{
    const std::string value = trimmed(retryAfter);
    std::int64_t seconds = 0;
    if (allDigits(value)) {
        if (value.size() > maxDelayDigits)
            return {};
        seconds = std::stoll(value);
    } else {
        const std::time_t at = curl_getdate(value.c_str(), nullptr);
        if (value.empty() || at == -1)
            return {};
        seconds = std::max<std::int64_t>(0, static_cast<std::int64_t>(at) - static_cast<std::int64_t>(now));
    }
    return seconds == 0 ? "现在即可再试" : "请在 " + waitWords(seconds) + "后再试";
}

void requireUnfollowAccepted(const HttpReply& reply)
{
    requireSuccessStatus(reply);
    // A success's body past the cap is never parsed: whatever it holds, the service may have acted.
    if (reply.overCap)
        throw UnknownOutcome("the unfollow's reply is larger than its cap", "服务的回复过大");
    const Record object = replyObject(decodeToUtf8(reply.body, charsetOf(reply.contentType)));
    const auto code = object.is_object() ? object.find("code") : object.end();
    if (code == object.end() || !code->is_number_integer() || code->get<std::int64_t>() != 0)
        throw Refusal("the service refused the unfollow: " + reply.body.substr(0, 200), refusalReason(object));
}
