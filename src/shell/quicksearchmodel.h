#pragma once

#include "core/item.h"

#include "core/controller.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <atomic>
#include <memory>
#include <optional>

#include "core/documentwork.h"
#include "core/itemlistmodel.h"
#include "core/session.h"

// The rules of the quick-search overlay: which projects and chats match the query, in what
// order, which hit is active, the keys that move through them, and opening one.
class QuickSearchModel : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The identity of the hit chosen with the arrow keys; "" while none is chosen.
    Q_PROPERTY(QString selection READ selection NOTIFY activeChanged)
    // One row per hit, keyed by identity: "kind" ("project" or "chat"), "title", "subtitle",
    // "agent", the project under "p" and the chat under "t".
    Q_PROPERTY(ItemListModel *hits READ hits CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY hitsChanged)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeChanged)
    Q_PROPERTY(QString activeId READ activeId NOTIFY activeChanged)
    Q_PROPERTY(qreal rowHeight READ rowHeight WRITE setRowHeight NOTIFY rowHeightChanged)
    // rowHeight × min(hits, 6): at most six rows show, further ones scroll.
    Q_PROPERTY(qreal listHeight READ listHeight NOTIFY listHeightChanged)

public:
    static constexpr int visibleRows = 6;

    struct Hit
    {
        Item project;
        std::optional<Item> thread;
        QString subtitle;
        QString identity() const { return thread ? thread->id() : project.id(); }
    };

    explicit QuickSearchModel(QObject *parent = nullptr);
    ~QuickSearchModel() override;

    void setSession(Session *session);

    static QList<Hit> results(const Session &s, const QString &query);
    static QList<Hit> results(const StateValues &values, const QString &lang, const QString &query);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString selection() const { return m_selection.value_or(QString()); }
    ItemListModel *hits() const { return m_hits; }
    int count() const { return int(m_results.size()); }
    int activeIndex() const;
    QString activeId() const;
    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);
    qreal listHeight() const;
    // Whether the last document's hits were found on the document worker (tests, benchmarks).
    bool tookPrepared() const { return m_tookPrepared; }
    // Whether the hits of a long list are being found on the document worker, the last ones
    // showing meanwhile (tests, benchmarks).
    bool searching() const { return m_search.has_value(); }
    // From how many projects and chats on the search runs on the document worker; a shorter
    // list is searched here, in a few milliseconds per key.
    static constexpr qsizetype searchAsideFrom = 3000;

    // Up (-1) and Down (+1), wrapping; nothing without hits.
    Q_INVOKABLE void move(int step);
    // Return: opens the active hit; nothing without hits.
    Q_INVOKABLE void submit();
    // Escape: closes the overlay.
    Q_INVOKABLE void cancel();
    // Closes the overlay and opens the hit of that identity (the first one holding it).
    Q_INVOKABLE void open(const QString &identity);
    void open(const Hit &hit);

public slots:
    void sync();

signals:
    void queryChanged();
    void activeChanged();
    void hitsChanged();
    void rowHeightChanged();
    void listHeightChanged();

private:
    struct Prepared;
    void setSelection(std::optional<QString> selection);
    bool followChanges(const Session &s);
    void rebuild(const Session *s);
    // Has the hits for each large document found on the document worker.
    void prepareWithDocuments();
    DocumentWork::Job prepareJob();
    // Takes the hits found for the state held if the query, the language and the rows are
    // still those they were found from; false, with nothing changed, otherwise.
    bool takePrepared(const Session &s);
    bool take(Prepared &p, const Session &s);
    // Finds the hits of the query on the document worker, unless that search is under way.
    void searchAside(const Session &s);
    // Takes the hits of search `number` if it is the one under way and still current.
    QCoro::Task<> takeSearch(quint64 number, QCoro::Task<std::shared_ptr<Prepared>> searched);
    // Gives up the search under way: hits were found otherwise.
    void dropSearch();

    ItemListModel *m_hits;
    QList<Hit> m_results;
    QString m_query;
    // What the hits were last found from: the state's values (by serial), the query and the
    // language. A change of some chats' records alone touches the hits of those chats only.
    quint64 m_builtFrom = 0;
    QString m_builtQuery;
    QString m_builtLang;
    std::optional<QString> m_selection;
    // Handed over with the document being applied, taken by the next sync.
    Handover<Prepared> m_prepared;
    bool m_tookPrepared = false;
    // The search under way on the document worker: its number and what it searches.
    struct Search
    {
        quint64 number = 0;
        quint64 state = 0;
        QString query;
        QString lang;
    };
    std::optional<Search> m_search;
    // The number of the last search started; a search whose number is no longer this one is
    // given up, on the worker too.
    std::shared_ptr<std::atomic<quint64>> m_lastSearch = std::make_shared<std::atomic<quint64>>(0);
    qreal m_rowHeight = 54;
};
