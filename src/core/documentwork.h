#pragma once

#include "derivedvalues.h"
#include "heap.h"
#include "item.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>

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
        const Item &state; // the document itself
    };
    // Runs on the GUI thread as the document is applied.
    using Delivery = std::function<void()>;
    // Runs on the worker; may return an empty delivery.
    using Job = std::function<Delivery(const Document &)>;
    // Runs on the GUI thread with the preferences the document will be applied with; returns
    // an empty job when there is nothing to prepare.
    using Schedule = std::function<Job(const Item &prefs)>;

    // `workers`: where documents are prepared.
    explicit DocumentWork(QThreadPool *workers) : m_workers(workers) {}

    // Where documents are prepared: a controller's own work on a document it holds goes there
    // too, so it does not spread over other threads' allocator arenas.
    QThreadPool *workers() const { return m_workers; }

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
    QThreadPool *m_workers;
    QList<Entry> m_entries;
};

// The latest result a job of one controller prepared, handed over once: the controller's next
// sync takes it and uses it only if it is still current. A result replaced, dropped or done
// with is freed on the document thread: it may hold a large document's rows.
template<typename T>
class Handover
{
public:
    // What a job takes to the worker: the delivery that hands a result to the controller, or
    // drops it if the controller is gone by then.
    class Sender
    {
    public:
        DocumentWork::Delivery operator()(std::shared_ptr<T> result) const
        {
            return [owner = m_owner, to = m_to, result = std::move(result)]() mutable {
                if (owner)
                    heap::releaseElsewhere(std::exchange(to->m_latest, std::move(result)));
                else
                    heap::releaseElsewhere(std::move(result));
            };
        }

    private:
        friend class Handover;
        Sender(QObject *owner, Handover *to) : m_owner(owner), m_to(to) {}
        QPointer<QObject> m_owner;
        Handover *m_to;
    };

    // A result taken, freed on the document thread once done with.
    class Taken
    {
    public:
        explicit Taken(std::shared_ptr<T> result) : m_result(std::move(result)) {}
        ~Taken()
        {
            if (m_result)
                heap::releaseElsewhere(std::move(m_result));
        }
        Taken(const Taken &) = delete;
        Taken &operator=(const Taken &) = delete;
        explicit operator bool() const { return bool(m_result); }
        T *operator->() const { return m_result.get(); }
        T &operator*() const { return *m_result; }

    private:
        std::shared_ptr<T> m_result;
    };

    // For a job of `owner`, which holds this handover.
    Sender sender(QObject *owner) { return Sender(owner, this); }
    // The result delivered since the last take, if any.
    Taken take() { return Taken(std::exchange(m_latest, {})); }

private:
    std::shared_ptr<T> m_latest;
};
