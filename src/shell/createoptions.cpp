/*
 * Builds the entries of a create menu from the session's state and carries out the one picked.
 * list() decides what is offered: keys() and options() reshape its result, and choose() checks a
 * key against it again before acting. The list is not cached, so each call reads the session as it
 * is then, and changed() tells bindings to read again.
 */
#include "createoptions.h"

#include "core/session.h"

CreateOptions::CreateOptions(QObject *parent) : CreateOptions(nullptr, parent) {}

CreateOptions::CreateOptions(Session *session, QObject *parent) : Controller(session, parent)
{
    follow(&CreateOptions::changed, {&Session::derivedChanged}); // the language included
}

void CreateOptions::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    emit changed();
}

QString CreateOptions::target() const
{
    const Session *s = session();
    if (!s)
        return {};
    const Item open = s->folder();
    if (!open.id().isEmpty())
        return open.id();
    for (const Item &p : s->projects())
        if (!p.yes(QStringLiteral("temporary")))
            return p.id();
    return {};
}

QList<CreateOptions::Option> CreateOptions::list() const
{
    const Session *s = session();
    if (!s)
        return {};
    auto l = [s](const char *zh, const char *en) { return s->l(QString::fromUtf8(zh), QString::fromUtf8(en)); };
    QList<Option> out;
    const bool creatable = !s->creatableDevices().isEmpty();
    if (creatable) {
        out.append({QStringLiteral("project"), QStringLiteral("folder"), l("新建项目", "New project"), {}});
        out.append({QStringLiteral("temporary"), QStringLiteral("clock"), l("临时会话", "Temporary chat"), {}});
    }
    // target() returns an open project even when it is temporary, so that case is ruled out here;
    // the chat entry then stays away although other projects may exist.
    const Item t = at(s->projects(), target());
    if (m_compact && !t.id().isEmpty() && !t.yes(QStringLiteral("temporary")))
        out.append({QStringLiteral("chat"), QStringLiteral("square.and.pencil"), l("新会话", "New chat"), t.title()});
    if (s->owner()) {
        // A divider needs something above it: an owner with no creatable device and no chat entry
        // gets "folder" alone.
        if (!out.isEmpty())
            out.append({QStringLiteral("divider"), {}, {}, {}});
        out.append({QStringLiteral("folder"), QStringLiteral("desktopcomputer"), l("接入本地目录", "Connect a local folder"), {}});
    } else if (!creatable) {
        out.append({QStringLiteral("request"), QStringLiteral("lock"), l("申请设备权限", "Request device access"), {}});
    }
    return out;
}

QStringList CreateOptions::keys() const
{
    QStringList out;
    for (const Option &o : list())
        out.append(o.key);
    return out;
}

QVariantList CreateOptions::options() const
{
    QVariantList out;
    for (const Option &o : list())
        out.append(QVariantMap{{QStringLiteral("key"), o.key}, {QStringLiteral("symbol"), o.symbol},
                               {QStringLiteral("title"), o.title}, {QStringLiteral("subtitle"), o.subtitle}});
    return out;
}

void CreateOptions::choose(const QString &key)
{
    Session *s = session();
    // A menu may still show an entry that a session change has since withdrawn; such a key, like
    // the divider, does nothing.
    if (!s || !keys().contains(key) || key == QLatin1String("divider"))
        return;
    if (key == QLatin1String("chat"))
        s->open(target(), QString());
    else
        s->setSheet(key);
}
