#include "httpserver.h"

#include "routes.h"

#include <QJsonDocument>

#include <httplib.h>

#include <sys/socket.h>

namespace devrelay {

namespace {
const char kJson[] = "application/json";
const std::string kApi = "/api/";
// Each kept-alive connection holds a worker while it waits for its next request; the
// client alone opens up to six, and slow clients must not leave "info" waiting in line.
constexpr size_t kWorkers = 128;

std::string errorBody(const char *key)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), QLatin1String(key)}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

struct Refusal {
    int status = 0;    // 0: serve the request
    const char *key = "";
};

Refusal refusalOf(const httplib::Request &request, int port)
{
    if (request.get_header_value("X-Lumvark") != "1"
        || request.get_header_value("Host") != "127.0.0.1:" + std::to_string(port)) {
        return {403, "denied"};
    }
    // A chunked body has no length to check before reading it; the client always sends one.
    if (request.has_header("Transfer-Encoding"))
        return {411, "invalid"};
    return {};
}

// The value of the "lv" cookie among all Cookie headers, or "".
QString signInToken(const httplib::Request &request)
{
    const auto range = request.headers.equal_range("Cookie");
    for (auto it = range.first; it != range.second; ++it) {
        const QList<QByteArray> pairs = QByteArray::fromStdString(it->second).split(';');
        for (const QByteArray &pair : pairs) {
            const QByteArray trimmed = pair.trimmed();
            if (trimmed.startsWith("lv="))
                return QString::fromLatin1(trimmed.mid(3));
        }
    }
    return {};
}
} // namespace

HttpServer::HttpServer(Routes &routes, const LimitedServer::Limits &limits)
    : routes_(routes), server_(std::make_unique<LimitedServer>(limits))
{
    httplib::Server &server = *server_;
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // The library's default adds SO_REUSEPORT, with which a second relay on the same port
    // starts anyway and the kernel splits the connections between the two.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Larger bodies with a Content-Length are read off and answered 413 by the library,
    // before any handler.
    server.set_payload_max_length(size_t(kMaxBody));

    // Runs once the headers are in, before any body is read.
    server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        const Refusal refusal = refusalOf(request, port_);
        if (refusal.status == 0) {
            LimitedServer::startBody();
            return httplib::Server::HandlerResponse::Unhandled;
        }
        // The body is left unread, so this connection cannot carry another request.
        LimitedServer::closeAfterReply();
        response.status = refusal.status;
        response.set_header("Connection", "close");
        response.set_content(errorBody(refusal.key), kJson);
        return httplib::Server::HandlerResponse::Handled;
    });

    server.Post(".*", [this](const httplib::Request &request, httplib::Response &response) {
        if (request.path.compare(0, kApi.size(), kApi) != 0) {
            response.status = 404;
            response.set_content(errorBody("invalid"), kJson);
            return;
        }
        const QString path = QString::fromStdString(request.path.substr(kApi.size()));
        const Reply reply = routes_.handle(path, QByteArray::fromStdString(request.body),
                                           signInToken(request));
        response.status = reply.status;
        if (!reply.cookie.isEmpty())
            response.set_header("Set-Cookie", "lv=" + reply.cookie.toStdString() + "; Path=/; HttpOnly");
        response.set_content(QJsonDocument(reply.body).toJson(QJsonDocument::Compact).toStdString(), kJson);
    });

    const auto wrongMethod = [](const httplib::Request &, httplib::Response &response) {
        response.status = 405;
        response.set_header("Allow", "POST");
        response.set_content(errorBody("invalid"), kJson);
    };
    server.Get(".*", wrongMethod);       // HEAD too
    server.Put(".*", wrongMethod);
    server.Patch(".*", wrongMethod);
    server.Delete(".*", wrongMethod);
    server.Options(".*", wrongMethod);

    // Whatever the library answers on its own (413, malformed requests, unknown methods)
    // still carries a JSON object.
    server.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (response.body.empty())
            response.set_content(errorBody("invalid"), kJson);
    });
    server.set_exception_handler([](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
        response.status = 500;
        response.set_content(errorBody("invalid"), kJson);
    });
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(int port)
{
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    return port_;
}

bool HttpServer::run()
{
    return server_->listen_after_bind();
}

void HttpServer::stop()
{
    server_->stop();
}

} // namespace devrelay
