/*
 * Offers the new-chat command for whichever session is set, with one signal announcing changes of
 * both its state and its title.
 */
#include "newchatcommand.h"

#include "core/session.h"

NewChatCommand::NewChatCommand(QObject *parent) : Controller(parent)
{
    follow(&NewChatCommand::enabledChanged, {&Session::derivedChanged});
}

void NewChatCommand::setSession(Session *session)
{
    Controller::setSession(session);
    follow(&NewChatCommand::enabledChanged, {&Session::derivedChanged});
    // Swapping the session can change both properties without any signal from the new session, so
    // bindings are told here.
    emit enabledChanged();
}

bool NewChatCommand::enabled() const
{
    // Signed out, the projects are not even read.
    const Session *s = session();
    return s && s->signedIn() && !s->projects().isEmpty();
}

QString NewChatCommand::title() const
{
    return session() ? l("新会话", "New chat") : QString();
}

void NewChatCommand::trigger()
{
    // QML can call this whatever enabled says, so the condition is tested again.
    if (!enabled())
        return;
    Session *s = session();
    QString project = s->project();
    if (project.isEmpty()) {
        const Items all = s->projects();
        project = all.isEmpty() ? QString() : all.first().id();
    }
    s->open(project, QString());
}
