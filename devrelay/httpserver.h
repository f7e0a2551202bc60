#pragma once

#include "limitedserver.h"

#include <atomic>
#include <memory>

namespace devrelay {

class Routes;

// HTTP on 127.0.0.1 only, in front of Routes: POST /api/<path> with a JSON object body.
// Everything else gets a JSON error too, never a redirect. Only requests that carry
// "X-Lumvark: 1" and name this server in Host are served: a web page in a browser can send
// neither, and a rebound DNS name shows in Host.
class HttpServer
{
public:
    static constexpr long long kMaxBody = 16LL * 1024 * 1024;

    explicit HttpServer(Routes &routes, const LimitedServer::Limits &limits = {});
    ~HttpServer();

    // Binds the port (0: any free one); returns the bound port, or -1.
    int bind(int port);
    // Serves until stop(); blocks the calling thread.
    bool run();
    void stop();

private:
    Routes &routes_;
    std::unique_ptr<LimitedServer> server_;
    std::atomic<int> port_ = 0;
};

} // namespace devrelay
