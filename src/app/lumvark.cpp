/*
 * Builds the application's long-lived objects and takes them down in a fixed order. The
 * constructor makes the session, host and theme feed; show() adds the QML engine and starts the
 * host only once a window exists to display its failure. The session's language also sets the
 * default locale.
 */
#include "lumvark.h"

#include "localnetwork.h"

#include "core/heap.h"
#include "core/hostdelegate.h"
#include "core/session.h"
#include "themefeed.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlApplicationEngine>

Lumvark::Lumvark(SessionOptions options, QObject *parent) : QObject(parent)
{
    heap::keepLargeBlocksApart();
    m_session = new Session(std::move(options), this);
    m_host = new HostDelegate(this);
    connect(qApp, &QCoreApplication::aboutToQuit, m_host, &HostDelegate::stop);
    Session::setInstance(m_session);
    m_theme = new ThemeFeed(m_session, this);
    applyLocale();
    connect(m_session, &Session::langChanged, this, &Lumvark::applyLocale);
}

Lumvark::~Lumvark()
{
    // The engine goes before the instance is cleared, so QML objects being destroyed can still
    // reach the session.
    m_host->stop();
    m_engine.reset();
    Session::setInstance(nullptr);
}

void Lumvark::applyLocale()
{
    QLocale::setDefault(QLocale(m_session->lang() == QLatin1String("zh") ? QStringLiteral("zh_CN")
                                                                         : QStringLiteral("en_US")));
}

bool Lumvark::show()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    LocalNetwork::install(m_engine.get());
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Lumvark/App/Main.qml")));
    if (m_engine->rootObjects().isEmpty())
        return false;
    // The app carries on without a background host; the window shows why.
    QObject *window = m_engine->rootObjects().first();
    // Connected before start(), so a failure reported during that call is not lost. With the
    // window as context, the connection ends when the window is destroyed.
    connect(m_host, &HostDelegate::launchFailed, window, [window](const QString &message) {
        window->setProperty("hostAlert", message);
    });
    m_host->start();
    return true;
}
