/*
 * Takes the addresses of dropped or picked files and passes them to the current draft. A drop is
 * first judged synchronously by admits and admitsDrop, which change nothing. The staging itself
 * runs as a coroutine that awaits the draft, turns a failure into a session notice and ends with
 * the finished signal. That signal is left out when the wait is cancelled.
 */
#include "attachmentstaging.h"

#include "core/attachment.h"
#include "core/chatdraft.h"
#include "core/session.h"

#include <QFileInfo>
#include <QMimeDatabase>

AttachmentStaging::AttachmentStaging(QObject *parent) : Controller(parent) {}

AttachmentStaging::AttachmentStaging(Session *session, QObject *parent) : Controller(session, parent) {}

void AttachmentStaging::setDraft(ChatDraft *draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

bool AttachmentStaging::admits(int count) const
{
    // The draft is tested before it is dereferenced. Files already staged count too: with room for
    // one more, a count of 1 passes and 2 fails.
    return m_draft && count > 0 && !m_draft->sending() && !m_draft->staging()
        && m_draft->files().size() + count <= attachment::maxFiles;
}

bool AttachmentStaging::admitsDrop(const QList<QUrl> &urls, bool images) const
{
    if (!admits(int(urls.size())))
        return false;
    const QMimeDatabase types;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            return false;
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile())
            return false;
        // MatchContent ignores the file name, so a PNG renamed to end in .txt is still recognised
        // and refused.
        if (!images && types.mimeTypeForFile(info, QMimeDatabase::MatchContent).name().startsWith(QLatin1String("image/")))
            return false;
    }
    return true;
}

void AttachmentStaging::stage(const QList<QUrl> &urls, bool images)
{
    run(urls, images);
}

// The parameters are taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<> AttachmentStaging::run(QList<QUrl> urls, bool images)
{
    bool added = false;
    try {
        if (!m_draft || urls.isEmpty())
            throw Fault(QStringLiteral("file"));
        co_await lifetime()(m_draft->stage(urls, images));
        added = true;
    } catch (const Cancelled &) {
        co_return; // this controller or the draft went away: nobody is left to tell
    } catch (...) {
        // The user learns the limits, whatever the cause (a missing file, an unreadable image).
        if (Session *s = session())
            s->problem(std::make_exception_ptr(Fault(QStringLiteral("file"))));
    }
    emit finished(added);
}
