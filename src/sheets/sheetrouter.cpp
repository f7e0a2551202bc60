/*
 * Turns the sheet's key into the view to show and its title. setKey() parses the key once; route
 * and title are then worked out from the parts on each read.
 */
#include "sheetrouter.h"

#include "core/session.h"

SheetRouter::SheetRouter(QObject *parent) : SheetRouter(nullptr, parent) {}

SheetRouter::SheetRouter(Session *session, QObject *parent) : Controller(session, parent)
{
    follow(&SheetRouter::textsChanged, {&Session::langChanged});
    // The title depends on the key as well as the language, but its property announces only
    // textsChanged, so a new key has to raise that too.
    connect(this, &SheetRouter::keyChanged, this, &SheetRouter::textsChanged);
}

void SheetRouter::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    m_parsed = SheetKey::parse(key);
    emit keyChanged();
}

QString SheetRouter::routeOf(const QString &action)
{
    if (action == QLatin1String("project") || action == QLatin1String("temporary")
        || action == QLatin1String("promote"))
        return QStringLiteral("project");
    if (action == QLatin1String("bind") || action == QLatin1String("folder"))
        return QStringLiteral("bind");
    // Also the answer for an empty or unknown action.
    return QStringLiteral("form");
}

QString SheetRouter::route() const
{
    return routeOf(m_parsed.action);
}

QString SheetRouter::title() const
{
    const Session *s = session();
    return sheetTitle(m_parsed, s && s->lang() == QLatin1String("zh"));
}
