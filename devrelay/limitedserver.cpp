/*
 * Serves one accepted connection per call of process_and_close_socket: wait for a request, put a
 * deadline on its headers, let the library parse and answer it through a buffering stream, then go
 * round again until a limit, an error or a close request ends the loop. Handlers run inside that
 * call on the same thread, so the static startBody() and closeAfterReply() find the stream through
 * a thread-local record. Deadlines are absolute times, so bytes that trickle in do not extend
 * them.
 */
#include "limitedserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace devrelay {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequestsPerConnection = 100;
constexpr auto kWriteLimit = std::chrono::seconds(5);
constexpr int kStopCheckMs = 100;   // how soon an idle connection notices the server stopping

// Waits until `fd` can be read (or written) or `deadline` passes.
bool waitUntil(int fd, short events, Clock::time_point deadline)
{
    // The time left is worked out afresh each round, so a signal that interrupts poll does not
    // restart the wait. Less than a millisecond left truncates to 0 and counts as expired.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(std::min<long long>(left.count(), 1000 * 60)));
        // A hang-up or socket error also ends the wait with true; the recv or send that follows
        // then reports it.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

void addressOf(int fd, bool peer, std::string &ip, int &port)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length)
                        : ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    // On failure, or for an address that is not IPv4, ip and port keep the values the caller gave
    // them.
    if (rc != 0 || address.sin_family != AF_INET)
        return;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
        ip = text;
    port = ntohs(address.sin_port);
}

// One connection's bytes, read ahead into a buffer (the library reads request lines a
// byte at a time), each read bounded by the current request phase's deadline.
class ConnectionStream final : public httplib::Stream
{
public:
    explicit ConnectionStream(int fd) : fd_(fd) {}

    void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    bool buffered() const { return begin_ < end_; }
    bool closeRequested = false;

    bool is_readable() const override { return buffered() || waitUntil(fd_, POLLIN, deadline_); }
    bool is_writable() const override { return waitUntil(fd_, POLLOUT, Clock::now() + kWriteLimit); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (!buffered()) {
            // A large read skips the buffer. This is done only while the buffer is empty,
            // otherwise newer bytes would overtake those already held.
            if (size >= sizeof buffer_)
                return receive(ptr, size);
            const ssize_t n = receive(buffer_, sizeof buffer_);
            if (n <= 0)
                return n;
            begin_ = 0;
            end_ = size_t(n);
        }
        // Like recv, this may return less than was asked: with 300 bytes buffered, a read of 1000
        // returns 300.
        const size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        for (;;) {
            // MSG_NOSIGNAL turns a write to a departed peer into an error return; without it
            // SIGPIPE would by default end the whole process.
            const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { addressOf(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { addressOf(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    ssize_t receive(char *ptr, size_t size)
    {
        if (!waitUntil(fd_, POLLIN, deadline_))
            return -1;
        for (;;) {
            const ssize_t n = ::recv(fd_, ptr, size, 0);
            if (n >= 0 || errno != EINTR)
                return n < 0 ? -1 : n;
        }
    }

    int fd_;
    // Already expired at construction, so a read that needs the socket fails until setDeadline()
    // has been called.
    Clock::time_point deadline_ = Clock::now();
    char buffer_[16 * 1024];
    size_t begin_ = 0;
    size_t end_ = 0;
};

struct Current {
    ConnectionStream *stream = nullptr;
    int bodyMs = 0;
};
// One record per thread is enough because a worker stays with one connection until
// process_and_close_socket returns.
thread_local Current current;

// Lets a client that is still sending a refused body read the answer before the
// connection goes: stop writing, then drop what it sends for a moment.
void lingeringClose(int fd)
{
    ::shutdown(fd, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    char sink[16 * 1024];
    size_t dropped = 0;
    // Closing a socket with unread input can reset the connection and lose the answer on its way.
    // The limits on total time and volume keep a client that never stops sending from holding the
    // worker.
    while (dropped < 4 * 1024 * 1024 && waitUntil(fd, POLLIN, until)) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n <= 0)
            break;
        dropped += size_t(n);
    }
}

} // namespace

LimitedServer::LimitedServer(const Limits &limits) : limits_(limits) {}

void LimitedServer::startBody()
{
    // Outside a connection's loop the pointer is null and the call does nothing.
    if (current.stream)
        current.stream->setDeadline(Clock::now() + std::chrono::milliseconds(current.bodyMs));
}

void LimitedServer::closeAfterReply()
{
    if (current.stream)
        current.stream->closeRequested = true;
}

bool LimitedServer::waitForRequest(socket_t sock, int ms) const
{
    // In short steps, so that stop() is not held up by idle connections.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (svr_sock_ != INVALID_SOCKET) {
        // The last step is cut to what remains: 250 ms is waited in steps of about 100, 100 and 50
        // ms.
        const auto step = std::min(until, Clock::now() + std::chrono::milliseconds(kStopCheckMs));
        if (waitUntil(sock, POLLIN, step))
            return true;
        if (Clock::now() >= until)
            return false;
    }
    return false;
}

bool LimitedServer::process_and_close_socket(socket_t sock)
{
    ConnectionStream stream(sock);
    current = {&stream, limits_.bodyMs};
    bool ok = true;
    for (int served = 0; served < kRequestsPerConnection; ++served) {
        // Part of the next request may have been read ahead along with the previous one. Polling
        // the socket would not show those bytes, so the buffer is checked first.
        if (!stream.buffered() && !waitForRequest(sock, served == 0 ? limits_.headersMs : limits_.idleMs))
            break;
        stream.setDeadline(Clock::now() + std::chrono::milliseconds(limits_.headersMs));
        bool closed = false;
        // The second argument becomes true on the 100th request, which tells the library that the
        // connection closes after it.
        ok = process_request(stream, served + 1 == kRequestsPerConnection, closed, nullptr);
        if (!ok || closed || stream.closeRequested)
            break;
    }
    if (stream.closeRequested)
        lingeringClose(sock);
    // The record points at the local stream, so it is cleared before that stream goes out of
    // scope.
    current = {};
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace devrelay
