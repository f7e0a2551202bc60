/*
 * Reads the session into two results: a short list of strings that can be compared with an earlier
 * one, and the JSON object for the page. Both look up the project through folderOf() and take the
 * chat's messages or revision from the same state document. Nothing is cached or written back, so
 * each call reflects the session as it is then.
 */
#include "transcriptinfo.h"

#include "core/item.h"
#include "core/session.h"
#include "shell/shell.h"

#include <QJsonArray>
#include <cmath>

namespace {

const QString idKey = QStringLiteral("id");

// The project by id, scanned in the document's JSON without building an Item per entry.
QJsonObject findById(const QJsonValue &list, const QString &id)
{
    // An entry without an "id" reads as an empty string, so an empty id would match it; returning
    // first prevents that.
    if (id.isEmpty())
        return {};
    for (const QJsonValue &value : list.toArray()) {
        const QJsonObject object = value.toObject();
        if (object.value(idKey).toString() == id)
            return object;
    }
    return {};
}

QJsonObject folderOf(const Session &s)
{
    return findById(s.state().fields().value(QStringLiteral("projects")), s.project());
}

} // namespace

namespace transcriptinfo {

QStringList signature(const Session &s, bool light)
{
    const Item &state = s.state();
    // No message is compared here: an edit inside the list shows only if "revision" or another of
    // these strings changes with it.
    return {s.thread(),
            Item(folderOf(s)).title(),
            state[QStringLiteral("t")],
            state[QStringLiteral("revision")],
            s.lang(),
            s.readerOpen() ? QStringLiteral("true") : QStringLiteral("false"),
            light ? QStringLiteral("true") : QStringLiteral("false"),
            QString::number(s.prefs().num(QStringLiteral("color")))};
}

QJsonObject build(const Session &s, bool light)
{
    const Item &state = s.state();
    const QString thread = s.thread();
    const QString documentChat = state[QStringLiteral("t")];
    // While the document still belongs to another chat, its messages must not appear under this
    // one: the list stays empty and, if a chat is open, "loading" below is true.
    const QJsonArray messages = documentChat == thread
        ? state.fields().value(QStringLiteral("messages")).toArray()
        : QJsonArray();
    const Item chat = s.current();
    const Item folder(folderOf(s));
    const QString agent = chat[QStringLiteral("agent")];
    return {{QStringLiteral("t"), thread},
            {QStringLiteral("messages"), messages},
            {QStringLiteral("agent"), agent},
            {QStringLiteral("model"), chat[QStringLiteral("model")]},
            {QStringLiteral("name"), Shell::agentName(agent)},
            {QStringLiteral("email"), s.user()[QStringLiteral("email")]},
            {QStringLiteral("project"), folder.title()},
            {QStringLiteral("temporary"), folder.yes(QStringLiteral("temporary"))},
            {QStringLiteral("lang"), s.lang()},
            {QStringLiteral("loading"), !thread.isEmpty() && documentChat != thread},
            {QStringLiteral("reader"), s.readerOpen()},
            {QStringLiteral("light"), light},
            {QStringLiteral("accent"), accentText(s.accent())}};
}

QString accentText(const QColor &color)
{
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return QStringLiteral("#ff795e");
    // The components are 16-bit fractions; the nudge keeps 121/255 from truncating to 120.
    const auto part = [](quint16 value) { return int(std::trunc(double(value) / 65535.0 * 255.0 + 1e-9)); };
    // Truncation, not rounding, decides the digits: a component of 32768 scales to about 127.5 and
    // is written 7f, where rounding would give 80.
    const QRgba64 wide = rgb.rgba64();
    return QString::asprintf("#%02x%02x%02x", part(wide.red()), part(wide.green()), part(wide.blue()));
}

} // namespace transcriptinfo
