#include "TrustStore.h"

#include "ServiceError.h"

#include <openssl/x509_vfy.h>

void TrustStore::Free::operator()(X509_STORE* store) const
{
    X509_STORE_free(store);
}

TrustStore::TrustStore(const std::string& extraCaFile) : store_(X509_STORE_new())
{
    if (!store_)
        throw ServiceError("cannot create a certificate store");
    if (X509_STORE_set_default_paths(store_.get()) != 1)
        throw ServiceError("cannot load the system's certificate store");
    if (!extraCaFile.empty() && X509_STORE_load_file(store_.get(), extraCaFile.c_str()) != 1)
        throw ServiceError("cannot load the certificate authority file " + extraCaFile);
}
