/*
 * Keeps one schedule per live owner, turns the schedules into jobs for a document, and collects
 * what those jobs deliver, in the order the owners were added.
 */
#include "documentwork.h"

void DocumentWork::add(QObject *owner, Schedule schedule)
{
    // A second add for the same owner replaces its earlier schedule and moves it to the end.
    remove(owner);
    m_entries.append({owner, std::move(schedule)});
}

void DocumentWork::remove(QObject *owner)
{
    m_entries.removeIf([owner](const Entry &e) { return !e.owner || e.owner == owner; });
}

QList<DocumentWork::Job> DocumentWork::jobs(const Item &prefs)
{
    m_entries.removeIf([](const Entry &e) { return !e.owner; });
    QList<Job> out;
    for (const Entry &e : std::as_const(m_entries)) {
        if (Job job = e.schedule(prefs))
            out.append(std::move(job));
    }
    return out;
}

QList<DocumentWork::Delivery> DocumentWork::run(const QList<Job> &jobs, const Document &document)
{
    QList<Delivery> out;
    for (const Job &job : jobs) {
        if (Delivery delivery = job(document))
            out.append(std::move(delivery));
    }
    return out;
}
