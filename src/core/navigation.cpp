/*
 * Moves the user between screens, chats and projects, and picks the project the library starts
 * with. The compound moves are built from the setters, so a move that changes the chat also closes
 * the reader through setThread. The moves that look up or adopt data go through the session, and
 * show, open and switchSpace bump its epoch before they change the place. Only switchSpace waits
 * for an answer; after its await it works only while the owner is open and no later switch was
 * asked for.
 */
#include "navigation.h"

#include "session.h"
#include "assign.h"

Navigation::Navigation(Session &session, QObject *parent) : QObject(parent), m_session(session) {}

void Navigation::setScreen(const QString &v) { assign(this, m_screen, v, &Navigation::screenChanged); }
void Navigation::setProject(const QString &v) { assign(this, m_project, v, &Navigation::projectChanged); }
void Navigation::setSheet(const QString &v) { assign(this, m_sheet, v, &Navigation::sheetChanged); }
void Navigation::setFinding(bool v) { assign(this, m_finding, v, &Navigation::findingChanged); }
void Navigation::setReaderOpen(bool v) { assign(this, m_readerOpen, v, &Navigation::readerOpenChanged); }

void Navigation::setThread(const QString &value)
{
    if (assign(this, m_thread, value, &Navigation::threadChanged))
        setReaderOpen(false);
}

// With project "a" and chat "c" open the key is "t/c"; once the chat is cleared it is "p/a", and
// with neither it is a bare "p/".
QString Navigation::draftKey() const
{
    return m_thread.isEmpty() ? QStringLiteral("p/") + m_project : QStringLiteral("t/") + m_thread;
}

void Navigation::reset()
{
    setSheet(QString());
    setScreen(QStringLiteral("library"));
    setThread(QString());
    setProject(QString());
}

void Navigation::show(const QString &key)
{
    m_session.bumpEpoch();
    setScreen(key);
    setThread(QString());
    setProject(QString());
    // Has an effect only when `key` is "library"; another screen keeps the empty project set just
    // above.
    selectHomeProject();
}

bool Navigation::open(const QString &projectID, const QString &chatID)
{
    const Item target = at(m_session.projects(), projectID);
    // The lookup comes before the epoch bump and the setters, so a refused open leaves everything
    // as it was.
    if (target.id().isEmpty())
        return false;
    m_session.bumpEpoch();
    setProject(projectID);
    QString chat = chatID;
    // A temporary project opened without a chat shows its first chat in the session's order.
    // Another project opened that way gets an empty thread.
    if (chat.isEmpty() && target.yes(QStringLiteral("temporary"))) {
        for (const Item &c : m_session.chats()) {
            if (c[QStringLiteral("p")] == projectID) {
                chat = c.id();
                break;
            }
        }
    }
    setThread(chat);
    setScreen(QStringLiteral("chat"));
    return true;
}

QCoro::Task<> Navigation::switchSpace(QString spaceID)
{
    // Two quick clicks take 1 and 2. When the answer to the first arrives, m_switches is 2, so it
    // is dropped before it touches any state.
    const quint64 click = ++m_switches;
    m_session.bumpEpoch();
    const QJsonObject body{{QStringLiteral("s"), spaceID}};
    const Item answer = co_await m_lifetime(m_session.api(QStringLiteral("state"), body));
    if (click != m_switches)
        throw Cancelled(); // a later switch was asked for: its answer decides
    const Session::Batch batch(m_session);
    m_session.bumpEpoch();
    // Leaves the library screen with an empty project, which selectHomeProject requires, and
    // clears the old space's chat before the new state is adopted.
    reset();
    m_session.adoptSpace(answer);
    selectHomeProject();
}

void Navigation::selectHomeProject()
{
    if (m_screen != QLatin1String("library") || !m_project.isEmpty())
        return;
    const Items all = m_session.projects();
    const Items deviceList = m_session.devices();
    Items usable;
    for (const Item &p : all) {
        if (p.yes(QStringLiteral("temporary")))
            continue;
        if (!at(deviceList, p[QStringLiteral("d")]).yes(QStringLiteral("online")))
            continue;
        if (p.obj(QStringLiteral("meta")).yes(QStringLiteral("missing")))
            continue;
        usable.append(p);
    }
    const Items chatList = m_session.chats();
    // The project of the first chat is preferred if usable: with usable projects A and B and the
    // first chat in B, B is chosen; if that chat's project is offline, the first usable one is.
    const QString firstChatProject = chatList.isEmpty() ? QString() : chatList.first()[QStringLiteral("p")];
    QString chosen;
    if (!usable.isEmpty()) {
        chosen = usable.first().id();
        for (const Item &p : usable) {
            if (p.id() == firstChatProject) {
                chosen = p.id();
                break;
            }
        }
    } else if (!all.isEmpty()) {
        // With nothing usable the first project is taken whatever its state; with no projects at
        // all the selection stays empty.
        chosen = all.first().id();
    }
    setProject(chosen);
}
