#pragma once

#include <openssl/ossl_typ.h>

#include <memory>
#include <string>

// The authorities that server certificates are verified against: the system's store plus an
// optional extra file. Loaded once, then shared by every exchange, because re-reading a
// system-sized bundle costs far more than the handshake itself.
class TrustStore {
public:
    explicit TrustStore(const std::string& extraCaFile);

    X509_STORE* get() const { return store_.get(); }

private:
    struct Free {
        void operator()(X509_STORE* store) const;
    };
    std::unique_ptr<X509_STORE, Free> store_;
};
