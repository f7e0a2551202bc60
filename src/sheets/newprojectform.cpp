/*
 * Creates or promotes a project and opens it once the session lists it. The fields feed issue and
 * valid; create builds the request body from them, and run sends it, then alternates status polls
 * and waits until the project is ready and present. Duplicate names are looked up in a set that is
 * cached until the session's derived data changes. While a run is under way, m_working makes valid
 * false and so shuts out a second one.
 */
#include "newprojectform.h"

#include "core/graphemes.h"
#include "core/session.h"
#include "core/sleepfor.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

// Gives create() a task of the same type to return when the form is already gone.
QCoro::Task<> nothing() { co_return; }

} // namespace

NewProjectForm::NewProjectForm(QObject *parent) : NewProjectForm(nullptr, parent) {}

NewProjectForm::NewProjectForm(Session *session, QObject *parent)
    : Controller(session, parent), m_devices(new ItemListModel(this))
{
    // Before the views hear of the new document.
    if (Session *s = this->session())
        connect(s, &Session::derivedChanged, this, [this] { m_takenKnown = false; });
    // Qt calls slots in the order of connection, so this must stay after the reset above:
    // otherwise bindings that reread issue would be answered from the old name set.
    follow(&NewProjectForm::changed, {&Session::derivedChanged});
    const auto listDevices = [this] {
        if (const Session *s = this->session())
            m_devices->setItems(s->creatableDevices());
    };
    if (Session *s = this->session())
        connect(s, &Session::derivedChanged, this, listDevices);
    listDevices();
}

QString NewProjectForm::deviceTitle() const
{
    const Session *s = session();
    return s ? at(s->devices(), selected()).title() : QString();
}

NewProjectForm::~NewProjectForm() = default;

void NewProjectForm::setAction(const QString &value)
{
    if (m_action != value) {
        m_action = value;
        emit changed();
    }
}

void NewProjectForm::setTarget(const QString &value)
{
    if (m_target != value) {
        m_target = value;
        emit changed();
    }
}

void NewProjectForm::setName(const QString &value)
{
    if (m_name != value) {
        m_name = value;
        emit changed();
    }
}

void NewProjectForm::setDevice(const QString &value)
{
    if (m_device != value) {
        m_device = value;
        emit changed();
    }
}

void NewProjectForm::setEdit(bool value)
{
    if (m_edit != value) {
        m_edit = value;
        emit changed();
    }
}

void NewProjectForm::setPollInterval(int ms)
{
    if (m_pollInterval != ms) {
        m_pollInterval = ms;
        emit changed();
    }
}

void NewProjectForm::setWorking(bool value)
{
    if (m_working != value) {
        m_working = value;
        emit changed();
    }
}

// A promoted project stays on the Mac it already has, so m_device counts only for the other
// actions.
QString NewProjectForm::selected() const
{
    const Session *s = session();
    if (!s)
        return {};
    if (m_action == QLatin1String("promote"))
        return at(s->projects(), m_target)[QStringLiteral("d")];
    return m_device;
}

bool NewProjectForm::online() const
{
    const Session *s = session();
    const QString d = selected();
    return s && !d.isEmpty() && !at(s->creatableDevices(), d).isEmpty();
}

// Only the name is lowered, so names match without regard to case while device ids stay exact: d1
// and Notes give d1, a line break, then notes.
QString NewProjectForm::nameKey(const QString &device, const QString &name)
{
    return device + QLatin1Char('\n') + name.toLower();
}

// Reports the first broken rule in the order characters, length, duplicate. An empty name breaks
// none, so an untouched field shows no error; valid() refuses it instead.
QString NewProjectForm::ruleIssue(const QString &trimmed, bool taken, bool zh)
{
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\:\\x00-\\x1f]"));
    auto l = [zh](const char *z, const char *e) { return QString::fromUtf8(zh ? z : e); };
    if (trimmed.isEmpty())
        return {};
    if (trimmed.startsWith(QLatin1Char('.')) || trimmed.contains(forbidden))
        return l("名称不能以点开头，也不能包含 /、\\ 或 :", "Avoid a leading dot, /, \\ or :");
    // Counted in code points, so a character outside the basic plane counts once although it takes
    // two UTF-16 units; 80 pass, 81 fail.
    if (trimmed.toUcs4().size() > 80)
        return l("项目名称最多 80 个字符", "Use at most 80 characters");
    if (taken)
        return l("这台设备上已有同名项目", "Project name already in use on this Mac");
    return {};
}

QString NewProjectForm::nameIssue(const QString &trimmed, const QString &device, const Items &projects, bool zh)
{
    const QString key = nameKey(device, trimmed);
    // Temporary projects hold no name, here and in takenNames, so one being promoted does not
    // clash with itself.
    const bool taken = std::any_of(projects.begin(), projects.end(), [&](const Item &p) {
        return !p.yes(QStringLiteral("temporary")) && nameKey(p[QStringLiteral("d")], p.title()) == key;
    });
    return ruleIssue(trimmed, taken, zh);
}

const QSet<QString> &NewProjectForm::takenNames() const
{
    if (!m_takenKnown) {
        m_taken.clear();
        if (const Session *s = session())
            for (const Item &p : s->projects())
                if (!p.yes(QStringLiteral("temporary")))
                    m_taken.insert(nameKey(p[QStringLiteral("d")], p.title()));
        m_takenKnown = true;
    }
    return m_taken;
}

QString NewProjectForm::issue() const
{
    const Session *s = session();
    if (!s)
        return {};
    // The one check that temporary chats get too; the name rules skip them since their name is
    // sent empty.
    if (!online())
        return l("设备离线或没有创建权限", "Mac offline or access unavailable");
    if (m_action == QLatin1String("temporary"))
        return {};
    const QString trimmed = m_name.trimmed();
    return ruleIssue(trimmed, takenNames().contains(nameKey(selected(), trimmed)), s->lang() == QLatin1String("zh"));
}

bool NewProjectForm::valid() const
{
    return !m_working && issue().isEmpty()
        && (m_action == QLatin1String("temporary") || !m_name.trimmed().isEmpty());
}

QString NewProjectForm::firstCharacters(const QString &text, int count)
{
    // The leading :: picks the free function; without it this would call itself.
    return ::firstCharacters(text, count);
}

void NewProjectForm::showDefaults()
{
    const Session *s = session();
    if (!s)
        return;
    const Items creatable = s->creatableDevices();
    QString device = at(creatable, s->folder()[QStringLiteral("d")]).id();
    if (device.isEmpty() && !creatable.isEmpty())
        device = creatable.first().id();
    setDevice(device);
    if (m_action == QLatin1String("promote")) {
        // The first chat in the promoted project gives the name; with no such chat the name
        // already there stays.
        for (const Item &chat : s->chats())
            if (chat[QStringLiteral("p")] == m_target) {
                setName(firstCharacters(chat[QStringLiteral("title")], 80));
                break;
            }
    }
}

void NewProjectForm::create()
{
    Session *s = session();
    if (!s || !valid())
        return;
    const bool promote = m_action == QLatin1String("promote");
    QString chat;
    QString device = m_device;
    if (promote) {
        // The chat is looked up now so that run can open it together with the promoted project.
        for (const Item &c : s->chats())
            if (c[QStringLiteral("p")] == m_target) {
                chat = c.id();
                break;
            }
        device = at(s->projects(), m_target)[QStringLiteral("d")];
    }
    // The body is fixed here, so later edits to the fields do not reach a request under way.
    const QJsonObject body{
        {QStringLiteral("name"), m_action == QLatin1String("temporary") ? QString() : m_name.trimmed()},
        {QStringLiteral("d"), device},
        {QStringLiteral("edit"), promote ? false : m_edit},
        {QStringLiteral("temporary"), m_action == QLatin1String("temporary")},
        {QStringLiteral("p"), promote ? m_target : QString()},
        {QStringLiteral("t"), chat},
    };
    setWorking(true);
    const QPointer<NewProjectForm> self(this);
    // The key marks the sheet this run belongs to; run stops polling quietly once the session
    // shows another.
    const QString key = s->sheet();
    s->work([self, key, body, chat]() { return self ? self->run(key, body, chat) : nothing(); });
}

// The whole request sequence as one operation. The form's lifetime guards every await: when
// the sheet goes, so does the form, and the operation ends without a word.
QCoro::Task<> NewProjectForm::run(QString key, QJsonObject body, QString chat)
{
    const Lifetime::Ticket ticket = lifetime().ticket();
    QPointer<Session> s(session());
    try {
        if (m_created.isEmpty()) {
            const Item answer = co_await lifetime()(s->api(QStringLiteral("project"), body, ticket.token()));
            // An answer without a project polls for nothing and so ends as "offline".
            m_created = answer[QStringLiteral("p")];
        }
        // A copy, since m_created is cleared before open() needs the id.
        const QString created = m_created;
        const QJsonObject statusBody{{QStringLiteral("p"), created}};
        // Each of the 50 polls is followed by a wait, so at the default 300 ms the run gives up
        // after some 15 seconds of waiting plus the time of its requests.
        for (int attempt = 0;;) {
            if (!s || s->sheet() != key) {
                setWorking(false);
                co_return;
            }
            const Item status = co_await lifetime()(s->api(QStringLiteral("projectStatus"), statusBody, ticket.token()));
            if (status.yes(QStringLiteral("ready"))) {
                co_await lifetime()(s->refresh(ticket.token()));
                // Ready alone is not enough: the refreshed session must list the project too, else
                // polling goes on.
                if (s && s->sheet() == key && !at(s->projects(), created).isEmpty()) {
                    m_created.clear();
                    // Must come before setSheet, which can end the form; after it only the
                    // coroutine's own locals are used.
                    setWorking(false);
                    s->setSheet(QString());
                    s->open(created, chat);
                    co_return;
                }
            }
            co_await lifetime()(sleepFor(std::chrono::milliseconds(m_pollInterval), ticket.token()));
            if (++attempt == kPolls) {
                setWorking(false);
                throw Fault(QStringLiteral("offline"));
            }
        }
    } catch (const Cancelled &) {
        // No member may be touched here, because the form can already be destroyed.
        throw;
    } catch (...) {
        // The form is still here (a closed form cancels): it stays editable, and a made
        // project stays remembered for the next try.
        setWorking(false);
        throw;
    }
}
