// State synchronisation: the start-up handshake, the conditional refresh with its guards and
// the order in which a new document is applied, the polling loop, signing out.
#include "session.h"

#include <QCoroTimer>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <chrono>

namespace {

// The first `count` characters as a person sees them (grapheme clusters).
QString firstCharacters(const QString &text, int count)
{
    // Steps over whole clusters, so a cut never splits an emoji or a letter from its combining
    // mark. The finder reports -1 once it is past the end: "abc" with a count of 5 gives the
    // boundaries 1, 2, 3, then -1, and the text comes back uncut.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

// One single-shot sleep that a stop request ends early.
QCoro::Task<> sleepFor(std::chrono::milliseconds interval, std::stop_token stop)
{
    // The timer lives in the coroutine frame and is declared before the stop callback, so the
    // callback is unregistered before the timer is destroyed.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(interval);
    const std::stop_callback wake(stop, [&timer] {
        // A stop may be requested from another thread, while a QTimer must be started from its
        // own. The queued call moves the restart there, and Qt drops it if the timer is gone by
        // then.
        QMetaObject::invokeMethod(&timer, [&timer] { timer.start(0); }, Qt::QueuedConnection);
    });
    co_await timer;
}

} // namespace

QCoro::Task<> Session::begin()
{
    // The session may be destroyed while the coroutine is suspended, so the guarded pointer is
    // tested before members are touched again.
    const QPointer<Session> self(this);
    co_await cookieLoaded();
    if (!self || m_closing)
        co_return;
    try {
        const Item info = co_await api(QStringLiteral("info"));
        setOtp(info.yes(QStringLiteral("otp")));
        setCodeLogin(info.yes(QStringLiteral("codeLogin")));
        // Without a cookie there is no document to fetch, and the answer to "info" alone proves
        // that the service is reachable.
        if (!m_token.isEmpty())
            co_await refresh();
        setOffline(false);
    } catch (const Fault &fault) {
        if (!self || m_closing)
            co_return;
        // A stored cookie that the service rejected has already signed out locally.
        setOffline(!(m_token.isEmpty() && fault.key == QLatin1String("auth")));
    } catch (...) {
        if (!self || m_closing)
            co_return;
        setOffline(true);
    }
    // Set after a failure too: ready means that the first attempt is over, not that it worked.
    // poll() then repeats the handshake only while offline and signed out.
    setReady(true);
}

void Session::retry()
{
    begin();
}

QCoro::Task<> Session::refresh(std::stop_token stop)
{
    // Each refresh takes a new number, which makes those still under way stale. If one was sent as
    // 5 and another as 6, the answer to 5 no longer matches m_epoch and is dropped, whichever
    // arrives first.
    const qint64 sentEpoch = ++m_epoch;
    const QString sentThread = m_thread;
    // The revision held tells the service what this side already has, so it can answer "unchanged"
    // instead of sending the document again.
    const QJsonObject body{
        {QStringLiteral("t"), sentThread},
        {QStringLiteral("conditional"), true},
        {QStringLiteral("revision"), m_state[QStringLiteral("revision")]},
    };
    const Item answer = co_await api(QStringLiteral("state"), body, stop);
    applyAnswer(answer, sentEpoch, sentThread);
}

bool Session::applyAnswer(const Item &answer, qint64 sentEpoch, const QString &sentThread)
{
    // The thread is compared as well as the number, because opening another chat while the request
    // ran makes the answer one for the wrong chat.
    if (m_epoch != sentEpoch || m_thread != sentThread)
        return false;
    if (answer.yes(QStringLiteral("unchanged"))) {
        if (m_offline)
            setOffline(false);
        // False means that no document was applied, both for a stale answer and for an unchanged
        // one.
        return false;
    }
    // signedIn() is read before the answer replaces the state, so applyState() can tell a first
    // document from a later one.
    applyState(answer, signedIn());
    return true;
}

void Session::applyState(const Item &answer, bool wasSignedIn)
{
    // The steps below compare the answer with m_space, m_thread, m_project and m_state as they
    // were, so those must not be replaced before the comparisons that read them.
    const QString space = answer[QStringLiteral("s")];
    const Items projectList = answer.list(QStringLiteral("projects"));
    const Items threadList = answer.list(QStringLiteral("threads"));

    // 1. Navigation reset.
    if (wasSignedIn
        && (space != m_space || (!m_thread.isEmpty() && answer[QStringLiteral("t")] != m_thread)
            || (!m_project.isEmpty() && at(projectList, m_project).id().isEmpty()))) {
        // Taken when the space changed, the answer is for another chat than the open one, or the
        // open project is gone from the list. An empty m_thread or m_project means nothing is open
        // and cannot trigger it.
        setSheet(QString());
        setScreen(QStringLiteral("library"));
        setThread(QString());
        setProject(QString());
    }

    // Has to be worked out before setSpace() below, after which the two spaces would always be
    // equal.
    const bool sameSpace = wasSignedIn && space == m_space;

    // 2. Reply notice: the first chat of the answer that was replying and is done now.
    if (sameSpace && m_prefs.yes(QStringLiteral("alerts"))) {
        // m_state still holds the previous document here, so this collects the chats that were
        // replying before the answer came.
        QSet<QString> wasReplying;
        for (const Item &chat : m_state.list(QStringLiteral("threads")))
            if (replying(chat))
                wasReplying.insert(chat.id());
        if (!wasReplying.isEmpty()) {
            for (const Item &chat : threadList) {
                if (wasReplying.contains(chat.id()) && chat[QStringLiteral("status")] == QLatin1String("done")) {
                    flash(l(QStringLiteral("回复已完成"), QStringLiteral("Reply ready")) + QStringLiteral(" · ")
                          + firstCharacters(chat[QStringLiteral("title")], 32));
                    // One notice per document, even if several replies finished between two polls.
                    break;
                }
            }
        }
    }

    // 3. Drafts survive only for projects and chats the answer still has.
    if (sameSpace) {
        if (!m_drafts.isEmpty()) {
            // Draft keys are a kind prefix plus the id, so project 7 is "p/7" and chat 7 is "t/7"
            // and the two cannot be confused. A key with another prefix is not in the set and its
            // draft goes.
            QSet<QString> keep;
            for (const Item &p : projectList)
                keep.insert(QStringLiteral("p/") + p.id());
            for (const Item &t : threadList)
                keep.insert(QStringLiteral("t/") + t.id());
            dropDrafts([&keep](const QString &key) { return keep.contains(key); });
        }
    } else {
        // After a change of space or a new sign-in no draft is kept, so text written in one space
        // does not turn up in another.
        dropDrafts([](const QString &) { return false; });
    }

    // 4. Space.
    setSpace(space);
    // 5. Preferences, unless a save is pending: the local ones stay as the user set them.
    if (!(wasSignedIn && m_editing))
        setPrefs(answer.obj(QStringLiteral("user")).obj(QStringLiteral("prefs")));
    // 6, 7, 8.
    setState(answer);
    // Follows setState() so that the choice is made with the new document in place.
    selectHomeProject();
    setOffline(false);

    // 9. Language.
    if (wasSignedIn || !m_pendingLanguage) {
        // A missing or unknown language code leaves the current language alone.
        const QString language = m_prefs[QStringLiteral("lang")];
        if (language == QLatin1String("zh") || language == QLatin1String("en"))
            setLang(language);
    } else if (signedIn()) {
        // The first document after a sign-in: the language chosen while signed out wins.
        m_pendingLanguage = false;
        // The flag is cleared first, so later documents take the branch above and the language
        // stored in the preferences counts again.
        pref(QStringLiteral("lang"), m_lang);
    }
}

QCoro::Task<> Session::poll(std::stop_token stop)
{
    const QPointer<Session> self(this);
    // Runs the handshake if it has not finished yet, or if it left the session offline with nobody
    // signed in. A signed-in session that is offline recovers through the refreshes below instead.
    if (!m_ready || (m_offline && !signedIn())) {
        co_await begin();
        if (!self || m_closing)
            co_return;
    }
    for (;;) {
        if (stop.stop_requested())
            co_return;
        // Looks about three times as often while something is in progress, 350 ms against 950 ms,
        // so that running work shows its advance sooner.
        const auto interval = inProgress() ? std::chrono::milliseconds(350) : std::chrono::milliseconds(950);
        co_await sleepFor(interval, stop);
        if (!self || m_closing)
            co_return;
        // While signed out the loop keeps sleeping without sending requests, so polling resumes by
        // itself after a sign-in. A stop goes back to the top, where the loop ends.
        if (!signedIn() || stop.stop_requested())
            continue;
        try {
            co_await refresh(stop);
        } catch (...) {
            if (!self || m_closing)
                co_return;
            // A refresh that was stopped, or that ended with the user signed out, says nothing
            // about the connection. Other failures mark the session offline and the loop tries
            // again after the next sleep.
            if (!stop.stop_requested() && signedIn())
                setOffline(true);
        }
    }
}

void Session::logout()
{
    // The session is passed as a parameter, not captured: the lambda object is gone after this
    // statement, while parameters are copied into the coroutine frame and last as long as it does.
    [](QPointer<Session> self) -> QCoro::Task<> {
        bool failed = false;
        try {
            co_await self->api(QStringLiteral("logout"));
        } catch (...) {
            failed = true;
        }
        if (!self || self->m_closing)
            co_return;
        // Local sign-out happens whether or not the service answered. It also resets the notice,
        // so the message about a failed request has to come after it.
        self->clear();
        if (failed)
            self->flash(self->l(QStringLiteral("已在本机退出"), QStringLiteral("Signed out locally")));
    }(this);
}

void Session::clear()
{
    dropDrafts([](const QString &) { return false; });
    // Makes the answer of a refresh still under way stale, so it cannot bring the old user's
    // document back after the sign-out.
    ++m_epoch;
    saveCookie(QString());
    setSheet(QString());
    setSpace(QString());
    setThread(QString());
    setProject(QString());
    setScreen(QStringLiteral("library"));
    setState(Item());
    setPrefs(Item());
    setNotice(QString());
    setOffline(false);
    m_pendingLanguage = false;
    m_editing = false;
}

void Session::refreshNow()
{
    // Passes a callable that creates the task, with the default stop token of refresh().
    work([this]() { return refresh(); });
}
