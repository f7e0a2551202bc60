#include "lumvark.h"

#include "core/session.h"

#include <QLocale>
#include <QQmlApplicationEngine>

Lumvark::Lumvark(QObject *parent) : QObject(parent)
{
    m_session = new Session(this);
    Session::setInstance(m_session);
    applyLocale();
    connect(m_session, &Session::langChanged, this, &Lumvark::applyLocale);
}

Lumvark::~Lumvark()
{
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
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Lumvark/App/Main.qml")));
    return !m_engine->rootObjects().isEmpty();
}
