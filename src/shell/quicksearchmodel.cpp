#include "quicksearchmodel.h"

#include "core/heap.h"
#include "core/itemlistmodel.h"
#include "core/session.h"
#include "core/texts.h"
#include "shell.h"

#include <QCoroFuture>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Case-insensitive by Unicode case folding; not tailored to the user's locale.
bool matches(const QString &text, const QString &query)
{
    return query.isEmpty() || text.contains(query, Qt::CaseInsensitive);
}

// What a query matches in one document: its projects by id and the texts hits show.
struct Finder
{
    Finder(const StateValues &values, const QString &lang, const QString &query)
        : query(query.trimmed()), projects(values.projects), devices(values.devices),
          projectLabel(Texts::pick(lang, QStringLiteral("项目"), QStringLiteral("Project")) + dot)
    {
        // The first project of an id wins, should the document ever repeat one.
        for (const Item &project : std::as_const(projects)) {
            if (!byId.contains(project.id()))
                byId.insert(project.id(), {project, project.title()});
        }
    }

    std::optional<QuickSearchModel::Hit> projectHit(const Item &project) const
    {
        if (!matches(project.title(), query))
            return std::nullopt;
        const QString device = at(devices, project[QStringLiteral("d")]).title();
        return QuickSearchModel::Hit{project, std::nullopt, projectLabel + device};
    }

    // Every changed chat of a document may be asked: the project's title is looked up once
    // per document, and the text a query searches is made in one buffer.
    std::optional<QuickSearchModel::Hit> chatHit(const Item &chat) const
    {
        const auto found = byId.constFind(chat[QStringLiteral("p")]);
        if (found == byId.constEnd())
            return std::nullopt;
        const auto &[project, projectTitle] = *found;
        const QString model = chat[QStringLiteral("model")];
        const QString agent = Shell::agentName(chat[QStringLiteral("agent")]);
        if (!query.isEmpty()) {
            text.resize(0); // keeps the buffer, as clear() would not
            for (const QString &part : {chat[QStringLiteral("title")], model, agent, projectTitle})
                text.append(part).append(QLatin1Char(' '));
            text.chop(1);
            if (!matches(text, query))
                return std::nullopt;
        }
        return QuickSearchModel::Hit{project, chat, (model.isEmpty() ? agent : model) + dot + projectTitle};
    }

    const QString dot = QStringLiteral(" · ");
    const QString query;
    const Items projects;
    const Items devices;
    const QString projectLabel;
    QHash<QString, std::pair<Item, QString>> byId; // the project and its title
    mutable QString text;
};

Item rowOf(const QuickSearchModel::Hit &hit)
{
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
    return Item(row);
}

// The hits of a query in one document; none once `dropped` says the search was given up.
std::optional<QList<QuickSearchModel::Hit>> find(const StateValues &values, const QString &lang, const QString &query,
                                                 const std::function<bool()> &dropped = {})
{
    const Finder find(values, lang, query);
    QList<QuickSearchModel::Hit> hits;
    for (const Item &project : find.projects) {
        if (auto hit = find.projectHit(project))
            hits.append(std::move(*hit));
    }
    // Asked now and then: a superseded search of a long list ends early.
    constexpr qsizetype askEvery = 512;
    for (qsizetype i = 0; i < values.chats.size(); ++i) {
        if (dropped && i % askEvery == 0 && dropped())
            return std::nullopt;
        if (auto hit = find.chatHit(values.chats.at(i)))
            hits.append(std::move(*hit));
    }
    return hits;
}

// The change from the rows of `from` to the rows of `hits`: the rows that stay are kept unless
// the hits change all over a long list (as a new query can), where the views would take the
// small steps far longer than the whole list.
ItemListModel::Plan planned(const ItemListModel::Snapshot &from, const QList<QuickSearchModel::Hit> &hits)
{
    constexpr qsizetype manySteps = 256;
    Items items;
    QStringList keys;
    items.reserve(hits.size());
    keys.reserve(hits.size());
    for (const QuickSearchModel::Hit &hit : hits) {
        items.append(rowOf(hit));
        keys.append(hit.identity());
    }
    ItemListModel::Plan plan = ItemListModel::plan(from, items, keys);
    if (plan.steps.size() > manySteps)
        plan = ItemListModel::planWhole(from, items, keys);
    return plan;
}

// `work()` on `pool`, awaited.
template<typename Work>
QCoro::Task<std::invoke_result_t<Work>> aside(QThreadPool *pool, Work work)
{
    co_return co_await QtConcurrent::run(pool, std::move(work));
}

} // namespace

QuickSearchModel::QuickSearchModel(QObject *parent) : Controller(parent), m_hits(new ItemListModel(this))
{
    follow(&QuickSearchModel::sync, {&Session::derivedChanged});
    prepareWithDocuments();
    sync();
}

QuickSearchModel::~QuickSearchModel() = default;

void QuickSearchModel::setSession(Session *session)
{
    if (Session *previous = this->session())
        previous->documentWork().remove(this);
    Controller::setSession(session);
    follow(&QuickSearchModel::sync, {&Session::derivedChanged});
    prepareWithDocuments();
    sync();
}

QList<QuickSearchModel::Hit> QuickSearchModel::results(const Session &s, const QString &query)
{
    return results(s.stateValues(), s.lang(), query);
}

QList<QuickSearchModel::Hit> QuickSearchModel::results(const StateValues &values, const QString &lang, const QString &query)
{
    return *find(values, lang, query);
}

void QuickSearchModel::sync()
{
    const QString before = activeId();
    const int beforeIndex = activeIndex();
    const Session *s = session();
    m_tookPrepared = s && takePrepared(*s);
    if (s && (m_tookPrepared || followChanges(*s)))
        dropSearch();
    else
        rebuild(s);
    if (before != activeId() || beforeIndex != activeIndex())
        emit activeChanged();
}

void QuickSearchModel::rebuild(const Session *s)
{
    if (s && s->stateValues().projects.size() + s->stateValues().chats.size() >= searchAsideFrom) {
        searchAside(*s);
        return;
    }
    dropSearch();
    m_results = s ? results(*s, m_query) : QList<Hit>();
    m_builtFrom = s ? s->stateChanges().to : 0;
    m_builtQuery = m_query;
    m_builtLang = s ? s->lang() : QString();
    Items rows;
    rows.reserve(m_results.size());
    for (const Hit &hit : std::as_const(m_results))
        rows.append(rowOf(hit));
    const int oldCount = m_hits->count();
    m_hits->setItems(rows);
    emit hitsChanged();
    if (oldCount != m_hits->count())
        emit listHeightChanged();
}

namespace {

// The hits of the changed chats of a document that only changes some chats' records, each
// with its row, when none of them joins or leaves the hits; none otherwise. `list` is the
// model or a snapshot of it, `rowOf` finds a key's row in it.
template<typename RowOf>
std::optional<QList<std::pair<int, QuickSearchModel::Hit>>> followedHits(const StateChanges &changes, const Finder &find,
                                                                       const Items &shown, RowOf rowOf)
{
    if (changes.reordered || !changes.added.isEmpty() || changes.projectsChanged || changes.devicesChanged)
        return std::nullopt;
    // A project of a removed id may come first in the hits: then the search is made again.
    for (const QString &id : changes.removed)
        if (rowOf(id) >= 0)
            return std::nullopt;
    QList<std::pair<int, QuickSearchModel::Hit>> hits;
    for (const Item &chat : changes.changed) {
        const QString id = chat.id();
        const int row = rowOf(id);
        std::optional<QuickSearchModel::Hit> hit = find.chatHit(chat);
        if (row < 0 && !hit)
            continue;
        // The row must be this chat's hit, not a project's of the same id.
        if (row < 0 || !hit || shown.at(row)[QStringLiteral("kind")] != QLatin1String("chat"))
            return std::nullopt;
        hits.append({row, std::move(*hit)});
    }
    return hits;
}

QList<std::pair<int, Item>> rowsOf(const QList<std::pair<int, QuickSearchModel::Hit>> &hits)
{
    QList<std::pair<int, Item>> rows;
    rows.reserve(hits.size());
    for (const auto &[row, hit] : hits)
        rows.append({row, rowOf(hit)});
    return rows;
}

} // namespace

// The same query, language and projects, and a document that only changes some chats'
// records without any of them joining or leaving the hits: those hits are replaced in place.
bool QuickSearchModel::followChanges(const Session &s)
{
    const StateChanges &changes = s.stateChanges();
    if (m_query != m_builtQuery || s.lang() != m_builtLang)
        return false;
    if (changes.to == m_builtFrom)
        return true;
    if (changes.from != m_builtFrom)
        return false;
    const Finder find(s.stateValues(), s.lang(), m_query);
    auto hits = followedHits(changes, find, m_hits->items(), [this](const QString &id) { return m_hits->indexOf(id); });
    // Each holds a chat record the change set found different.
    if (!hits || !m_hits->updateRows(rowsOf(*hits), ItemListModel::Contents::Differ))
        return false;
    for (auto &[row, hit] : *hits)
        m_results[row] = std::move(hit);
    m_builtFrom = changes.to;
    return true;
}

// Hits found on the document worker for one document, with what they were found from.
struct QuickSearchModel::Prepared
{
    quint64 state = 0; // the values they are for
    quint64 from = 0;  // the values the hits showed when the document was sent
    QString query;
    QString lang;
    bool rebuilt = false;
    QList<Hit> results; // rebuilt: all of them; else the changed ones, by row
    QList<std::pair<int, Hit>> followed;
    ItemListModel::Plan rows;
};

void QuickSearchModel::prepareWithDocuments()
{
    if (Session *s = session())
        s->documentWork().add(this, [this](const Item &) { return prepareJob(); });
}

DocumentWork::Job QuickSearchModel::prepareJob()
{
    const Session *s = session();
    if (!s)
        return {};
    const bool sameSearch = m_query == m_builtQuery && s->lang() == m_builtLang;
    return [deliver = m_prepared.sender(this), from = sameSearch ? m_builtFrom : 0, query = m_query, lang = s->lang(),
            rows = m_hits->snapshot()](const DocumentWork::Document &doc) {
        if (from != 0 && doc.changes.to == from)
            return DocumentWork::Delivery();
        auto out = std::make_shared<Prepared>();
        out->state = doc.changes.to;
        out->from = from;
        out->query = query;
        out->lang = lang;
        const Finder find(doc.values, lang, query);
        std::optional<QList<std::pair<int, Hit>>> hits;
        if (from != 0 && doc.changes.from == from)
            hits = followedHits(doc.changes, find, rows.items, [&rows](const QString &id) { return rows.rowOf.value({id, 0}, -1); });
        if (hits) {
            out->rows = ItemListModel::planRows(rows, rowsOf(*hits), ItemListModel::Contents::Differ);
            out->followed = std::move(*hits);
        } else {
            out->rebuilt = true;
            out->results = results(doc.values, lang, query);
            out->rows = planned(rows, out->results);
        }
        return deliver(std::move(out));
    };
}

bool QuickSearchModel::takePrepared(const Session &s)
{
    const Handover<Prepared>::Taken p = m_prepared.take();
    return p && take(*p, s);
}

bool QuickSearchModel::take(Prepared &p, const Session &s)
{
    const bool current = p.state == s.stateChanges().to && p.query == m_query && p.lang == s.lang()
        && (p.rebuilt || (p.from == m_builtFrom && m_query == m_builtQuery && s.lang() == m_builtLang))
        && p.rows.version == m_hits->version();
    if (current) {
        const int oldCount = m_hits->count();
        m_hits->apply(std::move(p.rows));
        m_builtFrom = p.state;
        if (p.rebuilt) {
            // The hits replaced go with what was taken: a long list's take a while to free.
            std::swap(m_results, p.results);
            m_builtQuery = p.query;
            m_builtLang = p.lang;
            emit hitsChanged();
            if (oldCount != m_hits->count())
                emit listHeightChanged();
        } else {
            for (auto &[row, hit] : p.followed)
                m_results[row] = std::move(hit);
        }
    }
    return current;
}

void QuickSearchModel::searchAside(const Session &s)
{
    const quint64 state = s.stateChanges().to;
    if (m_search && m_search->state == state && m_search->query == m_query && m_search->lang == s.lang())
        return;
    const quint64 number = ++*m_lastSearch;
    m_search = Search{number, state, m_query, s.lang()};
    // Everything it reads is a copy: the values and rows share their records with the GUI
    // thread's, which never change them.
    auto work = [number, last = m_lastSearch, stop = lifetime().token(), values = s.stateValues(), query = m_query,
                 lang = s.lang(), rows = m_hits->snapshot()]() -> std::shared_ptr<Prepared> {
        const auto dropped = [&] { return stop.stop_requested() || last->load() != number; };
        std::optional<QList<Hit>> hits = find(values, lang, query, dropped);
        if (!hits)
            return nullptr;
        auto out = std::make_shared<Prepared>();
        out->state = values.serial;
        out->query = query;
        out->lang = lang;
        out->rebuilt = true;
        out->rows = planned(rows, *hits);
        out->results = std::move(*hits);
        return out;
    };
    takeSearch(number, aside(session()->documentWork().workers(), std::move(work)));
}

QCoro::Task<> QuickSearchModel::takeSearch(quint64 number, QCoro::Task<std::shared_ptr<Prepared>> searched)
{
    std::shared_ptr<Prepared> found;
    try {
        found = co_await lifetime()(std::move(searched));
    } catch (const Cancelled &) {
        co_return; // closed
    }
    const Handover<Prepared>::Taken p(std::move(found));
    // A newer search, or hits found otherwise meanwhile, supersede it.
    if (!m_search || m_search->number != number)
        co_return;
    m_search.reset();
    const Session *s = session();
    const QString before = activeId();
    const int beforeIndex = activeIndex();
    if (!p || !s || !take(*p, *s)) {
        // What it searched changed in a way that started no other search (the rows did).
        sync();
        co_return;
    }
    if (before != activeId() || beforeIndex != activeIndex())
        emit activeChanged();
}

void QuickSearchModel::dropSearch()
{
    if (!m_search)
        return;
    m_search.reset();
    ++*m_lastSearch;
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
