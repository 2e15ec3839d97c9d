/*
 * Writes an nginx configuration into a scratch folder, runs nginx on it as a child process and
 * reads its access log back. The constructor returns only once the port accepts connections, so
 * baseUrl() can be used at once. start() picks a port, writes the file and launches the program,
 * and does it all again with a new port if nginx does not come up. requests() depends on the log
 * format set in configuration().
 */
#include "NginxFront.h"

#include "ChildProcess.h"
#include "ScratchFolder.h"
#include "LoopbackSocket.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

const char* const nginxProgram = "/usr/sbin/nginx";
constexpr int startAttempts = 3;
constexpr std::chrono::milliseconds readyWait{5000};
constexpr std::chrono::milliseconds readyLook{20};

std::string portOf(const std::string& url)
{
    return url.substr(url.rfind(':') + 1);
}

// A port nothing listens on now: the system picks it for a socket closed at once. Another
// program could take it before nginx does; start() then tries again.
int freePort()
{
    return LoopbackSocket::listening().port();
}

// A file that cannot be opened gives an empty string, so requests() finds no entries before there
// is a log.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every path in it as nginx finds the file (ChildProcess.h).
std::string configuration(const std::filesystem::path& folder, int port, const StandInService::Certificates& certificates,
                          const std::string& caFile, const std::string& originUrl, const NginxFront::Options& options)
{
    const std::string dir = childPath(folder);
    std::ostringstream c;
    // With daemon and master process off, the child started here is the server itself, and its end
    // can be seen by running(). The five fields of the log format must keep the order in which
    // requests() reads them; $uri leaves out the query string. Kept connections to the origin need
    // HTTP/1.1 and the emptied Connection header. proxy_ssl_name makes the certificate be checked
    // for localhost; by default it would be the upstream's name, "origin".
    c << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir << "/nginx.pid;\n"
      << "error_log " << dir << "/error.log warn;\n"
      << "events { worker_connections 64; }\n"
      << "http {\n"
      << "  log_format front '$connection $server_protocol $request_method $uri $status';\n"
      << "  access_log " << dir << "/access.log front;\n"
      << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir << "/proxy;\n"
      << "  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir << "/uwsgi;\n"
      << "  scgi_temp_path " << dir << "/scgi;\n"
      << "  keepalive_requests " << options.requestsPerConnection << ";\n"
      << "  upstream origin { server 127.0.0.1:" << portOf(originUrl) << "; keepalive 8; }\n"
      << "  server {\n"
      << "    listen 127.0.0.1:" << port << " ssl http2;\n"
      << "    ssl_certificate " << childPath(certificates.certFile) << ";\n"
      << "    ssl_certificate_key " << childPath(certificates.keyFile) << ";\n"
      << "    location / {\n"
      << "      proxy_pass https://origin;\n"
      << "      proxy_http_version 1.1;\n"
      << "      proxy_set_header Connection \"\";\n"
      << "      proxy_read_timeout " << options.originTimeout.count() << "s;\n"
      << "      proxy_ssl_verify on;\n"
      << "      proxy_ssl_trusted_certificate " << childPath(caFile) << ";\n"
      << "      proxy_ssl_name localhost;\n"
      << "      proxy_ssl_session_reuse on;\n"
      << "    }\n"
      << "  }\n"
      << "}\n";
    return c.str();
}

}  // namespace

bool NginxFront::supported()
{
    return childProcessesRun();
}

NginxFront::NginxFront(const StandInService::Certificates& certificates, const std::string& caFile,
                       const std::string& originUrl)
    : NginxFront(certificates, caFile, originUrl, Options())
{
}

NginxFront::NginxFront(const StandInService::Certificates& certificates, const std::string& caFile,
                       const std::string& originUrl, Options options)
    : folder_(std::make_unique<ScratchFolder>("tavo-front"))
{
    // Checked first, so that a missing program is named at once and not after three failed
    // attempts.
    if (!childProgramPresent(nginxProgram))
        throw std::runtime_error(std::string(nginxProgram) + " is missing: install Debian's nginx-light");
    start(certificates, caFile, originUrl, options);
}

// Defined here because the header only declares the types behind the two pointers. Members go in
// reverse order, so nginx_ is destroyed before the folder it runs in.
NginxFront::~NginxFront() = default;

void NginxFront::start(const StandInService::Certificates& certificates, const std::string& caFile,
                       const std::string& originUrl, const Options& options)
{
    const std::filesystem::path dir = folder_->path();
    for (int attempt = 0; attempt < startAttempts; ++attempt) {
        port_ = freePort();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // nginx reads it.
        std::ofstream(dir / "nginx.conf") << configuration(dir, port_, certificates, caFile, originUrl, options);
        nginx_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{nginxProgram, "-p", childPath(dir), "-e", childPath(dir / "error.log"), "-c",
                                     childPath(dir / "nginx.conf")},
            (dir / "output.log").string());
        const auto deadline = std::chrono::steady_clock::now() + readyWait;
        // Ends early if nginx exits, as it does when its port was taken in the meantime. Three
        // attempts of 5 seconds bound the waiting to about 15 seconds.
        while (nginx_->running() && !LoopbackSocket::accepting(port_) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(readyLook);
        // An accepting port alone proves little, since another program may hold it; nginx must be
        // running too.
        if (nginx_->running() && LoopbackSocket::accepting(port_))
            return;
        nginx_.reset();
    }
    throw std::runtime_error("nginx did not start: " + readFile(dir / "error.log") + readFile(dir / "output.log"));
}

std::string NginxFront::baseUrl() const
{
    return loopbackUrl(port_);
}

std::vector<NginxFront::Request> NginxFront::requests() const
{
    std::vector<Request> requests;
    std::istringstream log(readFile(folder_->path() / "access.log"));
    Request request;
    // A last line that still lacks its status ends the loop and is not counted.
    while (log >> request.connection >> request.protocol >> request.method >> request.path >> request.status)
        requests.push_back(request);
    return requests;
}
