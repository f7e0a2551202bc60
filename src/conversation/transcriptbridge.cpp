/*
 * Answers requests from the transcript page. TranscriptChannel::post() wraps a request as a Call
 * for handle(), which checks it and answers at once or starts work that answers later: a save
 * waits in m_saves until saveChosen() or saveCancelled() brings back its token, and a fetch waits
 * for the session's API. Answers leave through reply() and return to the page by the channel's
 * replied signal. setAttached(true) must come first, because the bridge starts detached and
 * refuses calls until then.
 */
#include "transcriptbridge.h"

#include "core/fault.h"
#include "core/item.h"
#include "core/session.h"
#include "clipboard.h"
#include "links.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

namespace {

const QString denied = QStringLiteral("denied");
const QString unavailable = QStringLiteral("unavailable");

bool knownAction(const QString &action)
{
    // A new action needs an entry here and a branch in handle(); with the entry alone it would
    // reach the final else there and be fetched from the API.
    static const QStringList actions{QStringLiteral("copy"), QStringLiteral("reader"), QStringLiteral("zoom"),
                                     QStringLiteral("link"), QStringLiteral("save"), QStringLiteral("error"),
                                     QStringLiteral("attachment"), QStringLiteral("artifact")};
    return actions.contains(action);
}

} // namespace

TranscriptBridge::TranscriptBridge(Session *session, QObject *parent) : Controller(session, parent) {}

TranscriptBridge::~TranscriptBridge()
{
    // Requests in flight end here, while this object is still whole.
    close();
}

QUrl TranscriptBridge::downloads() const
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

void TranscriptBridge::setGeneration(int generation)
{
    if (m_generation == generation)
        return;
    m_generation = generation;
    // Saves still waiting belong to the old page load. Without their entries, a file chosen later
    // in a dialog that is still open is not written.
    m_saves.clear();
}

void TranscriptBridge::setAttached(bool attached)
{
    m_attached = attached;
    if (!attached)
        m_saves.clear();
}

void TranscriptBridge::reply(int generation, const QString &id, const QJsonValue &value, const QString &error)
{
    // Compared when the answer is ready, not when the call came in, so a fetch that outlasts a
    // reload is dropped here.
    if (generation != m_generation || !m_attached)
        return;
    emit replied(generation, id, error.isEmpty() ? value : QJsonValue(), error);
}

void TranscriptBridge::handle(const Call &call)
{
    // The checks in order; the first that fails refuses the call.
    Session *s = session();
    const QJsonObject body = call.body.toObject();
    const QJsonValue action = body.value(QStringLiteral("action"));
    const QJsonValue payloadValue = body.value(QStringLiteral("payload"));
    // A call that is stale or arrives while detached is refused too, but reply() drops that
    // refusal, so the page hears "denied" only for a call of its current load.
    if (!call.mainFrame || !s || !m_attached || call.generation != m_generation || !call.body.isObject()
        || !action.isString() || !payloadValue.isObject() || !knownAction(action.toString())) {
        reply(call.generation, call.id, {}, denied);
        return;
    }
    const QString name = action.toString();
    const QJsonObject payload = payloadValue.toObject();
    const Item args(payload);
    if (name == QLatin1String("copy")) {
        copyText(args[QStringLiteral("text")]);
        reply(call.generation, call.id, true);
    } else if (name == QLatin1String("reader")) {
        s->setReaderOpen(args.yes(QStringLiteral("open")));
        reply(call.generation, call.id, true);
    } else if (name == QLatin1String("zoom")) {
        emit zoomRequested(args.yes(QStringLiteral("open")));
        reply(call.generation, call.id, true);
    } else if (name == QLatin1String("link")) {
        link(call, payload);
    } else if (name == QLatin1String("save")) {
        save(call, payload);
    } else if (name == QLatin1String("error")) {
        // The page reports a failure of its own; the report itself succeeded, hence the value
        // true.
        s->flash(l("暂时无法打开文件", "File unavailable"));
        reply(call.generation, call.id, true);
    } else {
        // attachment, artifact: only for the open chat, checked again when the answer comes.
        const QString thread = s->thread();
        if (thread.isEmpty() || args[QStringLiteral("t")] != thread) {
            reply(call.generation, call.id, {}, denied);
            return;
        }
        fetch(call.generation, call.id, name, payload);
    }
}

void TranscriptBridge::link(const Call &call, const QJsonObject &payload)
{
    const QString text = Item(payload)[QStringLiteral("url")];
    // Strict parsing refuses a malformed address instead of repairing it: one with a raw space in
    // its path is invalid here.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || !lvBrowserLink(url)) {
        reply(call.generation, call.id, {}, denied);
        return;
    }
    if (QDesktopServices::openUrl(url))
        reply(call.generation, call.id, true);
    else
        reply(call.generation, call.id, {}, unavailable);
}

void TranscriptBridge::save(const Call &call, const QJsonObject &payload)
{
    const Item args(payload);
    // Decoded before the dialog is requested, so bad data is refused without asking the user for a
    // file.
    const std::optional<QByteArray> bytes = strictBase64(args[QStringLiteral("data")]);
    if (!bytes) {
        reply(call.generation, call.id, {}, QStringLiteral("invalid"));
        return;
    }
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Stored before the signal goes out, since a directly connected slot may call saveChosen()
    // with the token right away.
    m_saves.insert(token, PendingSave{call.generation, call.id, *bytes});
    emit saveRequested(token, saveName(args[QStringLiteral("name")]));
}

void TranscriptBridge::saveChosen(const QString &token, const QUrl &file)
{
    // Taking removes the entry, so a second outcome for the same token finds a default one with an
    // empty id and does nothing.
    const auto pending = m_saves.take(token);
    if (pending.id.isEmpty())
        return;
    if (!file.isLocalFile()) {
        reply(pending.generation, pending.id, true);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(). If opening or
    // writing fails, an existing file keeps its content.
    QSaveFile out(file.toLocalFile());
    const bool written = out.open(QIODevice::WriteOnly) && out.write(pending.bytes) == pending.bytes.size() && out.commit();
    if (written)
        reply(pending.generation, pending.id, true);
    else
        reply(pending.generation, pending.id, {}, QStringLiteral("save"));
}

void TranscriptBridge::saveCancelled(const QString &token)
{
    // Cancelling is a normal outcome, so the page gets true and no error.
    const auto pending = m_saves.take(token);
    if (!pending.id.isEmpty())
        reply(pending.generation, pending.id, true);
}

// The arguments are taken by value because the coroutine outlives the call in handle(), whose
// references may be gone when the answer comes.
QCoro::Task<> TranscriptBridge::fetch(int generation, QString id, QString path, QJsonObject payload)
{
    // Taken before the wait, so that the catch block can ask whether the bridge is still live
    // before it replies.
    const Lifetime::Ticket ticket = lifetime().ticket();
    Session *s = session();
    const QString chat = payload.value(QStringLiteral("t")).toString();
    // The page names the chat, never the space: the request goes to the current one.
    payload.insert(QStringLiteral("s"), s->space());
    try {
        const Item answer = co_await lifetime()(s->api(path, payload, lifetime().token()));
        // Read again because the session may have gone, or another chat been opened, during the
        // wait; an answer for the earlier chat is not delivered.
        s = session();
        if (!s || s->thread() != chat)
            reply(generation, id, {}, unavailable);
        else
            reply(generation, id, answer.fields());
    } catch (...) {
        // Closing (the view went away) ends quietly; any other failure is "unavailable".
        if (ticket.live())
            reply(generation, id, {}, unavailable);
    }
}

QString TranscriptBridge::saveName(const QString &name)
{
    // Cuts at both kinds of separator on every platform: "a/b\c.txt" gives "c.txt", and "dir/"
    // gives an empty name.
    QString last = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString clean;
    clean.reserve(last.size());
    for (const QChar c : last) {
        // Format characters, such as the right-to-left override, are invisible but can change how
        // a name reads.
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format && c != QChar(0x7F))
            clean.append(c);
    }
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    return clean.trimmed();
}

std::optional<QByteArray> TranscriptBridge::strictBase64(const QString &text)
{
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    // Padding makes the length a multiple of four: "QUI=" passes and gives "AB", "QUI" is refused.
    // Empty text passes and gives an empty array, not nullopt.
    if (text.size() % 4 != 0 || !alphabet.match(text).hasMatch())
        return std::nullopt;
    // The decoder must agree as well, since $ in the pattern also matches before a final line
    // break, as in "AAA" followed by one.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

TranscriptChannel::TranscriptChannel(TranscriptBridge *bridge, QObject *parent) : QObject(parent), m_bridge(bridge)
{
    // With this as context, the connection ends when either the bridge or the channel is
    // destroyed.
    connect(bridge, &TranscriptBridge::replied, this,
            [this](int generation, const QString &id, const QJsonValue &value, const QString &error) {
                emit replied(generation, id, value.toVariant(), error);
            });
}

void TranscriptChannel::post(int generation, const QString &id, const QJsonValue &body)
{
    // The pointer turns null when the bridge is destroyed; a call posted after that gets no
    // answer.
    if (m_bridge)
        m_bridge->handle({generation, id, body, true});
}
