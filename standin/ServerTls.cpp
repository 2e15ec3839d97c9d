/*
 * Loads a certificate chain and its private key into an OpenSSL server context, which the object
 * owns and its deleter frees.
 */
#include "ServerTls.h"

#include <openssl/ssl.h>

#include <stdexcept>
#include <string>

void ServerTls::ContextFree::operator()(SSL_CTX* context) const
{
    SSL_CTX_free(context);
}

ServerTls::ServerTls(const StandInService::Certificates& certificates, const char* who)
    : context_(SSL_CTX_new(TLS_server_method()))
{
    // The null test comes first, so the loading calls get a real context.
    if (!context_ || SSL_CTX_use_certificate_chain_file(context_.get(), certificates.certFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(context_.get(), certificates.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error(std::string(who) + " cannot load " + certificates.certFile);
}

ServerTls::~ServerTls() = default;
