#include "session.h"

#include "core/palette.h"

#include <QLocale>
#include <QSettings>

namespace {

Session *g_instance = nullptr;

QString initialLanguage()
{
    const QSettings settings;
    const QVariant stored = settings.value(QStringLiteral("language"));
    if (stored.isValid())
        return stored.toString();
    const QStringList preferred = QLocale::system().uiLanguages();
    return !preferred.isEmpty() && preferred.first().startsWith(QLatin1String("zh"))
        ? QStringLiteral("zh")
        : QStringLiteral("en");
}

// Writes a published field and notifies only when it changed.
template<typename T, typename Signal>
bool assign(Session *self, T &field, const T &value, Signal signal)
{
    if (field == value)
        return false;
    field = value;
    emit(self->*signal)();
    return true;
}

} // namespace

Session::Session(QObject *parent)
    : QObject(parent), m_lang(initialLanguage())
{
    m_serviceURL = originFrom(qgetenv("LUMVARK_ORIGIN"));
    initClient();
    for (auto signal : {&Session::stateChanged, &Session::prefsChanged, &Session::spaceChanged,
                        &Session::threadChanged, &Session::projectChanged, &Session::langChanged})
        connect(this, signal, this, &Session::derivedChanged);
}

Session::~Session()
{
    shutdownClient();
    if (g_instance == this)
        g_instance = nullptr;
}

Session *Session::instance() { return g_instance; }
void Session::setInstance(Session *session) { g_instance = session; }

Session *Session::create(QQmlEngine *, QJSEngine *engine)
{
    Q_ASSERT(g_instance);
    // The app owns the session; QML must never delete it.
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    Q_UNUSED(engine);
    return g_instance;
}

// Published fields -----------------------------------------------------------------------

void Session::setState(const Item &value)
{
    // Items are not comparable: every write of the document notifies.
    m_state = value;
    emit stateChanged();
}

void Session::setPrefs(const Item &value)
{
    m_prefs = value;
    emit prefsChanged();
}

void Session::setScan(const Item &value)
{
    m_scan = value;
    emit scanChanged();
}

void Session::setSpace(const QString &v) { assign(this, m_space, v, &Session::spaceChanged); }
void Session::setFinding(bool v) { assign(this, m_finding, v, &Session::findingChanged); }
void Session::setReaderOpen(bool v) { assign(this, m_readerOpen, v, &Session::readerOpenChanged); }
void Session::setProject(const QString &v) { assign(this, m_project, v, &Session::projectChanged); }
void Session::setScreen(const QString &v) { assign(this, m_screen, v, &Session::screenChanged); }
void Session::setScanFailed(bool v) { assign(this, m_scanFailed, v, &Session::scanFailedChanged); }
void Session::setReady(bool v) { assign(this, m_ready, v, &Session::readyChanged); }
void Session::setOtp(bool v) { assign(this, m_otp, v, &Session::otpChanged); }
void Session::setCodeLogin(bool v) { assign(this, m_codeLogin, v, &Session::codeLoginChanged); }
void Session::setOffline(bool v) { assign(this, m_offline, v, &Session::offlineChanged); }
void Session::setLang(const QString &v) { assign(this, m_lang, v, &Session::langChanged); }

void Session::setNotice(const QString &value)
{
    m_notice = value;
    emit noticeChanged();
}

void Session::setThread(const QString &value)
{
    if (!assign(this, m_thread, value, &Session::threadChanged))
        return;
    if (m_readerOpen)
        setReaderOpen(false);
}

void Session::setSheet(const QString &value)
{
    if (!assign(this, m_sheet, value, &Session::sheetChanged))
        return;
    if (value == QLatin1String("folder") || value == QLatin1String("bind")
        || value.startsWith(QLatin1String("bind:")))
        startScan();
    else if (m_scanTask)
        stopScan();
}

// Derived values -------------------------------------------------------------------------

Item Session::user() const { return m_state.obj(QStringLiteral("user")); }
bool Session::signedIn() const { return !user().id().isEmpty(); }
bool Session::owner() const { return m_state.yes(QStringLiteral("owner")); }

bool Session::personal() const
{
    return at(m_state.list(QStringLiteral("spaces")), m_space).yes(QStringLiteral("personal"));
}

Items Session::projects() const
{
    return ordered(m_state.list(QStringLiteral("projects")), m_prefs.labels(QStringLiteral("projectOrder")));
}

Items Session::devices() const { return m_state.list(QStringLiteral("devices")); }
Items Session::chats() const { return m_state.list(QStringLiteral("threads")); }
Item Session::current() const { return at(chats(), m_thread); }
Item Session::folder() const { return at(projects(), m_project); }
Item Session::device() const { return at(devices(), folder()[QStringLiteral("d")]); }

Items Session::messages() const
{
    if (m_state[QStringLiteral("t")] != m_thread)
        return {};
    return m_state.list(QStringLiteral("messages"));
}

bool Session::inProgress() const
{
    const Items list = messages();
    if (!list.isEmpty() && list.last().active())
        return true;
    return replying(current());
}

QColor Session::accent() const { return palette::at(m_prefs.num(QStringLiteral("color"))); }

QString Session::theme() const
{
    const QString theme = m_prefs[QStringLiteral("theme")];
    if (theme == QLatin1String("auto"))
        return {};
    return theme == QLatin1String("light") ? theme : QStringLiteral("dark");
}

QString Session::spaceName() const
{
    if (personal())
        return l(QStringLiteral("个人空间"), QStringLiteral("Personal"));
    return at(m_state.list(QStringLiteral("spaces")), m_space).title();
}

Items Session::creatableDevices() const
{
    Items out;
    for (const Item &d : devices())
        if (d.yes(QStringLiteral("canCreate")) && d.yes(QStringLiteral("online")))
            out.append(d);
    return out;
}

QString Session::draftKey() const
{
    return m_thread.isEmpty() ? QStringLiteral("p/") + m_project : QStringLiteral("t/") + m_thread;
}

ChatDraft *Session::composer()
{
    const QString key = draftKey();
    if (ChatDraft *draft = m_drafts.value(key))
        return draft;
    auto *draft = new ChatDraft(this);
    m_drafts.insert(key, draft);
    return draft;
}

void Session::dropDrafts(const std::function<bool(const QString &)> &keep)
{
    for (auto it = m_drafts.begin(); it != m_drafts.end();) {
        if (keep(it.key())) {
            ++it;
            continue;
        }
        // Views may still hold the draft while this runs.
        it.value()->deleteLater();
        it = m_drafts.erase(it);
    }
}

// Text -----------------------------------------------------------------------------------

QString Session::l(const QString &zh, const QString &en) const
{
    return m_lang == QLatin1String("zh") ? zh : en;
}

QString Session::quantity(qint64 count, const QString &unit, const QString &noun) const
{
    const QString n = QString::number(count) + QLatin1Char(' ');
    if (m_lang == QLatin1String("zh"))
        return n + unit;
    return n + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// The QML forms of l() and quantity(): the function for the current language.
QJSValue Session::textFunction(int which) const
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return {};
    if (m_textEngine != engine) {
        static const char *const sources[4] = {
            "(function (zh, en) { return zh })",
            "(function (zh, en) { return en })",
            "(function (count, unit, noun) { return String(count) + ' ' + unit })",
            "(function (count, unit, noun) { return String(count) + ' ' + noun + (count === 1 ? '' : 's') })",
        };
        for (int i = 0; i < 4; ++i)
            m_textFunctions[i] = engine->evaluate(QString::fromLatin1(sources[i]));
        m_textEngine = engine;
    }
    return m_textFunctions[which];
}

QJSValue Session::qmlL() const { return textFunction(m_lang == QLatin1String("zh") ? 0 : 1); }
QJSValue Session::qmlQuantity() const { return textFunction(m_lang == QLatin1String("zh") ? 2 : 3); }

// Navigation -----------------------------------------------------------------------------

void Session::show(const QString &key)
{
    ++m_epoch;
    setScreen(key);
    setThread(QString());
    setProject(QString());
    selectHomeProject();
}

void Session::open(const QString &projectID, const QString &chatID)
{
    const Item target = at(projects(), projectID);
    if (target.id().isEmpty())
        return;
    ++m_epoch;
    setProject(projectID);
    QString chat = chatID;
    if (chat.isEmpty() && target.yes(QStringLiteral("temporary"))) {
        for (const Item &c : chats()) {
            if (c[QStringLiteral("p")] == projectID) {
                chat = c.id();
                break;
            }
        }
    }
    setThread(chat);
    setScreen(QStringLiteral("chat"));
    [](QPointer<Session> self) -> QCoro::Task<> {
        try {
            co_await self->refresh();
        } catch (...) {
            // The poll loop reports its own failures.
        }
    }(this);
}

QCoro::Task<> Session::switchSpace(QString spaceID)
{
    ++m_epoch;
    QJsonObject body{{QStringLiteral("s"), spaceID}};
    const Item answer = co_await api(QStringLiteral("state"), body);
    ++m_epoch;
    setSheet(QString());
    setScreen(QStringLiteral("library"));
    setThread(QString());
    setProject(QString());
    dropDrafts([](const QString &) { return false; });
    setSpace(answer[QStringLiteral("s")]);
    setState(answer);
    selectHomeProject();
}

void Session::switchSpaceNow(const QString &spaceID)
{
    work([this, spaceID]() { return switchSpace(spaceID); });
}

void Session::selectHomeProject()
{
    if (m_screen != QLatin1String("library") || !m_project.isEmpty())
        return;
    const Items all = projects();
    const Items deviceList = devices();
    Items usable;
    for (const Item &p : all) {
        if (p.yes(QStringLiteral("temporary")))
            continue;
        if (!at(deviceList, p[QStringLiteral("d")]).yes(QStringLiteral("online")))
            continue;
        if (p.obj(QStringLiteral("meta")).yes(QStringLiteral("missing")))
            continue;
        usable.append(p);
    }
    const Items chatList = chats();
    const QString firstChatProject = chatList.isEmpty() ? QString() : chatList.first()[QStringLiteral("p")];
    QString chosen;
    if (!usable.isEmpty()) {
        chosen = usable.first().id();
        for (const Item &p : usable) {
            if (p.id() == firstChatProject) {
                chosen = p.id();
                break;
            }
        }
    } else if (!all.isEmpty()) {
        chosen = all.first().id();
    }
    setProject(chosen);
}
