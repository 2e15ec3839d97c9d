// Faults of the system beneath the program, for the tests that start it: loaded into the program
// with LD_PRELOAD, each fault set by the program's environment and off unless set. The calls they
// stand in for are the real ones the program makes, through libcurl and the C++ library.
//
//   TAVO_FAULT_RESOLVED_NAME=NAME, TAVO_FAULT_SILENT_RESOLVER=FILE
//       NAME resolves to 127.0.0.1, as a resolver would answer, until FILE exists; from then on a
//       resolve of NAME never returns, as with a name server that has gone silent, and FILE.asked
//       is made when one begins.
//   TAVO_FAULT_NO_THREADS=FILE
//       While FILE exists, no thread can start, as at a resource limit (EAGAIN).
//   TAVO_FAULT_RESOLVER_WAITED=1
//       libcurl is never told that it may leave its resolver's thread behind, so an exchange given
//       up during a resolve waits for the resolver: a call that nothing cuts short.
#define CURL_DISABLE_TYPECHECK  // the function below is defined, not called
#include <curl/curl.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool fileExists(const char* setting)
{
    const char* path = std::getenv(setting);
    return path && ::access(path, F_OK) == 0;
}

[[noreturn]] void neverAnswer()
{
    const std::string asked = std::string(std::getenv("TAVO_FAULT_SILENT_RESOLVER")) + ".asked";
    ::close(::open(asked.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    for (;;)
        ::pause();
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    using Resolve = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto resolve = next<Resolve>("getaddrinfo");
    const char* name = std::getenv("TAVO_FAULT_RESOLVED_NAME");
    if (!node || !name || std::strcmp(node, name) != 0)
        return resolve(node, service, hints, result);
    if (fileExists("TAVO_FAULT_SILENT_RESOLVER"))
        neverAnswer();
    return resolve("127.0.0.1", service, hints, result);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = next<Create>("pthread_create");
    if (fileExists("TAVO_FAULT_NO_THREADS"))
        return EAGAIN;
    return create(thread, attributes, start, argument);
}

// Every option's value is one argument of a register's width (a long, a pointer or a curl_off_t),
// which is how it is passed on here.
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    using SetOption = CURLcode (*)(CURL*, CURLoption, ...);
    static const auto setOption = next<SetOption>("curl_easy_setopt");
    std::va_list values;
    va_start(values, option);
    void* const value = va_arg(values, void*);
    va_end(values);
    if (option == CURLOPT_QUICK_EXIT && std::getenv("TAVO_FAULT_RESOLVER_WAITED"))
        return CURLE_OK;
    return setOption(handle, option, value);
}
