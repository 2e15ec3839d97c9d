#include "TrustStore.h"

#include "CurlOption.h"
#include "ServiceError.h"

#include <fstream>

// Schannel verifies servers against Windows' own certificate store, with the user's and the
// organisation's trust settings; nothing is loaded here. An extra authority file, when set,
// becomes the only authority: Schannel cannot add one to the store for a single process.
namespace {

bool mentions(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

}  // namespace

struct TrustStore::Authorities {
    std::string extraCaFile;
};

TrustStore::TrustStore(const std::string& extraCaFile) : authorities_(std::make_unique<Authorities>())
{
    if (!extraCaFile.empty() && !std::ifstream(extraCaFile))
        throw ServiceError("cannot load the certificate authority file " + extraCaFile);
    authorities_->extraCaFile = extraCaFile;
}

TrustStore::~TrustStore() = default;

void TrustStore::applyTo(CURL* handle) const
{
    const std::string& extra = authorities_->extraCaFile;
    setOption(handle, CURLOPT_CAINFO, extra.empty() ? static_cast<const char*>(nullptr) : extra.c_str());
    // Revocation is checked as Windows' browsers do: a revoked certificate is refused, one whose
    // revocation list cannot be reached is not.
    setOption(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
}

// Schannel gives no verification code; libcurl names the failure in its error text.
TrustStore::Refusal TrustStore::refusal(CURL*, const std::string& errorText)
{
    if (mentions(errorText, "UNTRUSTED_ROOT") || mentions(errorText, "PARTIAL_CHAIN"))
        return Refusal::UnknownAuthority;
    if (mentions(errorText, "NOT_TIME_VALID") || mentions(errorText, "CERT_EXPIRED"))
        return Refusal::Expired;
    return Refusal::Other;
}
