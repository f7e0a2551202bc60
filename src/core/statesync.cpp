/*
 * Keeps the client's copy of the service's document current and spreads each change through the
 * session. A start-up handshake leads into a polling loop, whose conditional refreshes are
 * numbered so that outdated answers are dropped. A large answer has its values, changes and
 * controller jobs prepared on a worker, a small one is prepared while it is applied. Applying
 * compares the answer with the old document first and replaces it afterwards, so the order of
 * those steps matters. Signing out empties the same state and makes requests under way stale.
 */
#include "statesync.h"

#include "assign.h"
#include "graphemes.h"
#include "heap.h"
#include "session.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A document with at least this many chats and messages is prepared on a worker: its values
// and change set take milliseconds per thousand records, time the GUI thread needs for frames.
constexpr qsizetype workerRecords = 500;

// Missing lists count as empty. 300 chats and 199 messages make 499 and stay on the calling
// thread, one more message sends the document to a worker.
qsizetype records(const Item &answer)
{
    const QJsonObject &fields = answer.fields();
    return fields.value(QStringLiteral("threads")).toArray().size()
        + fields.value(QStringLiteral("messages")).toArray().size();
}

StateSync::Prepared prepareWith(const Item &answer, const std::shared_ptr<const StateValues> &before,
                                const QList<DocumentWork::Job> &jobs)
{
    // The jobs run on the values just computed, and what they return is kept in the result until
    // apply() calls it on its own thread.
    StateSync::Prepared out = StateSync::prepare(answer, before);
    out.deliveries = DocumentWork::run(jobs, {*out.values, out.changes, answer});
    return out;
}

QCoro::Task<StateSync::Prepared> prepareAside(QThreadPool *pool, Item answer, std::shared_ptr<const StateValues> before,
                                              QList<DocumentWork::Job> jobs)
{
    // Everything is taken by value and moved on, so the worker has its own hold on the document
    // and the earlier values even if the session replaces them meanwhile.
    co_return co_await QtConcurrent::run(pool, &prepareWith, std::move(answer), std::move(before), std::move(jobs));
}

} // namespace

StateSync::StateSync(Session &session, const Timings &timings, QObject *parent)
    : QObject(parent), m_session(session), m_timings(timings), m_work(session.m_options.documentWorkers()),
      m_values(StateValues::of(Item()))
{
    // The change set starts as "from the empty values to the empty values", so its serials agree
    // with m_values from the beginning.
    m_changes.from = m_changes.to = m_values->serial;
    m_trim.setSingleShot(true);
    m_trim.setInterval(m_timings.trimAfter);
    connect(&m_trim, &QTimer::timeout, this, &heap::returnFreePages);
}

StateSync::Prepared StateSync::prepare(const Item &state, const std::shared_ptr<const StateValues> &before)
{
    Prepared out;
    out.values = StateValues::of(state);
    // Without earlier values the document is compared with an empty one, so its whole content
    // counts as new.
    out.changes = StateChanges::between(before ? *before : *StateValues::of(Item()), *out.values);
    return out;
}

void StateSync::setState(const Item &value) { setState(value, {}); }

void StateSync::setState(const Item &value, Prepared prepared)
{
    // A document with the revision of the one held is compared in full; another revision
    // means other content.
    if (value[QStringLiteral("revision")] == m_state[QStringLiteral("revision")] && value.fields() == m_state.fields())
        return;
    // Prepared after other values than those held (or not at all): made again here.
    if (!prepared.values || prepared.changes.from != m_values->serial)
        prepared = prepare(value, m_values);
    // Document, values and changes are swapped together before the signal, so a listener never
    // sees a new document with old values.
    Item old = std::exchange(m_state, value);
    std::shared_ptr<const StateValues> oldValues = std::exchange(m_values, std::move(prepared.values));
    StateChanges oldChanges = std::exchange(m_changes, std::move(prepared.changes));
    ++m_generation;
    emit stateChanged();
    // The previous objects are handed off for release after the listeners have run.
    heap::releaseElsewhere(std::move(old));
    heap::releaseElsewhere(std::move(oldValues));
    heap::releaseElsewhere(std::move(oldChanges));
}

Item StateSync::prefsAfter(const Item &answer, bool wasSignedIn) const
{
    // Used both for the worker's jobs and for apply(), so the two follow the same rule on whether
    // local preferences outrank the answer's.
    if (wasSignedIn && m_session.editing())
        return m_session.prefs();
    return answer.obj(QStringLiteral("user")).obj(QStringLiteral("prefs"));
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
        // A session that closes during the wait ends the handshake quietly, without marking it
        // ready or offline.
        co_await m_lifetime(m_session.cookieLoaded());
    } catch (const Cancelled &) {
        co_return;
    }
    try {
        const Item info = co_await m_lifetime(m_session.api(QStringLiteral("info")));
        setOtp(info.yes(QStringLiteral("otp")));
        setCodeLogin(info.yes(QStringLiteral("codeLogin")));
        // Comes after the two sign-in options are set, so those are known even if the stored
        // cookie turns out to be rejected.
        if (m_session.hasToken())
            co_await m_lifetime(refresh());
        setOffline(false);
    } catch (const Fault &fault) {
        // The failure may come from closing, and then no state is changed any more.
        if (!alive.live())
            co_return;
        // A stored cookie that the service rejected has already signed out locally.
        setOffline(!(!m_session.hasToken() && fault.key == QLatin1String("auth")));
    } catch (...) {
        if (!alive.live())
            co_return;
        setOffline(true);
    }
    // Reached after failures too: ready says that the first attempt has ended. poll() starts
    // another one while offline and signed out.
    setReady(true);
}

QCoro::Task<> StateSync::refresh(std::stop_token stop)
{
    // Raising the number outdates the refreshes before this one. Thread and number are remembered
    // here because both can change during the waits below.
    const qint64 sentEpoch = ++m_epoch;
    const QString sentThread = m_session.thread();
    const QJsonObject body{
        {QStringLiteral("t"), sentThread},
        {QStringLiteral("conditional"), true},
        {QStringLiteral("revision"), m_state[QStringLiteral("revision")]},
    };
    const Item answer = co_await m_lifetime(m_session.api(QStringLiteral("state"), body, stop));
    // Stays empty for a small, unchanged or already outdated answer; apply() prepares the values
    // itself if it needs them.
    Prepared prepared;
    if (!answer.yes(QStringLiteral("unchanged")) && records(answer) >= workerRecords && m_epoch == sentEpoch
        && m_session.thread() == sentThread) {
        // The jobs get the preferences that apply() is going to set, not those in force now, so
        // their results fit the new document.
        QList<DocumentWork::Job> jobs = m_work.jobs(prefsAfter(answer, m_session.signedIn()));
        prepared = co_await m_lifetime(
            prepareAside(m_work.workers(), answer, m_values, std::move(jobs)));
        // A stop that came while the worker ran still counts: the prepared result is given up and
        // the document is not applied.
        if (stop.stop_requested()) {
            heap::releaseElsewhere(std::move(prepared));
            throw Cancelled();
        }
    }
    // Number and thread are checked again in there, since both may have changed during the
    // worker's run.
    applyAnswer(answer, sentEpoch, sentThread, std::move(prepared));
}

bool StateSync::applyAnswer(const Item &answer, qint64 sentEpoch, const QString &sentThread, Prepared prepared)
{
    if (m_epoch != sentEpoch || m_session.thread() != sentThread) {
        heap::releaseElsewhere(std::move(prepared));
        return false;
    }
    if (answer.yes(QStringLiteral("unchanged"))) {
        // An unchanged document is still an answer, so it ends the offline state.
        setOffline(false);
        return false;
    }
    apply(answer, m_session.signedIn(), std::move(prepared));
    return true;
}

void StateSync::apply(const Item &answer, bool wasSignedIn, Prepared prepared)
{
    Session &s = m_session;
    // The derived values are announced once, after the document and the preferences are in.
    const Session::Batch batch(s);
    const QString space = answer[QStringLiteral("s")];
    // Another document may have gone in while the worker ran. If the changes start at serial 7 and
    // the values held are now 8, they describe the wrong step and are computed again here.
    // prepare() creates no deliveries, so the results of the jobs are dropped along with them.
    if (!prepared.values || prepared.changes.from != m_values->serial) {
        heap::releaseElsewhere(std::exchange(prepared, prepare(answer, m_values)));
    }
    const StateValues &now = *prepared.values;

    // 1. Navigation reset.
    if (wasSignedIn
        && (space != m_space || (!s.thread().isEmpty() && answer[QStringLiteral("t")] != s.thread())
            || (!s.project().isEmpty() && !now.projectAt.contains(s.project())))) {
        s.resetNavigation();
    }

    // Read before setSpace() replaces the old space, and after the navigation reset, which leaves
    // m_space alone.
    const bool sameSpace = wasSignedIn && space == m_space;

    // 2. Reply notice: the first chat of the answer that was replying and is done now.
    if (sameSpace && s.prefs().yes(QStringLiteral("alerts"))) {
        // Keeps the lowest position in the new chat list, whatever order the ids come in. With
        // finished chats at 4 and then 2, first becomes 4 and then 2, and only the chat at 2 is
        // announced. A chat that is gone gives -1 and is passed over.
        qsizetype first = -1;
        for (const QString &id : std::as_const(m_values->replying)) {
            const qsizetype at = now.chatAt.value(id, -1);
            if (at >= 0 && (first < 0 || at < first) && now.chats.at(at)[QStringLiteral("status")] == QLatin1String("done"))
                first = at;
        }
        if (first >= 0)
            s.flash(s.l(QStringLiteral("回复已完成"), QStringLiteral("Reply ready")) + QStringLiteral(" · ")
                    + firstCharacters(now.chats.at(first)[QStringLiteral("title")], 32));
    }

    // 3. Drafts survive only for projects and chats the answer still has.
    if (sameSpace && !s.drafts().isEmpty()) {
        s.keepDrafts([&now](const QString &key) {
            // Strips the two-character prefix: "p/7" looks for project 7 and "t/7" for chat 7. A
            // key with another prefix is not kept.
            const QString id = key.mid(2);
            return key.startsWith(QLatin1String("p/")) ? now.projectAt.contains(id)
                : key.startsWith(QLatin1String("t/")) ? now.chatAt.contains(id)
                                                      : false;
        });
    } else if (!sameSpace) {
        s.keepDrafts([](const QString &) { return false; });
    }

    // 4. Space.
    setSpace(space);
    // 5. Preferences, unless a save is pending: the local ones stay as the user set them.
    s.setPrefs(prefsAfter(answer, wasSignedIn));
    // What the controllers prepared with the document is theirs before they hear of it.
    QList<DocumentWork::Delivery> deliveries = std::exchange(prepared.deliveries, {});
    for (const DocumentWork::Delivery &deliver : std::as_const(deliveries))
        deliver();
    heap::releaseElsewhere(std::move(deliveries));
    // 6, 7, 8.
    setState(answer, std::move(prepared));
    // Needs the new document in place, so it follows setState().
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
    // Covers a handshake that has not finished, or one that ended offline with nobody signed in.
    if (!m_ready || (m_offline && !m_session.signedIn()))
        co_await m_lifetime(begin());
    for (;;) {
        if (stop.stop_requested())
            co_return;
        // Chosen anew in each round, so the pace changes with the next sleep when work begins or
        // ends.
        const auto interval = m_session.inProgress() ? m_timings.pollBusy : m_timings.pollIdle;
        co_await m_lifetime(m_timings.pause(interval, stop));
        // Signed out, the loop idles without requests and picks up again after a sign-in; on a
        // stop it ends at the top.
        if (!m_session.signedIn() || stop.stop_requested())
            continue;
        try {
            co_await m_lifetime(refresh(stop));
        } catch (...) {
            // Closing ends the loop by passing the exception on. After other failures the loop
            // survives and the next round tries again.
            if (!alive.live())
                throw;
            // A stopped refresh, or one that left the user signed out, is no sign of a lost
            // connection.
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
        // The request may fail without keeping the user signed in: the local state is cleared
        // either way, and the flag only adds a message.
        failed = true;
    }
    // Goes before the message, because it resets the notice.
    clear();
    if (failed)
        m_session.flash(m_session.l(QStringLiteral("已在本机退出"), QStringLiteral("Signed out locally")));
}

void StateSync::clear()
{
    Session &s = m_session;
    // Holds back the derived values while the fields are emptied one by one, so they are announced
    // once for the whole sign-out.
    const Session::Batch batch(s);
    s.keepDrafts([](const QString &) { return false; });
    // An answer still on its way was sent under the old number and is dropped, so it cannot
    // restore the document cleared here.
    ++m_epoch;
    s.saveCookie(QString());
    s.setSheet(QString());
    setSpace(QString());
    s.setThread(QString());
    s.setProject(QString());
    s.setScreen(QStringLiteral("library"));
    // If the document is empty already, setState() finds it equal and sends no signal, so clearing
    // twice does no extra work there.
    setState(Item());
    s.forgetPrefs();
    s.setNotice(QString());
    setOffline(false);
}
