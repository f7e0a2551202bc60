#include "httpserver.h"

#include "routes.h"

#include <QJsonDocument>

#include <httplib.h>

namespace devrelay {

namespace {
const char kJson[] = "application/json";
const std::string kApi = "/api/";
constexpr size_t kWorkers = 32;

std::string errorBody(const char *key)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), QLatin1String(key)}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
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

HttpServer::HttpServer(Routes &routes)
    : routes_(routes), server_(std::make_unique<httplib::Server>())
{
    httplib::Server &server = *server_;
    // Each kept-alive connection holds a worker while idle; the client alone opens up to six,
    // and "info" must never wait behind them.
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // Larger bodies are read off and answered 413 by the library, before any handler.
    server.set_payload_max_length(size_t(kMaxBody));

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
        return server_->bind_to_any_port("127.0.0.1");
    return server_->bind_to_port("127.0.0.1", port) ? port : -1;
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
