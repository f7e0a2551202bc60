/*
 * Drives the form that grants agents and a folder on this Mac. The session's scan feeds it: onScan
 * lets applyDefaults fill the id, agents and name, the setters and toggles then edit the fields,
 * and valid gates connect. Changes come out as the single changed signal, which also rebuilds the
 * row model. connect freezes the input into a Run for the static coroutine connection, which binds
 * if needed, configures the host, undoes its own binding on failure, and at the end refreshes the
 * session.
 */
#include "bindmacform.h"

#include "core/assign.h"
#include "core/hostrunner.h"
#include "core/session.h"
#include "shell/shell.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// An agent can be newly ticked only with one of the two ready statuses and at least one model;
// ready with a count of 0 is refused.
bool selectable(const Item &entry)
{
    const QString status = entry[QStringLiteral("status")];
    return (status == QLatin1String("ready") || status == QLatin1String("catalog_ready"))
        && entry.num(QStringLiteral("count")) >= 1;
}

} // namespace

BindMacForm::BindMacForm(QObject *parent) : BindMacForm(nullptr, parent) {}

BindMacForm::BindMacForm(Session *session, QObject *parent)
    : Controller(session, parent), m_rows(new ItemListModel(this))
{
    // Connected first, so the model already holds the new rows when slots connected later hear the
    // same signal; Qt runs direct connections in the order they were made.
    QObject::connect(this, &BindMacForm::changed, this, [this] {
        Items rows;
        for (const QVariant &row : agents())
            rows.append(ItemListModel::fromVariant(row));
        m_rows->setItems(rows);
    });
    if (Session *s = this->session()) {
        QObject::connect(s, &Session::scanChanged, this, &BindMacForm::onScan);
        follow(&BindMacForm::changed, {&Session::scanFailedChanged, &Session::derivedChanged});
    }
}

BindMacForm::~BindMacForm() = default;

void BindMacForm::setTarget(const QString &value)
{
    assign(this, m_target, value, &BindMacForm::changed);
}

void BindMacForm::setFindLocal(bool value)
{
    assign(this, m_findLocal, value, &BindMacForm::changed);
}

void BindMacForm::setName(const QString &value)
{
    assign(this, m_name, value, &BindMacForm::changed);
}

void BindMacForm::setHistory(bool value)
{
    assign(this, m_history, value, &BindMacForm::changed);
}

void BindMacForm::setEdit(bool value)
{
    assign(this, m_edit, value, &BindMacForm::changed);
}

void BindMacForm::setWorking(bool value)
{
    assign(this, m_working, value, &BindMacForm::changed);
}

void BindMacForm::onScan()
{
    const Session *s = session();
    // m_scanEmpty starts true, so an empty first scan triggers no defaults and the first filled
    // one does. A missing session counts as empty.
    const bool empty = !s || s->scan().isEmpty();
    // The defaults follow whether the scan has anything, not every line.
    if (m_scanEmpty != empty) {
        m_scanEmpty = empty;
        applyDefaults();
    }
    emit changed();
}

QString BindMacForm::phase() const
{
    const Session *s = session();
    if (!m_failure.isEmpty() || (s && s->scanFailed()))
        return QStringLiteral("failure");
    return m_initialized ? QStringLiteral("form") : QStringLiteral("waiting");
}

bool BindMacForm::invalidName() const
{
    // Only a new device is named, so an id already set skips the rule. toUcs4 counts code points,
    // not UTF-16 units: an emoji stored as a surrogate pair counts once, 80 pass and 81 fail.
    return m_id.isEmpty() && clean().toUcs4().size() > 80;
}

bool BindMacForm::valid() const
{
    const Session *s = session();
    if (m_working || !s || s->scan().isEmpty())
        return false;
    if (m_findLocal && m_path.isEmpty())
        return false;
    // A device already bound may be saved with no agent chosen, which sends an empty enabled list;
    // a new one needs an agent and a usable name.
    return !m_id.isEmpty() || (!m_chosen.isEmpty() && !clean().isEmpty() && !invalidName());
}

QString BindMacForm::detail(const Item &entry) const
{
    const QString status = entry[QStringLiteral("status")];
    if (status == QLatin1String("checking"))
        return l("检测中…", "Checking…");
    if (status == QLatin1String("needs_login"))
        return l("请先登录", "Sign in first");
    if (status == QLatin1String("needs_model"))
        return l("待配置模型", "Set up models");
    if (status == QLatin1String("not_installed"))
        return l("未安装", "Not installed");
    if (status == QLatin1String("probe_failed"))
        return l("检测失败", "Scan failed");
    if (status == QLatin1String("unsupported"))
        return l("版本不支持", "Unsupported");
    const Session *s = session();
    const qint64 count = entry.num(QStringLiteral("count"));
    return s ? s->quantity(count, QStringLiteral("个模型"), QStringLiteral("model"))
             : QString::number(count) + (count == 1 ? QStringLiteral(" model") : QStringLiteral(" models"));
}

QVariantList BindMacForm::agents() const
{
    const Session *s = session();
    QVariantList rows;
    if (!s)
        return rows;
    for (const Item &entry : s->scan().list(QStringLiteral("agents"))) {
        const bool checked = m_chosen.contains(entry.id());
        rows.append(QVariantMap{{"id", entry.id()},
                                {"name", Shell::agentName(entry.id())},
                                {"detail", detail(entry)},
                                {"checked", checked},
                                // An agent that is no longer usable can be unticked, not ticked again.
                                {"enabled", selectable(entry) || checked}});
    }
    return rows;
}

QString BindMacForm::deviceTitle() const
{
    const Session *s = session();
    return s ? at(s->devices(), m_id).title() : QString();
}

QString BindMacForm::reviewTitle() const
{
    const Session *s = session();
    return s ? s->l(QStringLiteral("授权给 "), QStringLiteral("Allow access for ")) + s->spaceName() : QString();
}

QString BindMacForm::reviewMessage() const
{
    QStringList names;
    for (const QString &agent : m_chosen)
        names.append(Shell::agentName(agent));
    std::sort(names.begin(), names.end());
    QStringList lines{m_id.isEmpty() ? clean() : deviceTitle(), names.join(QStringLiteral(" · ")), m_path};
    // An empty QString equals a null one, so this drops each unset part: with a name and agents
    // but no folder, two lines remain and no blank third.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

void BindMacForm::applyDefaults()
{
    // Leaves the fields alone until the scan has content, and again once they were filled, so a
    // later scan can't overwrite what the user typed.
    const Session *s = session();
    if (!s || m_initialized || s->scan().isEmpty())
        return;
    const QStringList bound = s->scan().labels(QStringLiteral("ids"));
    QString device = m_target;
    // The first session device among the bound ids is taken and m_target is ignored; if none
    // matches, device stays empty and connect will bind a new one.
    if (m_findLocal) {
        device.clear();
        for (const Item &d : s->devices())
            if (bound.contains(d.id())) {
                device = d.id();
                break;
            }
    }
    // Only a device bound on this Mac can be configured from here. m_initialized stays false, and
    // m_failure remains until retry clears it.
    if (!device.isEmpty() && !bound.contains(device)) {
        m_failure = l("请在已接入的 Mac 上操作", "Manage this on the connected Mac");
        emit changed();
        return;
    }
    m_id = device;
    // An existing device starts with its enabled agents, usable or not, which is why agents()
    // keeps a checked row enabled. A new device starts with none.
    m_chosen.clear();
    if (!device.isEmpty())
        for (const Item &agent : at(s->devices(), device).list(QStringLiteral("agents")))
            if (agent.yes(QStringLiteral("enabled")))
                m_chosen.append(agent.id());
    m_name = s->scan()[QStringLiteral("name")];
    m_initialized = true;
    emit changed();
}

void BindMacForm::toggleAgent(const QString &agentID, bool on)
{
    if (on && !m_chosen.contains(agentID)) {
        const Session *s = session();
        if (!s || !selectable(at(s->scan().list(QStringLiteral("agents")), agentID)))
            return;
        m_chosen.append(agentID);
    } else if (!on && !m_chosen.removeAll(agentID)) {
        return;
    }
    emit changed();
}

void BindMacForm::chooseFolder(const QString &folder)
{
    // An empty path also comes from chooseFolderAt, since toLocalFile gives an empty string for a
    // URL that is not a local file. Picking the same folder again keeps its options.
    if (folder.isEmpty() || folder == m_path)
        return;
    m_path = folder;
    m_history = false;
    m_edit = false;
    emit changed();
}

void BindMacForm::retry()
{
    m_failure.clear();
    m_initialized = false;
    emit changed();
    if (Session *s = session())
        s->startScan();
}

void BindMacForm::connect()
{
    Session *s = session();
    // valid() is false while working, so a second call during a run does nothing.
    if (!s || !valid())
        return;
    QJsonObject request{{QStringLiteral("cmd"), QStringLiteral("configure")},
                        {QStringLiteral("id"), m_id},
                        {QStringLiteral("enabled"), QJsonArray::fromStringList(m_chosen)}};
    if (!m_path.isEmpty()) {
        request.insert(QStringLiteral("path"), m_path);
        request.insert(QStringLiteral("history"), m_history);
        request.insert(QStringLiteral("edit"), m_edit);
    }
    setWorking(true);
    // Taken now because sheet, space and name may all change while the run is under way.
    const Run run{s->sheet(), s->space(), request, clean()};
    const QPointer<BindMacForm> form(this);
    const QPointer<Session> session(s);
    // connection is static and takes its arguments by value, so the guards and the Run live in the
    // coroutine's own frame after this lambda is gone.
    s->work([form, session, run]() { return connection(form, session, run); });
}

// Runs on after the sheet closed (the devices page and the refresh follow), so it holds the
// form only through a guard for its `working` flag.
QCoro::Task<> BindMacForm::connection(QPointer<BindMacForm> form, QPointer<Session> session, Run run)
{
    struct Done
    {
        QPointer<BindMacForm> form;
        ~Done()
        {
            if (form)
                form->setWorking(false);
        }
    } done{form};

    QJsonObject request = run.request;
    // True when this run must make the device itself, which decides both the bind here and the
    // unbind below.
    const bool bound = request.value(QStringLiteral("id")).toString().isEmpty();
    if (bound) {
        if (!session)
            throw Cancelled();
        const QJsonObject body{{QStringLiteral("name"), run.name}, {QStringLiteral("s"), run.space}};
        const Item answer = co_await session->api(QStringLiteral("bind"), body);
        // Without both there is nothing to configure and nothing to undo.
        if (answer.id().isEmpty() || answer[QStringLiteral("token")].isEmpty())
            throw Fault(QStringLiteral("invalid"));
        request.insert(QStringLiteral("id"), answer.id());
        request.insert(QStringLiteral("token"), answer[QStringLiteral("token")]);
    }

    // C++ allows no co_await inside a catch handler, so the error is kept and the undo awaits
    // after it.
    std::exception_ptr failure;
    try {
        const Item reply = co_await local(request);
        if (!reply.yes(QStringLiteral("ok")))
            throw Fault(QStringLiteral("host"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A device that was bound before this run keeps its binding. The session is tested again
        // since it may have gone during the awaits.
        if (bound && session) {
            const QJsonObject body{{QStringLiteral("s"), run.space}, {QStringLiteral("d"), request.value(QStringLiteral("id"))}};
            try {
                co_await session->api(QStringLiteral("unbind"), body);
            } catch (...) {
                // The configure error is the one to report.
            }
        }
        std::rethrow_exception(failure);
    }

    if (!session)
        co_return;
    // Only this form's own sheet closes; a sheet opened since stays.
    if (session->sheet() == run.key) {
        session->setSheet(QString());
        session->show(QStringLiteral("devices"));
    }
    session->flash(session->l(QStringLiteral("已授权，正在同步"), QStringLiteral("Connected • Syncing")));
    // Past the undo step: if this refresh fails, the error goes out but the binding stays.
    co_await session->refresh();
}
