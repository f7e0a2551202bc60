/*
 * Keeps a display copy of the session's preferences and sends the page's changes back to the
 * session. Reading and writing are separate paths: the setters pass a value to the session and
 * leave the copy alone, and only sync() updates it, run once on construction and again on the
 * session's preference and language signals. sync() normalises the stored values, compares them
 * with the copy and emits one changed() for all properties together. Without a session the setters
 * do nothing and the copy keeps its initial values.
 */
#include "preferencesmodel.h"

#include "core/session.h"

#include <QDesktopServices>
#include <QUrlQuery>

PreferencesModel::PreferencesModel(QObject *parent) : PreferencesModel(nullptr, parent) {}

PreferencesModel::PreferencesModel(Session *session, QObject *parent) : Controller(session, parent)
{
    if (Session *s = this->session()) {
        connect(s, &Session::prefsChanged, this, &PreferencesModel::sync);
        connect(s, &Session::langChanged, this, &PreferencesModel::sync);
    }
    sync();
}

QString PreferencesModel::modLabel()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("⌘ Return");
#else
    return QStringLiteral("Ctrl+Return");
#endif
}

// The fields are replaced only after all new values are worked out, so a changed() handler reads
// one consistent set.
void PreferencesModel::sync()
{
    const Session *s = session();
    if (!s)
        return;
    const Item prefs = s->prefs();
    const QJsonValue storedTheme = prefs.fields().value(QStringLiteral("theme"));
    // Only an absent, non-string or empty theme becomes "dark"; an unknown name passes through to
    // the view.
    const QString theme = storedTheme.isString() && !storedTheme.toString().isEmpty() ? storedTheme.toString()
                                                                                      : QStringLiteral("dark");
    // The range is tested on the 64-bit value, before narrowing to int, so a huge number cannot
    // wrap round into 0...5. A stored 6 gives -1.
    const qint64 stored = prefs.num(QStringLiteral("color"));
    // An index outside the palette marks no swatch (the accent itself falls back to the first).
    const int color = stored >= 0 && stored <= 5 ? int(stored) : -1;
    const QString key = prefs[QStringLiteral("key")] == QLatin1String("mod") ? QStringLiteral("mod") : QStringLiteral("enter");
    const QString hint = key == QLatin1String("mod") ? l("回车换行", "Return inserts a new line")
                                                     : l("按住 Shift 换行", "Shift + Return inserts a new line");
    // The query is replaced as a whole: one already present in the service URL is dropped and only
    // "lang" remains.
    QUrl link = s->serviceURL();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("lang"), s->lang());
    link.setQuery(query);

    // The hint and the link depend on the language, so comparing them lets a language change
    // notify even when no preference moved.
    const bool differs = theme != m_theme || color != m_color || prefs.yes(QStringLiteral("quiet")) != m_quiet
        || key != m_sendKey || hint != m_sendHint || prefs.yes(QStringLiteral("alerts")) != m_alerts || link != m_updateLink;
    if (!differs)
        return;
    m_theme = theme;
    m_color = color;
    m_quiet = prefs.yes(QStringLiteral("quiet"));
    m_sendKey = key;
    m_sendHint = hint;
    m_alerts = prefs.yes(QStringLiteral("alerts"));
    m_updateLink = link;
    emit changed();
}

void PreferencesModel::setTheme(const QString &value)
{
    if (Session *s = session())
        s->pref(QStringLiteral("theme"), value);
}

// The index is stored unchecked; sync() does the range test when reading it back.
void PreferencesModel::setColor(int index)
{
    if (Session *s = session())
        s->pref(QStringLiteral("color"), index);
}

void PreferencesModel::setQuiet(bool on)
{
    if (Session *s = session())
        s->pref(QStringLiteral("quiet"), on);
}

void PreferencesModel::setSendKey(const QString &value)
{
    if (Session *s = session())
        s->pref(QStringLiteral("key"), value);
}

void PreferencesModel::setAlerts(bool on)
{
    if (Session *s = session())
        s->pref(QStringLiteral("alerts"), on);
}

void PreferencesModel::setLanguage(const QString &language)
{
    if (Session *s = session())
        s->changeLanguage(language);
}

bool PreferencesModel::openUpdates() const
{
    // openUrl hands other schemes to whatever application is registered for them, so only web
    // addresses go through. A link not yet filled in has no scheme and returns false here.
    const QString scheme = m_updateLink.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    return QDesktopServices::openUrl(m_updateLink);
}

void PreferencesModel::signOut()
{
    if (Session *s = session())
        s->logout();
}
