#pragma once

#include <QJsonParseError>
#include <QNetworkReply>
#include <exception>

// The platform's own failures of one request, passed through Session::api unchanged.
// Session::problem shows them as "network", like any error that is not a Fault.

// No HTTP answer came: no connection, the connection dropped, a timeout.
struct TransportError : std::exception
{
    TransportError(QNetworkReply::NetworkError c, bool t) : code(c), timedOut(t) {}
    const char *what() const noexcept override { return "TransportError"; }
    QNetworkReply::NetworkError code;
    bool timedOut; // our own per-request limit ran out (60 s, 4 s for "info")
};

// The answer's body is not JSON.
struct ParseError : std::exception
{
    explicit ParseError(QJsonParseError e) : error(e) {}
    const char *what() const noexcept override { return "ParseError"; }
    QJsonParseError error;
};
