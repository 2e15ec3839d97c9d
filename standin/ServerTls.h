#pragma once

#include "StandInService.h"

#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

// The TLS side of a raw test listener: a server context holding the certificate chain and its
// key. Throws std::runtime_error, naming `who`, when they cannot be loaded.
class ServerTls {
public:
    ServerTls(const StandInService::Certificates& certificates, const char* who);
    ~ServerTls();
    ServerTls(const ServerTls&) = delete;
    ServerTls& operator=(const ServerTls&) = delete;

    SSL_CTX* context() const { return context_.get(); }

private:
    struct ContextFree {
        void operator()(SSL_CTX* context) const;
    };
    std::unique_ptr<SSL_CTX, ContextFree> context_;
};
