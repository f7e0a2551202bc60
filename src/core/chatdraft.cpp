/*
 * Holds the fields of one draft and stages picked files into its list of records. Setters signal
 * only a real change, and each changed file list is also passed to StagedFiles. stage() is a
 * coroutine: it marks the draft as staging, awaits the records, then checks the draft's state
 * again before it adds them, because that state may have changed during the wait.
 */
#include "chatdraft.h"

#include "attachment.h"
#include "fault.h"
#include "itemlistmodel.h"
#include "stagedfiles.h"
#include "stager.h"

namespace {

template<typename T, typename Signal>
void assign(ChatDraft *draft, T &member, const T &value, Signal changed)
{
    // Stops here on an equal value, so a handler that writes the same value back causes no further
    // signal. The member is written before the signal, so handlers read the new value.
    if (member == value)
        return;
    member = value;
    emit (draft->*changed)();
}

} // namespace

ChatDraft::ChatDraft(QObject *parent) : QObject(parent) {}

ChatDraft::~ChatDraft()
{
    StagedFiles::release(this);
}

void ChatDraft::setText(const QString &value) { assign(this, m_text, value, &ChatDraft::textChanged); }
void ChatDraft::setAgentID(const QString &value) { assign(this, m_agentID, value, &ChatDraft::agentIDChanged); }
void ChatDraft::setModelID(const QString &value) { assign(this, m_modelID, value, &ChatDraft::modelIDChanged); }
void ChatDraft::setEffort(const QString &value) { assign(this, m_effort, value, &ChatDraft::effortChanged); }
void ChatDraft::setRef(const QString &value) { assign(this, m_ref, value, &ChatDraft::refChanged); }
void ChatDraft::setSkill(const QString &value) { assign(this, m_skill, value, &ChatDraft::skillChanged); }
void ChatDraft::setRequestID(const QString &value) { assign(this, m_requestID, value, &ChatDraft::requestIDChanged); }
void ChatDraft::setShared(bool value) { assign(this, m_shared, value, &ChatDraft::sharedChanged); }
void ChatDraft::setSending(bool value) { assign(this, m_sending, value, &ChatDraft::sendingChanged); }
void ChatDraft::setStaging(bool value) { assign(this, m_staging, value, &ChatDraft::stagingChanged); }

void ChatDraft::setFiles(const Items &value)
{
    // This form of std::equal takes the second list's length on trust, so the sizes must be
    // compared first. Order counts: the same records rearranged are a change.
    if (m_files.size() == value.size()
        && std::equal(m_files.cbegin(), m_files.cend(), value.cbegin(),
                      [](const Item &a, const Item &b) { return a.fields() == b.fields(); }))
        return;
    m_files = value;
    StagedFiles::hold(this, m_files);
    emit filesChanged();
}

void ChatDraft::setQmlFiles(const QVariantList &value)
{
    Items items;
    items.reserve(value.size());
    for (const QVariant &v : value)
        items.append(ItemListModel::fromVariant(v));
    setFiles(items);
}

Item ChatDraft::material(const QByteArray &data, const QString &name, const Items &existing, bool images)
{
    return attachment::material(data, name, existing, images);
}

// The urls are taken by value so that they live in the coroutine's frame across the wait.
QCoro::Task<> ChatDraft::stage(QList<QUrl> urls, bool images)
{
    // With 3 files held, picking 3 more is refused before any is read.
    if (m_sending || m_staging || m_files.size() + urls.size() > attachment::maxFiles)
        throw Fault(QStringLiteral("file"));
    const Lifetime::Ticket ticket = m_lifetime.ticket();
    // Until this is cleared, another stage() call is refused by the test above.
    setStaging(true);
    Items added;
    try {
        added = co_await m_lifetime(Stager::buildAside(urls, m_files, images, m_lifetime.token()));
    } catch (...) {
        // The draft may be gone when the wait ends in an exception, so the local ticket is asked
        // before any member is touched.
        if (ticket.live())
            setStaging(false);
        throw;
    }
    // Cleared before the checks below, so a refusal there does not leave the draft marked as
    // staging.
    setStaging(false);
    // Meanwhile records can only have been removed, which keeps the limits; a send that
    // started meanwhile took the list as it was, so the new records do not join it.
    const Items next = m_files + added;
    if (m_sending || !attachment::withinLimits(next))
        throw Fault(QStringLiteral("file"));
    setFiles(next);
    // Reached only when the new list was accepted; a refused batch leaves both the files and the
    // request id as they were.
    setRequestID(QString());
}
