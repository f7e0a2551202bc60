#include "statesync.h"

#include "assign.h"
#include "graphemes.h"
#include "heap.h"
#include "session.h"

#include <QCoroTimer>
#include <QSet>
#include <QTimer>

StateSync::StateSync(Session &session, const Timings &timings, QObject *parent)
    : QObject(parent), m_session(session), m_timings(timings)
{
    m_trim.setSingleShot(true);
    m_trim.setInterval(m_timings.trimAfter);
    connect(&m_trim, &QTimer::timeout, this, &heap::returnFreePages);
}

void StateSync::setState(const Item &value)
{
    // A document with the revision of the one held is compared in full; another revision
    // means other content.
    if (value[QStringLiteral("revision")] == m_state[QStringLiteral("revision")] && value.fields() == m_state.fields())
        return;
    Item old = std::exchange(m_state, value);
    ++m_generation;
    emit stateChanged();
    heap::releaseElsewhere(std::move(old));
}

void StateSync::setSpace(const QString &v) { assign(this, m_space, v, &StateSync::spaceChanged); }
void StateSync::setReady(bool v) { assign(this, m_ready, v, &StateSync::readyChanged); }
void StateSync::setOtp(bool v) { assign(this, m_otp, v, &StateSync::otpChanged); }
void StateSync::setCodeLogin(bool v) { assign(this, m_codeLogin, v, &StateSync::codeLoginChanged); }
void StateSync::setOffline(bool v) { assign(this, m_offline, v, &StateSync::offlineChanged); }

QCoro::Task<> StateSync::begin()
{
    const Lifetime::Ticket alive = m_lifetime.ticket();
    try {
        co_await m_lifetime(m_session.cookieLoaded());
    } catch (const Cancelled &) {
        co_return;
    }
    try {
        const Item info = co_await m_lifetime(m_session.api(QStringLiteral("info")));
        setOtp(info.yes(QStringLiteral("otp")));
        setCodeLogin(info.yes(QStringLiteral("codeLogin")));
        if (m_session.hasToken())
            co_await m_lifetime(refresh());
        setOffline(false);
    } catch (const Fault &fault) {
        if (!alive.live())
            co_return;
        // A stored cookie that the service rejected has already signed out locally.
        setOffline(!(!m_session.hasToken() && fault.key == QLatin1String("auth")));
    } catch (...) {
        if (!alive.live())
            co_return;
        setOffline(true);
    }
    setReady(true);
}

QCoro::Task<> StateSync::refresh(std::stop_token stop)
{
    const qint64 sentEpoch = ++m_epoch;
    const QString sentThread = m_session.thread();
    const QJsonObject body{
        {QStringLiteral("t"), sentThread},
        {QStringLiteral("conditional"), true},
        {QStringLiteral("revision"), m_state[QStringLiteral("revision")]},
    };
    const Item answer = co_await m_lifetime(m_session.api(QStringLiteral("state"), body, stop));
    applyAnswer(answer, sentEpoch, sentThread);
}

bool StateSync::applyAnswer(const Item &answer, qint64 sentEpoch, const QString &sentThread)
{
    if (m_epoch != sentEpoch || m_session.thread() != sentThread)
        return false;
    if (answer.yes(QStringLiteral("unchanged"))) {
        setOffline(false);
        return false;
    }
    apply(answer, m_session.signedIn());
    return true;
}

void StateSync::apply(const Item &answer, bool wasSignedIn)
{
    Session &s = m_session;
    // The derived values are announced once, after the document and the preferences are in.
    const Session::Batch batch(s);
    const QString space = answer[QStringLiteral("s")];
    const Items projectList = answer.list(QStringLiteral("projects"));
    const Items threadList = answer.list(QStringLiteral("threads"));

    // 1. Navigation reset.
    if (wasSignedIn
        && (space != m_space || (!s.thread().isEmpty() && answer[QStringLiteral("t")] != s.thread())
            || (!s.project().isEmpty() && at(projectList, s.project()).id().isEmpty()))) {
        s.resetNavigation();
    }

    const bool sameSpace = wasSignedIn && space == m_space;

    // 2. Reply notice: the first chat of the answer that was replying and is done now.
    if (sameSpace && s.prefs().yes(QStringLiteral("alerts"))) {
        QSet<QString> wasReplying;
        for (const Item &chat : m_state.list(QStringLiteral("threads")))
            if (replying(chat))
                wasReplying.insert(chat.id());
        if (!wasReplying.isEmpty()) {
            for (const Item &chat : threadList) {
                if (wasReplying.contains(chat.id()) && chat[QStringLiteral("status")] == QLatin1String("done")) {
                    s.flash(s.l(QStringLiteral("回复已完成"), QStringLiteral("Reply ready")) + QStringLiteral(" · ")
                            + firstCharacters(chat[QStringLiteral("title")], 32));
                    break;
                }
            }
        }
    }

    // 3. Drafts survive only for projects and chats the answer still has.
    if (sameSpace && !s.drafts().isEmpty()) {
        QSet<QString> keep;
        keep.reserve(projectList.size() + threadList.size());
        for (const Item &p : projectList)
            keep.insert(QStringLiteral("p/") + p.id());
        for (const Item &t : threadList)
            keep.insert(QStringLiteral("t/") + t.id());
        s.keepDrafts(keep);
    } else if (!sameSpace) {
        s.keepDrafts({});
    }

    // 4. Space.
    setSpace(space);
    // 5. Preferences, unless a save is pending: the local ones stay as the user set them.
    if (!(wasSignedIn && s.editing()))
        s.setPrefs(answer.obj(QStringLiteral("user")).obj(QStringLiteral("prefs")));
    // 6, 7, 8.
    setState(answer);
    s.selectHomeProject();
    setOffline(false);
    // 9. Language.
    s.adoptLanguage(wasSignedIn);
    // The old document is freed by now, or with the views' next read.
    if (!m_trim.isActive())
        m_trim.start();
}

QCoro::Task<> StateSync::poll(std::stop_token stop)
{
    const Lifetime::Ticket alive = m_lifetime.ticket();
    if (!m_ready || (m_offline && !m_session.signedIn()))
        co_await m_lifetime(begin());
    for (;;) {
        if (stop.stop_requested())
            co_return;
        const auto interval = m_session.inProgress() ? m_timings.pollBusy : m_timings.pollIdle;
        co_await m_lifetime(m_timings.pause(interval, stop));
        if (!m_session.signedIn() || stop.stop_requested())
            continue;
        try {
            co_await m_lifetime(refresh(stop));
        } catch (...) {
            if (!alive.live())
                throw;
            if (!stop.stop_requested() && m_session.signedIn())
                setOffline(true);
        }
    }
}

QCoro::Task<> StateSync::logout()
{
    const Lifetime::Ticket alive = m_lifetime.ticket();
    bool failed = false;
    try {
        co_await m_lifetime(m_session.api(QStringLiteral("logout")));
    } catch (...) {
        if (!alive.live())
            throw;
        failed = true;
    }
    clear();
    if (failed)
        m_session.flash(m_session.l(QStringLiteral("已在本机退出"), QStringLiteral("Signed out locally")));
}

void StateSync::clear()
{
    Session &s = m_session;
    const Session::Batch batch(s);
    s.keepDrafts({});
    ++m_epoch;
    s.saveCookie(QString());
    s.setSheet(QString());
    setSpace(QString());
    s.setThread(QString());
    s.setProject(QString());
    s.setScreen(QStringLiteral("library"));
    setState(Item());
    s.forgetPrefs();
    s.setNotice(QString());
    setOffline(false);
}
