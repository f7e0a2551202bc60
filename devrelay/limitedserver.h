#pragma once

#include <httplib.h>

namespace devrelay {

// cpp-httplib's server with its own connection loop. The library limits each read, so a
// client that sends one byte at a time holds a worker for as long as it likes; here the
// whole header block and the whole body each have a deadline, an idle kept-alive
// connection is dropped soon, and a request refused before its body was read ends its
// connection (the unread body must not be taken for the next request).
class LimitedServer : public httplib::Server
{
public:
    struct Limits {
        int headersMs = 2000;    // from the first byte of a request to its blank line
        int bodyMs = 10000;      // for the whole body (16 MB over loopback takes far less)
        int idleMs = 2000;       // between requests on a kept-alive connection
    };

    explicit LimitedServer(const Limits &limits);

    // For handlers, on the worker thread that serves the request:
    // the headers are in and the body is about to be read: its deadline starts now;
    static void startBody();
    // the body stays unread: the connection ends after this answer.
    static void closeAfterReply();

private:
    bool process_and_close_socket(socket_t sock) override;
    bool waitForRequest(socket_t sock, int ms) const;

    Limits limits_;
};

} // namespace devrelay
