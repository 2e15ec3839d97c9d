#include "OpenCounter.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

OpenCounter::OpenCounter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd_ < 0)
        throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
    // Closes are watched too: inotify merges identical events that queue up back to back, so
    // opens alone would count a run of open-close pairs as one.
    if (inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
        const std::string reason = std::strerror(errno);
        close(fd_);
        throw std::runtime_error("inotify cannot watch " + path + ": " + reason);
    }
}

OpenCounter::~OpenCounter()
{
    close(fd_);
}

int OpenCounter::take()
{
    alignas(inotify_event) char buffer[16384];
    int opens = 0;
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0)
            return opens;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN)
                ++opens;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}
