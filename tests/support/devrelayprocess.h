#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

// Runs the fake relay (<LV_BIN_DIR>/devrelay --port 0 --test-hooks) for a test on a free
// loopback port, and talks to it over real HTTP. The relay stops with this object.
// `testHooks` false leaves out --test-hooks, to check that the hooks are off by default.
class DevRelayProcess
{
public:
    struct Reply {
        int status = 0;                                  // 0: no HTTP answer at all
        QList<QPair<QByteArray, QByteArray>> headers;    // as received
        QByteArray body;
        QJsonObject json;                                // the body when it is a JSON object
        bool isObject = false;

        QByteArray header(const QByteArray &name) const; // first match, any letter case
        QString cookie() const;                          // the "lv" value of Set-Cookie, or ""
        QString error() const;                           // the "error" member
    };

    explicit DevRelayProcess(const QStringList &extraArguments = {}, bool testHooks = true);
    ~DevRelayProcess();
    DevRelayProcess(const DevRelayProcess &) = delete;
    DevRelayProcess &operator=(const DevRelayProcess &) = delete;

    // Starts the relay and waits for its "listening" line; false with errorString() set
    // when it does not come up within the time.
    bool start(int timeoutMs = 15000);
    QString errorString() const;

    QString origin() const;          // "http://127.0.0.1:PORT"
    QString demoEmail() const;
    QString demoPassword() const;
    QStringList output();            // stdout lines so far

    // One request the way the client sends it (POST, X-Lumvark, JSON, Cookie: lv=...),
    // waited for synchronously.
    Reply post(const QString &path, const QJsonObject &body = {}, const QString &cookie = {},
               int timeoutMs = 30000);
    // Any method and raw body, for malformed requests.
    Reply send(const QByteArray &method, const QString &path, const QByteArray &body,
               const QString &cookie = {}, int timeoutMs = 30000);

    // Password sign-in; the cookie token, or "" on failure.
    QString login(const QString &email, const QString &password);
    // The last code issued for the address (test hook); "" when none.
    QString lastCode(const QString &email);
    // Moves the relay's clock (started with --test-clock); false when it did not.
    bool advanceClock(qint64 ms);

private:
    void drain();

    std::unique_ptr<QProcess> process_;
    QStringList arguments_;
    QStringList lines_;
    QByteArray partial_;
    QString error_;
    int port_ = 0;
};
