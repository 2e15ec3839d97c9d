/*
 * Performs one blocking exchange on an easy handle that is created and destroyed within the call,
 * so no connection carries over to the next one. The header list and the handle sit in smart
 * pointers whose deleters call libcurl, which frees them on every throw. Only the transfer itself
 * is judged: an HTTP error status still returns its body.
 */
#include "BareExchange.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace {

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* userdata)
{
    static_cast<std::string*>(userdata)->append(data, size * count);
    return size * count;
}

}  // namespace

std::string bareExchange(const BareRequest& request, const std::string& caFile)
{
    std::unique_ptr<curl_slist, ListFree> headers;
    for (const std::string& header : request.headers) {
        curl_slist* extended = curl_slist_append(headers.get(), header.c_str());
        if (!extended)
            throw std::runtime_error("out of memory building headers");
        // The list returned by a successful append takes over the old nodes, so the old pointer is
        // let go without freeing. On null the old list is still owned here, and the throw frees
        // it.
        headers.release();
        headers.reset(extended);
    }
    const std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy)
        throw std::runtime_error("curl_easy_init failed");
    CURL* h = easy.get();
    std::string body;
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&body));
    if (request.formBody) {
        // The explicit size lets the body hold zero bytes. libcurl keeps only the pointer, so the
        // body must outlive the transfer.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.formBody->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.formBody->c_str());
    }
    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("bare exchange failed: ") + curl_easy_strerror(result));
    return body;
}
