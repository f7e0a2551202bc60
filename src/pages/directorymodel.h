#pragma once

#include "core/controller.h"
#include "core/item.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QSet>
#include <QTimeZone>

#include "core/documentwork.h"
#include "core/itemlistmodel.h"
#include "core/rowsource.h"

// The projects-and-chats directory as one flat, keyed list for a ListView, so thousands of
// chats cost only the rows on screen and a poll moves rows instead of rebuilding them:
// - recent mode: a "section" row per non-empty bucket, then its "chat" rows;
// - projects mode: a "project" row per project (the card's header), then, while the card is
//   unfolded, its "chat" rows; the last row of a card says so, for the card's bottom edge.
// The folding lives as long as the page.
class DirectoryModel : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool recent READ recent NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // "start" (no projects: the empty-state card), "none" (recent mode, no chats) or "".
    Q_PROPERTY(QString empty READ empty NOTIFY changed)
    Q_PROPERTY(ItemListModel *rows READ rows CONSTANT)

public:
    enum Bucket { Pinned, Custom, Today, Yesterday, Week, Earlier };
    Q_ENUM(Bucket)

    explicit DirectoryModel(QObject *parent = nullptr);
    DirectoryModel(Session *session, QObject *parent);
    ~DirectoryModel() override;

    bool recent() const { return m_recent; }
    QString title() const { return m_title; }
    QString summary() const { return m_summary; }
    QString empty() const { return m_empty; }
    ItemListModel *rows() const { return m_rows; }

    // A project header's click: a project without chats opens a new chat, else it folds.
    Q_INVOKABLE void activate(const QString &projectID);
    // The header's button: promote a temporary project, else a new chat in it.
    Q_INVOKABLE void plus(const QString &projectID);

    // The dated bucket of a chat updated at `updated` (Unix seconds), in whole calendar days
    // of `zone` up to `now`: today or later (or no date at all) is Today.
    static Bucket bucketOf(qint64 updated, const QDateTime &now, const QTimeZone &zone);
    // bucketOf for many times and one `now`: the first second of today, yesterday and seven
    // days ago are found once, so a time is placed by comparing numbers. A time within hours
    // of a boundary, or beyond every calendar, is placed by bucketOf itself.
    class Days
    {
    public:
        Days(const QDateTime &now, const QTimeZone &zone);
        Bucket of(qint64 updated) const;

    private:
        QDateTime m_now;
        QTimeZone m_zone;
        qint64 m_today = 0, m_yesterday = 0, m_week = 0;
        bool m_bounded = false;
    };
    // The recent mode's sections: non-empty buckets in order, each with its chats.
    static QList<QPair<Bucket, Items>> sections(const Items &chats, const QStringList &pins,
                                                const QStringList &recentOrder, const QDateTime &now,
                                                const QTimeZone &zone);
    static QString bucketTitle(Bucket bucket, const QString &lang);

    // Tests fix the clock and the time zone; the page uses the system's.
    void setClock(std::function<QDateTime()> now, QTimeZone zone);
    // Whether the last sync took rows prepared on the document worker (tests, benchmarks).
    bool tookPrepared() const { return m_tookPrepared; }

public slots:
    void sync();

signals:
    void changed();

private:
    // What the rows are made from, and the rows with their keys.
    struct Input
    {
        bool recent = false;
        bool shown = false;
        Items projects; // in the saved order
        Items devices;
        Items chats; // in the mode's saved order, pinned first
        Item prefs;
        QSet<QString> collapsed;
        QDateTime now;
        QTimeZone zone;
        QString lang;
    };
    struct Built
    {
        Items rows;
        QStringList keys;
    };
    struct Prepared;
    static Built build(const Input &in);
    bool followChanges(const Session &s, const QDateTime &now);
    void rebuildRows(const Session &s, const QDateTime &now, bool shown);
    // Has the rows for each large document prepared on the document worker.
    DocumentWork::Job prepareJob(const Item &prefs);
    // Takes the rows prepared for the state held if everything they were made from is still
    // so; false, with nothing changed, otherwise.
    bool takePrepared(const Session &s, const QDateTime &now);

    ItemListModel *m_rows;
    // What the rows were last built from, and the day. A change of the state alone, with the
    // same chats in the same places and sections, touches the rows of the changed chats only.
    bool m_stale = true;
    RowSource m_source;
    // Handed over with the document being applied, taken by the next sync.
    Handover<Prepared> m_prepared;
    bool m_tookPrepared = false;
    QDate m_builtDay;
    QSet<QString> m_collapsed;
    std::function<QDateTime()> m_now;
    QTimeZone m_zone;
    bool m_recent = false;
    QString m_title;
    QString m_summary;
    QString m_empty;
};
