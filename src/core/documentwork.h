#pragma once

#include "derivedvalues.h"
#include "item.h"

#include <QList>
#include <QPointer>
#include <functional>

// Work that controllers have done on the document worker beside each large state document
// prepared there, so what they derive from it is ready when it is applied. A job is made on
// the GUI thread when the document is sent to the worker (capturing what it needs of its
// owner then), runs on the worker with the document's values, and what it hands back runs on
// the GUI thread just before the document is applied. Nothing of it runs for a document that
// is dropped. What a job captured may be stale by then: its owner checks before using it.
class DocumentWork
{
public:
    struct Document
    {
        const StateValues &values;
        const StateChanges &changes;
    };
    // Runs on the GUI thread as the document is applied.
    using Delivery = std::function<void()>;
    // Runs on the worker; may return an empty delivery.
    using Job = std::function<Delivery(const Document &)>;
    // Runs on the GUI thread with the preferences the document will be applied with; returns
    // an empty job when there is nothing to prepare.
    using Schedule = std::function<Job(const Item &prefs)>;

    // `schedule` is asked for a job for every document while `owner` lives (one per owner).
    void add(QObject *owner, Schedule schedule);
    void remove(QObject *owner);

    // The jobs for the next document, on the GUI thread.
    QList<Job> jobs(const Item &prefs);
    // Runs them on the worker.
    static QList<Delivery> run(const QList<Job> &jobs, const Document &document);

private:
    struct Entry
    {
        QPointer<QObject> owner;
        Schedule schedule;
    };
    QList<Entry> m_entries;
};
