#include "newchatcommand.h"

#include "core/session.h"

NewChatCommand::NewChatCommand(QObject *parent) : QObject(parent)
{
    setSession(Session::instance());
}

void NewChatCommand::setSession(Session *session)
{
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &Session::derivedChanged, this, &NewChatCommand::enabledChanged);
    emit enabledChanged();
}

bool NewChatCommand::enabled() const
{
    // Signed out, the projects are not even read.
    return m_session && m_session->signedIn() && !m_session->projects().isEmpty();
}

QString NewChatCommand::title() const
{
    return m_session ? m_session->l(QStringLiteral("新会话"), QStringLiteral("New chat")) : QString();
}

void NewChatCommand::trigger()
{
    if (!enabled())
        return;
    QString project = m_session->project();
    if (project.isEmpty()) {
        const Items all = m_session->projects();
        project = all.isEmpty() ? QString() : all.first().id();
    }
    m_session->open(project, QString());
}
