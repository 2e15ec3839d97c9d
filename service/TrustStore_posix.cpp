#include "TrustStore.h"

#include "CurlOption.h"
#include "ServiceError.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace {

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};

CURLcode useStore(CURL*, void* sslContext, void* store)
{
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

bool unknownAuthority(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return true;
    default:
        return false;
    }
}

}  // namespace

struct TrustStore::Authorities {
    std::unique_ptr<X509_STORE, StoreFree> store{X509_STORE_new()};
};

TrustStore::TrustStore(const std::string& extraCaFile) : authorities_(std::make_unique<Authorities>())
{
    X509_STORE* store = authorities_->store.get();
    if (!store)
        throw ServiceError("cannot create a certificate store");
    if (X509_STORE_set_default_paths(store) != 1)
        throw ServiceError("cannot load the system's certificate store");
    if (!extraCaFile.empty() && X509_STORE_load_file(store, extraCaFile.c_str()) != 1)
        throw ServiceError("cannot load the certificate authority file " + extraCaFile);
}

TrustStore::~TrustStore() = default;

void TrustStore::applyTo(CURL* handle) const
{
    // The shared store replaces libcurl's own reading of the bundle on every handshake.
    setOption(handle, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    setOption(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    setOption(handle, CURLOPT_SSL_CTX_FUNCTION, &useStore);
    setOption(handle, CURLOPT_SSL_CTX_DATA, static_cast<void*>(authorities_->store.get()));
}

TrustStore::Refusal TrustStore::refusal(CURL* handle, const std::string&)
{
    long verifyResult = X509_V_OK;
    curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    if (unknownAuthority(verifyResult))
        return Refusal::UnknownAuthority;
    if (verifyResult == X509_V_ERR_CERT_HAS_EXPIRED)
        return Refusal::Expired;
    return Refusal::Other;
}
