/*
 * Ties the session's units together: it builds them, passes their signals on as its own and
 * forwards calls to the unit that does the job. Derived values are not stored as fields here;
 * getters work them out from the state document, the preferences and the navigation strings. A
 * change travels from a unit's signal to the matching session signal, and for the inputs of
 * derived values on to derivedChanged, which an open batch holds back. Tasks that nobody awaits
 * end in one of two wrappers, one that drops failures and one that turns them into notices while
 * the session lives. Teardown closes the units before they are destroyed.
 */
#include "session.h"

#include "agentscan.h"
#include "draftstore.h"
#include "navigation.h"
#include "notices.h"
#include "palette.h"
#include "preferences.h"
#include "serviceclient.h"
#include "signintoken.h"
#include "statesync.h"

namespace {

// Not owned: setInstance() stores the pointer and the destructor of that same session clears it.
Session *g_instance = nullptr;

// For tasks nobody awaits: their failures are reported elsewhere or not at all.
QCoro::Task<> quietly(QCoro::Task<> task)
{
    // The task moves into this coroutine's frame, so it stays alive until it ends even though
    // callers discard the returned task. Everything is caught, Cancelled included.
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

Session::Session(QObject *parent) : Session(SessionOptions(), parent) {}

// Members are initialised in the order the header declares them, so m_options is filled first and
// the units read m_options, not the moved-from parameter. The client keeps a reference to the
// token and must come after it. The last three units receive a session that is only partly built:
// their constructors must not call back into units declared after them.
Session::Session(SessionOptions options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_token(std::make_unique<SignInToken>(m_options.origin)),
      m_client(std::make_unique<ServiceClient>(m_options.origin, m_options.timings, *m_token)),
      m_notices(std::make_unique<Notices>(m_options.timings.noticeLife)),
      m_drafts(std::make_unique<DraftStore>()),
      m_scan(std::make_unique<AgentScan>(m_options.timings.scanLimit)),
      m_preferences(std::make_unique<Preferences>(*this)),
      m_navigation(std::make_unique<Navigation>(*this)),
      m_sync(std::make_unique<StateSync>(*this, m_options.timings))
{
    // With a null pool the client falls back to its default thread for large answers.
    m_client->setWorkers(m_options.documentWorkers());
    // Has to wait for the constructor body because it connects every unit; whatever a unit emitted
    // while being built is not relayed.
    relaySignals();
}

Session::~Session()
{
    // Nothing resumes into a unit once this runs: close them all, then end the requests,
    // the keychain jobs and the scan's host that their tasks wait on.
    m_lifetime.close();
    // The units that start requests close before the client does. Closing the client aborts its
    // replies, which resumes the waiting tasks while all units still exist; those tasks then find
    // their lifetime closed and end.
    m_sync->close();
    m_navigation->close();
    m_preferences->close();
    m_scan->close();
    m_client->close();
    m_token->close();
    // Another session may have been registered since, and its registration must survive this one's
    // end.
    if (g_instance == this)
        g_instance = nullptr;
}

void Session::relaySignals()
{
    connect(m_sync.get(), &StateSync::stateChanged, this, &Session::stateChanged);
    connect(m_sync.get(), &StateSync::spaceChanged, this, &Session::spaceChanged);
    connect(m_sync.get(), &StateSync::readyChanged, this, &Session::readyChanged);
    connect(m_sync.get(), &StateSync::otpChanged, this, &Session::otpChanged);
    connect(m_sync.get(), &StateSync::codeLoginChanged, this, &Session::codeLoginChanged);
    connect(m_sync.get(), &StateSync::offlineChanged, this, &Session::offlineChanged);
    connect(m_preferences.get(), &Preferences::prefsChanged, this, &Session::prefsChanged);
    connect(m_preferences.get(), &Preferences::langChanged, this, &Session::langChanged);
    connect(m_navigation.get(), &Navigation::screenChanged, this, &Session::screenChanged);
    connect(m_navigation.get(), &Navigation::threadChanged, this, &Session::threadChanged);
    connect(m_navigation.get(), &Navigation::projectChanged, this, &Session::projectChanged);
    // Connected before the scan's own handler below. Qt calls receivers in the order of
    // connection, so listeners of the session's sheetChanged run before the scan follows the
    // sheet.
    connect(m_navigation.get(), &Navigation::sheetChanged, this, &Session::sheetChanged);
    connect(m_navigation.get(), &Navigation::findingChanged, this, &Session::findingChanged);
    connect(m_navigation.get(), &Navigation::readerOpenChanged, this, &Session::readerOpenChanged);
    connect(m_scan.get(), &AgentScan::scanChanged, this, &Session::scanChanged);
    connect(m_scan.get(), &AgentScan::failedChanged, this, &Session::scanFailedChanged);
    connect(m_notices.get(), &Notices::changed, this, &Session::noticeChanged);
    // The sheet observer runs after every assignment that changed the sheet.
    connect(m_navigation.get(), &Navigation::sheetChanged, m_scan.get(),
            [this] { m_scan->followSheet(m_navigation->sheet()); });
    // The client emits this before it throws, so the session is already cleared when the task that
    // sent the request sees the "auth" fault.
    connect(m_client.get(), &ServiceClient::authRejected, this, &Session::clear);
    // The text is chosen when the write fails, so it follows the language of that moment.
    connect(m_token.get(), &SignInToken::writeFailed, this,
            [this] { flash(l(QStringLiteral("下次启动请重新登录"), QStringLiteral("Sign in again next time"))); });
    // These are the inputs of the derived properties. A new derived getter that reads anything
    // else needs its signal added here, or views keep showing the old value.
    for (auto signal : {&Session::stateChanged, &Session::prefsChanged, &Session::spaceChanged,
                        &Session::threadChanged, &Session::projectChanged, &Session::langChanged})
        connect(this, signal, this, &Session::derivedTouched);
}

// Inside a batch only the flag is set. If a batch changes the state, the space and the thread,
// this runs three times and derivedChanged goes out once, when the batch ends.
void Session::derivedTouched()
{
    if (m_held > 0)
        m_derivedPending = true;
    else
        emit derivedChanged();
}

Session::Batch::~Batch()
{
    // The decrement comes first in the condition, so it happens for every batch. With two nested
    // batches the inner one takes the count from 2 to 1 and stays silent; the outer one reaches 0
    // and announces.
    if (--m_session.m_held == 0 && m_session.m_derivedPending) {
        // Cleared before the signal: a handler may open a batch of its own, which would otherwise
        // find the flag still set and announce again.
        m_session.m_derivedPending = false;
        emit m_session.derivedChanged();
    }
}

// The one way to the derived values: state values and preferences go in together with their
// generation numbers. m_derived is mutable because const getters come through here.
const DerivedValues::Values &Session::derived() const
{
    return m_derived.of(m_sync->values(), m_sync->generation(), prefs(), m_preferences->generation());
}

Session *Session::instance() { return g_instance; }
void Session::setInstance(Session *session) { g_instance = session; }

Session *Session::create(QQmlEngine *, QJSEngine *)
{
    // setInstance() must have run before an engine first asks for the singleton; the assertion
    // checks that only in builds that keep assertions.
    Q_ASSERT(g_instance);
    // The app owns the session; QML must never delete it.
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

// Published fields -----------------------------------------------------------------------

const Item &Session::state() const { return m_sync->state(); }
const Item &Session::prefs() const { return m_preferences->prefs(); }
QString Session::space() const { return m_sync->space(); }
bool Session::finding() const { return m_navigation->finding(); }
bool Session::readerOpen() const { return m_navigation->readerOpen(); }
QString Session::thread() const { return m_navigation->thread(); }
QString Session::project() const { return m_navigation->project(); }
QString Session::screen() const { return m_navigation->screen(); }
const Item &Session::scan() const { return m_scan->scan(); }
bool Session::scanFailed() const { return m_scan->failed(); }
QString Session::sheet() const { return m_navigation->sheet(); }
QString Session::notice() const { return m_notices->text(); }
bool Session::ready() const { return m_sync->ready(); }
bool Session::otp() const { return m_sync->otp(); }
bool Session::codeLogin() const { return m_sync->codeLogin(); }
bool Session::offline() const { return m_sync->offline(); }
QString Session::lang() const { return m_preferences->lang(); }

// The setters emit nothing themselves. A change is announced by the unit that holds the field and
// reaches views through the relays.
void Session::setState(const Item &v) { m_sync->setState(v); }
void Session::setPrefs(const Item &v) { m_preferences->setPrefs(v); }
void Session::setSpace(const QString &v) { m_sync->setSpace(v); }
void Session::setFinding(bool v) { m_navigation->setFinding(v); }
void Session::setReaderOpen(bool v) { m_navigation->setReaderOpen(v); }
void Session::setThread(const QString &v) { m_navigation->setThread(v); }
void Session::setProject(const QString &v) { m_navigation->setProject(v); }
void Session::setScreen(const QString &v) { m_navigation->setScreen(v); }
void Session::setScan(const Item &v) { m_scan->setScan(v); }
void Session::setScanFailed(bool v) { m_scan->setFailed(v); }
void Session::setSheet(const QString &v) { m_navigation->setSheet(v); }
void Session::setNotice(const QString &v) { m_notices->setText(v); }
void Session::setReady(bool v) { m_sync->setReady(v); }
void Session::setOtp(bool v) { m_sync->setOtp(v); }
void Session::setCodeLogin(bool v) { m_sync->setCodeLogin(v); }
void Session::setOffline(bool v) { m_sync->setOffline(v); }
void Session::setLang(const QString &v) { m_preferences->setLang(v); }

// Derived values -------------------------------------------------------------------------

Item Session::user() const { return state().obj(QStringLiteral("user")); }
// Judged by the user record of the state document, not by the cookie, so it can differ from
// hasToken(), for example before the first document has arrived.
bool Session::signedIn() const { return !user().id().isEmpty(); }
bool Session::owner() const { return state().yes(QStringLiteral("owner")); }

bool Session::personal() const { return derived().space(space()).yes(QStringLiteral("personal")); }
const StateChanges &Session::stateChanges() const { return m_sync->changes(); }
const StateValues &Session::stateValues() const { return m_sync->values(); }
Items Session::projects() const { return derived().projects; }
Items Session::devices() const { return derived().devices; }
Items Session::chats() const { return derived().chats; }
Item Session::current() const { return derived().chat(thread()); }
Item Session::folder() const { return derived().project(project()); }
// Follows two links: the selected project gives the folder, and the folder's "d" names the device.
Item Session::device() const { return derived().device(folder()[QStringLiteral("d")]); }

Items Session::messages() const
{
    // "t" names the thread the document's messages belong to. If thread "b" is selected while the
    // document still holds "a", the list is empty rather than showing the messages of "a" under
    // "b".
    if (state()[QStringLiteral("t")] != thread())
        return {};
    return derived().messages;
}

QVariantList Session::qmlMessages() const
{
    // The same guard as in messages(), repeated because this path converts the derived list
    // directly.
    if (state()[QStringLiteral("t")] != thread())
        return {};
    return derived().messageList.of(derived().messages);
}

bool Session::inProgress() const
{
    // Empty while the document belongs to another thread; the chat's own record then decides
    // alone.
    const Items list = messages();
    if (!list.isEmpty() && list.last().active())
        return true;
    return replying(current());
}

QColor Session::accent() const { return palette::at(prefs().num(QStringLiteral("color"))); }

QString Session::theme() const
{
    const QString theme = prefs()[QStringLiteral("theme")];
    if (theme == QLatin1String("auto"))
        return {};
    // Every value other than "auto" and "light", an empty one included, ends as "dark".
    return theme == QLatin1String("light") ? theme : QStringLiteral("dark");
}

QString Session::spaceName() const
{
    // A personal space shows a fixed label in the current language instead of its title.
    if (personal())
        return l(QStringLiteral("个人空间"), QStringLiteral("Personal"));
    return derived().space(space()).title();
}

Items Session::creatableDevices() const { return derived().creatable; }

// Looked up at every read, since the key depends on the navigation; a change of thread or project
// raises derivedChanged, so views fetch the draft again.
ChatDraft *Session::composer() { return m_drafts->at(m_navigation->draftKey()); }
QUrl Session::serviceURL() const { return m_options.origin; }

// Text -----------------------------------------------------------------------------------

QString Session::l(const QString &zh, const QString &en) const { return m_preferences->l(zh, en); }

QString Session::quantity(qint64 count, const QString &unit, const QString &noun) const
{
    return m_preferences->quantity(count, unit, noun);
}

// The QML forms of l() and quantity(): the function for the current language.
QJSValue Session::textFunction(int which) const
{
    // Without an engine that knows this object no function can be made, and the caller gets an
    // undefined value.
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return {};
    // A QJSValue belongs to the engine that made it, so another engine needs its own functions.
    // m_textEngine is a QPointer and turns null when its engine dies, so a new engine at the same
    // address is not mistaken for the old one.
    if (m_textEngine != engine) {
        // Indexes 0 and 1 are l() in Chinese and English, 2 and 3 quantity() likewise; qmlL() and
        // qmlQuantity() rely on this order. In English a count of 1 with "file" gives "1 file",
        // and 3 gives "3 files".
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

QJSValue Session::qmlL() const { return textFunction(lang() == QLatin1String("zh") ? 0 : 1); }
QJSValue Session::qmlQuantity() const { return textFunction(lang() == QLatin1String("zh") ? 2 : 3); }

// Navigation -----------------------------------------------------------------------------

void Session::show(const QString &key) { m_navigation->show(key); }

void Session::open(const QString &projectID, const QString &chatID)
{
    // When the navigation returns false, no request is sent.
    if (m_navigation->open(projectID, chatID))
        quietly(refresh()); // the poll loop reports its own failures
}

QCoro::Task<> Session::switchSpace(QString spaceID) { return m_navigation->switchSpace(std::move(spaceID)); }
void Session::switchSpaceNow(const QString &spaceID) { work(switchSpace(spaceID)); }
void Session::refreshNow() { work(refresh()); }
void Session::selectHomeProject() { m_navigation->selectHomeProject(); }
void Session::resetNavigation() { m_navigation->reset(); }

// Takes over the space an answer describes: "s" is its id and the whole answer becomes the state.
// The two setters notify separately, so a handler run from setSpace() still finds the old
// document; a Batch around the call merges only derivedChanged.
void Session::adoptSpace(const Item &answer)
{
    m_drafts->clear();
    setSpace(answer[QStringLiteral("s")]);
    setState(answer);
}

// Agent scan -----------------------------------------------------------------------------

void Session::startScan() { m_scan->start(); }
void Session::stopScan() { m_scan->stop(); }
bool Session::scanRunning() const { return m_scan->running(); }

// Service client, notices, running tasks -------------------------------------------------

QCoro::Task<Item> Session::api(QString path, QJsonObject body, std::stop_token stop)
{
    // The space is read when the call is made, so a later switch does not redirect the request.
    // The client merges the body over it: an "s" in the body wins.
    return m_client->post(std::move(path), std::move(body), space(), std::move(stop));
}

// The client compares the cookie on arrival with the one it sent, so changing it makes requests
// still in flight fail as "network".
void Session::saveCookie(const QString &value) { m_token->save(value); }
QCoro::Task<> Session::cookieLoaded() { return m_token->loaded(); }
QCoro::Task<> Session::cookieStored() { return m_token->stored(); }
bool Session::hasToken() const { return !m_token->isEmpty(); }
bool Session::usesKeychain() const { return m_token->usesKeychain(); }
QString Session::keychainService() { return SignInToken::keychainService(); }
void Session::setKeychainOnLoopback(bool on) { SignInToken::setKeychainOnLoopback(on); }
QNetworkAccessManager *Session::network() const { return m_client->network(); }

void Session::flash(const QString &text) { m_notices->flash(text); }
void Session::problem(std::exception_ptr error) { m_notices->problem(error, lang() == QLatin1String("zh")); }
QString Session::faultText(const QString &key, bool zh) { return Notices::faultText(key, zh); }

// A coroutine lambda reaches its captures through the closure object, which must therefore outlive
// the task. The wrapper takes the function as a parameter, and parameters are kept in the
// coroutine frame.
void Session::work(std::function<QCoro::Task<>()> operation)
{
    // The function object lives in this frame for as long as the task it made runs.
    work([](std::function<QCoro::Task<>()> op) -> QCoro::Task<> { co_await op(); }(std::move(operation)));
}

// The returned task can be dropped because report() catches every failure itself.
void Session::work(QCoro::Task<> task) { report(std::move(task)); }

QCoro::Task<> Session::report(QCoro::Task<> task)
{
    // Taken before the wait, because the session may be gone when the task resumes.
    const Lifetime::Ticket alive = m_lifetime.ticket();
    try {
        co_await std::move(task);
    } catch (...) {
        // Must be asked before any member is touched; after the session has closed, the failure is
        // dropped.
        if (alive.live())
            problem(std::current_exception());
    }
}

void Session::act(const QString &path, const QJsonObject &body, bool dismiss)
{
    quietly(post(path, body, dismiss)); // silent: no notice, no refresh, the sheet stays
}

QCoro::Task<> Session::post(QString path, QJsonObject body, bool dismiss)
{
    // Kept to notice a switch during the request. If it went out for space "a" and "b" is current
    // on return, neither the refresh nor the dismissal runs, as the open sheet may belong to "b".
    const QString sentSpace = space();
    // Both waits go through m_lifetime because the lines after them use this session, which may
    // close meanwhile. A failed request throws here, which skips everything below.
    co_await m_lifetime(api(path, body));
    if (space() != sentSpace)
        co_return;
    // Refreshing comes before the dismissal, so the sheet closes over fresh data and stays open if
    // the refresh fails.
    co_await m_lifetime(refresh());
    if (dismiss)
        setSheet(QString());
}

// State synchronisation ------------------------------------------------------------------

QCoro::Task<> Session::begin() { return m_sync->begin(); }
void Session::retry() { quietly(begin()); }
QCoro::Task<> Session::refresh(std::stop_token stop) { return m_sync->refresh(std::move(stop)); }
bool Session::applyAnswer(const Item &answer, qint64 sentEpoch, const QString &sentThread)
{
    return m_sync->applyAnswer(answer, sentEpoch, sentThread);
}
QCoro::Task<> Session::poll(std::stop_token stop) { return m_sync->poll(std::move(stop)); }
// A failed logout raises no notice, since quietly() drops the exception.
void Session::logout() { quietly(m_sync->logout()); }
void Session::clear() { m_sync->clear(); }
qint64 Session::epoch() const { return m_sync->epoch(); }
void Session::bumpEpoch() { m_sync->bumpEpoch(); }

// Preferences, drafts --------------------------------------------------------------------

void Session::pref(const QString &key, const QVariant &value) { m_preferences->pref(key, value); }
void Session::changeLanguage(const QString &language) { m_preferences->changeLanguage(language); }
void Session::adoptLanguage(bool wasSignedIn) { m_preferences->adoptLanguage(wasSignedIn); }
void Session::forgetPrefs() { m_preferences->forget(); }
bool Session::editing() const { return m_preferences->editing(); }
bool Session::pendingLanguage() const { return m_preferences->pendingLanguage(); }
// The object belongs to the sync unit, so the reference must not be kept beyond the session's
// life.
DocumentWork &Session::documentWork() { return m_sync->work(); }

Items Session::orderedChats(const QString &order) const { return m_preferences->orderedChats(order); }
bool Session::canMove(const QString &id, const QString &target, const QString &order) const
{
    return m_preferences->canMove(id, target, order);
}
bool Session::reorder(const QString &id, const QString &target, bool after, const QString &order)
{
    return m_preferences->reorder(id, target, after, order);
}
void Session::pin(const QString &chatID) { m_preferences->pin(chatID); }

// A reference to the live table, not a snapshot: adoptSpace() and keepDrafts() can change it, so
// no iterator should be held across them.
const QHash<QString, ChatDraft *> &Session::drafts() const { return m_drafts->all(); }

void Session::keepDrafts(const std::function<bool(const QString &key)> &keep) { m_drafts->keepOnly(keep); }
