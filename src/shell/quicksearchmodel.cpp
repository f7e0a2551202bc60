#include "quicksearchmodel.h"

#include "core/itemlistmodel.h"
#include "core/session.h"
#include "shell.h"

#include <QHash>

namespace {

// Case-insensitive by Unicode case folding; not tailored to the user's locale.
bool matches(const QString &text, const QString &query)
{
    return query.isEmpty() || text.contains(query, Qt::CaseInsensitive);
}

} // namespace

QuickSearchModel::QuickSearchModel(QObject *parent) : Controller(parent), m_hits(new ItemListModel(this))
{
    follow(&QuickSearchModel::sync, {&Session::derivedChanged});
    sync();
}

void QuickSearchModel::setSession(Session *session)
{
    Controller::setSession(session);
    follow(&QuickSearchModel::sync, {&Session::derivedChanged});
    sync();
}

QList<QuickSearchModel::Hit> QuickSearchModel::results(const Session &s, const QString &query)
{
    const QString q = query.trimmed();
    const Items projects = s.state().list(QStringLiteral("projects"));
    // The first project of an id wins, should the document ever repeat one.
    QHash<QString, Item> byId;
    for (const Item &project : projects) {
        if (!byId.contains(project.id()))
            byId.insert(project.id(), project);
    }
    const Items devices = s.devices();
    const QString dot = QStringLiteral(" · ");
    const QString projectLabel = s.l(QStringLiteral("项目"), QStringLiteral("Project")) + dot;

    QList<Hit> hits;
    for (const Item &project : projects) {
        if (!matches(project.title(), q))
            continue;
        const QString device = at(devices, project[QStringLiteral("d")]).title();
        hits.append({project, std::nullopt, projectLabel + device});
    }
    for (const Item &chat : s.chats()) {
        const auto found = byId.constFind(chat[QStringLiteral("p")]);
        if (found == byId.constEnd())
            continue;
        const Item &project = *found;
        const QString model = chat[QStringLiteral("model")];
        const QString agent = Shell::agentName(chat[QStringLiteral("agent")]);
        const QString text = QStringList{chat[QStringLiteral("title")], model, agent, project.title()}.join(QLatin1Char(' '));
        if (!matches(text, q))
            continue;
        hits.append({project, chat, (model.isEmpty() ? agent : model) + dot + project.title()});
    }
    return hits;
}

void QuickSearchModel::sync()
{
    const QString before = activeId();
    const int beforeIndex = activeIndex();
    m_results = session() ? results(*session(), m_query) : QList<Hit>();
    Items rows;
    rows.reserve(m_results.size());
    for (const Hit &hit : std::as_const(m_results)) {
        QJsonObject row{
            {QStringLiteral("id"), hit.identity()},
            {QStringLiteral("kind"), hit.thread ? QStringLiteral("chat") : QStringLiteral("project")},
            {QStringLiteral("title"), hit.thread ? (*hit.thread)[QStringLiteral("title")] : hit.project.title()},
            {QStringLiteral("subtitle"), hit.subtitle},
            {QStringLiteral("p"), hit.project.fields()},
        };
        if (hit.thread) {
            row.insert(QStringLiteral("t"), hit.thread->fields());
            row.insert(QStringLiteral("agent"), (*hit.thread)[QStringLiteral("agent")]);
        }
        rows.append(Item(row));
    }
    const int oldCount = m_hits->count();
    m_hits->setItems(rows);
    emit hitsChanged();
    if (oldCount != m_hits->count())
        emit listHeightChanged();
    if (before != activeId() || beforeIndex != activeIndex())
        emit activeChanged();
}

void QuickSearchModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // A new query makes its first hit active again.
    m_selection.reset();
    emit queryChanged();
    sync();
    emit activeChanged();
}

void QuickSearchModel::setSelection(std::optional<QString> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    emit activeChanged();
}

int QuickSearchModel::activeIndex() const
{
    if (m_results.isEmpty())
        return -1;
    if (m_selection) {
        for (qsizetype i = 0; i < m_results.size(); ++i) {
            if (m_results[i].identity() == *m_selection)
                return int(i);
        }
    }
    return 0;
}

QString QuickSearchModel::activeId() const
{
    const int index = activeIndex();
    return index < 0 ? QString() : m_results[index].identity();
}

void QuickSearchModel::setRowHeight(qreal height)
{
    if (qFuzzyCompare(height, m_rowHeight))
        return;
    m_rowHeight = height;
    emit rowHeightChanged();
    emit listHeightChanged();
}

qreal QuickSearchModel::listHeight() const
{
    return m_rowHeight * qMin(count(), visibleRows);
}

void QuickSearchModel::move(int step)
{
    const int n = count();
    if (n == 0)
        return;
    const int position = ((activeIndex() + step) % n + n) % n;
    setSelection(m_results[position].identity());
}

void QuickSearchModel::submit()
{
    const int index = activeIndex();
    if (index >= 0)
        open(m_results[index]);
}

void QuickSearchModel::cancel()
{
    if (session())
        session()->setFinding(false);
}

void QuickSearchModel::open(const QString &identity)
{
    for (const Hit &hit : std::as_const(m_results)) {
        if (hit.identity() == identity) {
            open(hit);
            return;
        }
    }
}

void QuickSearchModel::open(const Hit &hit)
{
    Session *s = session();
    if (!s)
        return;
    // Copy first: closing the overlay may destroy this model's view.
    const QString project = hit.project.id();
    QString chat;
    if (hit.thread) {
        chat = hit.thread->id();
    } else {
        for (const Item &c : s->chats()) {
            if (c[QStringLiteral("p")] == project) {
                chat = c.id();
                break;
            }
        }
    }
    s->setFinding(false);
    if (s->screen() == QLatin1String("chat") && s->project() == project && s->thread() == chat)
        return;
    s->open(project, chat);
}
