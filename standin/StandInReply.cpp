/*
 * Builds the replies that the service hands on for sending: JSON envelopes, small HTML pages and
 * redirects, each a plain Reply value that callers may still change. The text helpers at the end
 * rework a finished body or content type. None of it keeps state between calls, apart from a
 * constant table of status texts.
 */
#include "StandInReply.h"

#include "RequestText.h"

#include <zlib.h>

#include <map>
#include <stdexcept>

namespace standin {

namespace {

constexpr const char* jsonType = "application/json; charset=utf-8";

std::string statusText(int status)
{
    static const std::map<int, const char*> texts = {
        {302, "Found"}, {400, "Bad Request"}, {403, "Forbidden"}, {404, "Not Found"}, {412, "Precondition Failed"},
        {429, "Too Many Requests"}, {500, "Internal Server Error"}, {502, "Bad Gateway"}, {503, "Service Unavailable"}};
    const auto it = texts.find(status);
    // A status outside the table still gets a title, so 418 reads "418 Error".
    return it == texts.end() ? "Error" : it->second;
}

}  // namespace

Reply jsonReply(const Json& json)
{
    Reply reply;
    reply.contentType = jsonType;
    reply.body = json.dump();
    return reply;
}

Reply envelope(const Json& data)
{
    return jsonReply(Json{{"code", 0}, {"message", "0"}, {"ttl", 1}, {"data", data}});
}

Reply accepted()
{
    return jsonReply(Json{{"code", 0}, {"message", "0"}, {"ttl", 1}});
}

Reply refused(const Refusal& refusal)
{
    return jsonReply(Json{{"code", refusal.code}, {"message", refusal.message}, {"ttl", 1}});
}

Reply htmlPage(int status)
{
    const std::string title = std::to_string(status) + " " + statusText(status);
    Reply reply;
    reply.status = status;
    reply.contentType = htmlType;
    reply.body = "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>";
    return reply;
}

Reply redirect(const std::string& location)
{
    // The page supplies the 302 status and a body; only the location is added.
    Reply reply = htmlPage(found);
    reply.location = location;
    return reply;
}

std::string withCharset(const std::string& contentType, const std::string& charset)
{
    // With "GBK", "text/html; charset=utf-8" becomes "text/html; charset=GBK". Without a ";" find
    // gives npos and the whole text is kept. Any other parameter after the first ";" is dropped
    // too.
    return trimmed(contentType.substr(0, contentType.find(';'))) + "; charset=" + charset;
}

std::string gzipped(const std::string& data)
{
    constexpr int gzipWindowBits = 15 + 16;  // 16 asks zlib for the gzip wrapper
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("cannot start gzip");
    // deflateBound gives the largest size the output can reach, so a single deflate call with
    // Z_FINISH is enough.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // total_out is the length really written; the rest of the buffer is cut off.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("gzip failed");
    return out;
}

}  // namespace standin
