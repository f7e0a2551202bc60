#pragma once

#include <memory>

namespace httplib {
class Server;
}

namespace devrelay {

class Routes;

// HTTP on 127.0.0.1 only, in front of Routes: POST /api/<path> with a JSON object body.
// Everything else gets a JSON error too, never a redirect.
class HttpServer
{
public:
    static constexpr long long kMaxBody = 16LL * 1024 * 1024;

    explicit HttpServer(Routes &routes);
    ~HttpServer();

    // Binds the port (0: any free one); returns the bound port, or -1.
    int bind(int port);
    // Serves until stop(); blocks the calling thread.
    bool run();
    void stop();

private:
    Routes &routes_;
    std::unique_ptr<httplib::Server> server_;
};

} // namespace devrelay
