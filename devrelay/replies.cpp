// Simulated replies and the other changes that time brings.
#include "store.h"

#include <algorithm>

namespace devrelay {

namespace {
// Each phase lasts long enough for the client's 0.35 s polling to see it.
constexpr Store::Millis kRunning = 1500;
constexpr Store::Millis kChunk = 450;
constexpr int kChunks = 6;
// Added per finished reply: the first figure for windows of up to 300 minutes, the second for
// longer ones.
constexpr double kPercentPerReply5h = 1.5;
constexpr double kPercentPerReplyWeek = 0.4;

QStringList chunksOf(const QString &text)
{
    // Word-aligned pieces, so the reply grows the way a streamed answer does.
    const QStringList words = text.split(QLatin1Char(' '));
    // Rounds up so that there are at most kChunks pieces: 13 words give (13 + 5) / 6 = 3 per
    // piece, so five pieces. An empty text still splits into one empty word, so the list is never
    // empty.
    const qsizetype per = std::max<qsizetype>(1, (words.size() + kChunks - 1) / kChunks);
    QStringList chunks;
    for (qsizetype i = 0; i < words.size(); i += per) {
        QString piece = words.mid(i, per).join(QLatin1Char(' '));
        // Puts back the space that split removed between two pieces, so that the joined pieces
        // equal the original text.
        if (i + per < words.size())
            piece += QLatin1Char(' ');
        chunks.append(piece);
    }
    return chunks;
}
} // namespace

void Store::scheduleReply(const QString &t, const QString &m, const QString &text,
                          const QList<StoredFile> &artifacts)
{
    const Message *msg = message(m);
    if (!msg || !chat(t))
        return;
    ReplyJob job;
    job.t = t;
    job.m = m;
    job.chunks = chunksOf(text);
    job.artifacts = artifacts;
    // The job picks up where the message stands: 0 waits in the queue, 1 is running, 2 is
    // streaming. In phase 2 the first piece counts as already shown, so advance goes on with the
    // second.
    job.phase = msg->state == QLatin1String("queued") ? 0 : msg->state == QLatin1String("running") ? 1 : 2;
    job.shown = job.phase == 2 ? 1 : 0;
    jobs_.append(job);
}

void Store::armReplies(const QString &user, Millis now)
{
    // Replies queued behind each other in the demo: the second waits for the first.
    Millis start = now;
    // `start` adds up over the user's jobs. From 0, a running job streams at 1500 and, with six
    // pieces, ends at 1500 + 6 * 450 = 4200; a queued one after it starts running at 1500 + 3000 =
    // 4500. Jobs already armed keep their times, so signing in again doesn't restart them.
    for (ReplyJob &job : jobs_) {
        const Chat *c = chat(job.t);
        if (job.armed || !c || c->u != user)
            continue;
        job.armed = true;
        start += job.phase == 0 ? 2 * kRunning : kRunning;
        job.next = start;
    }
}

// Takes one step of a job. False tells tick to drop it, either because the reply is finished or
// because its chat or message is gone.
bool Store::advance(ReplyJob &job)
{
    Chat *c = chatRecord(job.t);
    Message *m = messageRecord(job.m);
    if (!c || !m)
        return false;
    switch (job.phase) {
    case 0:
        c->status = QStringLiteral("running");
        m->state = QStringLiteral("running");
        job.phase = 1;
        // Counted from the time the step was due, not from the current time, so a late tick
        // doesn't stretch the timeline.
        job.next += kRunning;
        break;
    case 1:
        m->state = QStringLiteral("streaming");
        m->reply = job.chunks.value(0);
        job.shown = 1;
        job.phase = 2;
        job.next += kChunk;
        break;
    default:
        if (job.shown < job.chunks.size()) {
            m->reply += job.chunks.at(job.shown++);
            job.next += kChunk;
        } else {
            m->artifacts = job.artifacts;
            numberFiles(*m);
            // The reply is dated by when it was due, in seconds, even if the tick came much later.
            finishReply(*c, *m, job.next / 1000);
            touchSpace(c->space);
            return false;
        }
        break;
    }
    touchSpace(c->space);
    return true;
}

void Store::finishReply(Chat &chat, Message &message, qint64 atSec)
{
    message.state = QStringLiteral("done");
    chat.status = QStringLiteral("done");
    chat.updated = atSec;

    const Project *p = project(chat.p);
    const QString device = p ? p->d : QString();
    Run run;
    run.space = chat.space;
    run.u = message.u;
    run.agent = chat.agent;
    run.model = chat.model;
    run.d = device;
    run.p = chat.p;
    // An invented figure that grows with the texts: a reply of 100 characters to a question of 50
    // gives 900 + 400 + 100 = 1400.
    run.tokens = 900 + 4 * message.reply.size() + 2 * message.q.size();
    run.at = atSec;
    runs_.append(run);

    for (Device &d : devices_) {
        if (d.id != device)
            continue;
        for (Agent &a : d.agents) {
            if (a.id != chat.agent)
                continue;
            for (QuotaWindow &w : a.windows)
                w.usedPercent += w.durationMins <= 300 ? kPercentPerReply5h : kPercentPerReplyWeek;
        }
    }
}

void Store::resetWindows(qint64 nowSec)
{
    for (Device &d : devices_) {
        bool changed = false;
        for (Agent &a : d.agents) {
            for (QuotaWindow &w : a.windows) {
                // A window without a positive length has to be skipped, because the loop below
                // would never get past nowSec.
                if (w.durationMins <= 0 || w.resetsAt > nowSec)
                    continue;
                // Several periods may have passed: with 300 minutes (18000 s), a reset at 1000 and
                // now at 40000, it steps to 19000, 37000 and 55000.
                while (w.resetsAt <= nowSec)
                    w.resetsAt += qint64(w.durationMins) * 60;
                w.usedPercent = 0;
                changed = true;
            }
        }
        if (changed)
            touchSpace(d.space);
    }
}

void Store::ageRuns(qint64 nowSec)
{
    // A run that moves to an older period changes "daily" and "stats" without any request:
    // mark its space changed so the revision follows.
    QHash<QString, QByteArray> periods;
    for (const Run &run : runs_) {
        const qint64 age = run.at > nowSec ? -1 : (nowSec - run.at) / 86400;
        // One letter per run, in the order of runs_: 'f' for the future, '0' to '6' for the age in
        // full 24-hour days, 'w' for 7 to 29 days, 'o' for older. A space's string changes when a
        // run crosses one of these limits or a new run is added.
        periods[run.space].append(char(age < 0 ? 'f' : age < 7 ? '0' + age : age < 30 ? 'w' : 'o'));
    }
    for (auto it = periods.cbegin(); it != periods.cend(); ++it) {
        // A space seen for the first time has nothing to compare with and isn't marked.
        auto old = runPeriods_.constFind(it.key());
        if (old != runPeriods_.cend() && old.value() != it.value())
            touchSpace(it.key());
    }
    runPeriods_ = periods;
}

void Store::tick(Millis now)
{
    // `i` moves on only past a job that stays, since removeAt shifts the next one into its place.
    for (qsizetype i = 0; i < jobs_.size();) {
        ReplyJob &job = jobs_[i];
        bool alive = true;
        // Takes every step that is due, so after a long gap one tick can bring a reply from queued
        // to done.
        while (alive && job.armed && job.next <= now)
            alive = advance(job);
        if (alive)
            ++i;
        else
            jobs_.removeAt(i);
    }
    // Both come after the jobs, because a reply that finishes above adds quota use and a run that
    // they have to take into account.
    resetWindows(now / 1000);
    ageRuns(now / 1000);
}

} // namespace devrelay
