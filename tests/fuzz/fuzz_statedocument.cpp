// State documents through the client's apply path: up to three documents (separated by a
// NUL byte) applied in turn to a fresh signed-in session, with the sidebar, a project's
// chat list and quick search following it, and every derived value read after each one.
// Any crash, sanitizer report or failed assertion is a finding.
#include "core/session.h"
#include "shell/quicksearchmodel.h"
#include "shell/sidebarmodel.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace {

void readEverything(Session &s, SidebarModel &sidebar, QuickSearchModel &search)
{
    (void)s.user();
    (void)s.signedIn();
    (void)s.personal();
    (void)s.owner();
    for (const Item &project : s.projects())
        sidebar.chatsOf(project.id());
    (void)s.devices();
    (void)s.chats();
    (void)s.current();
    (void)s.folder();
    (void)s.device();
    (void)s.messages();
    (void)s.inProgress();
    (void)s.accent();
    (void)s.theme();
    (void)s.spaceName();
    (void)s.creatableDevices();
    (void)s.composer();
    (void)sidebar.footer();
    (void)sidebar.spaces();
    (void)search.count();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // A loopback origin: no keychain, and nothing here ever sends a request.
    qputenv("LUMVARK_ORIGIN", "http://127.0.0.1:19");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Session s;
    s.setLang(QStringLiteral("en"));
    SidebarModel sidebar;
    sidebar.setSession(&s);
    QuickSearchModel search;
    search.setSession(&s);
    search.setQuery(QStringLiteral("a"));

    const QList<QByteArray> documents = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    for (qsizetype i = 0; i < documents.size() && i < 3; ++i) {
        const QJsonDocument document = QJsonDocument::fromJson(documents[i]);
        if (!document.isObject())
            continue;
        s.applyAnswer(Item(document.object()), s.epoch(), s.thread());
        // Open what the document offers, as a user would, then read it all.
        const Items chats = s.chats();
        if (!chats.isEmpty()) {
            s.setProject(chats.first()[QStringLiteral("p")]);
            s.setThread(chats.first().id());
            s.setScreen(QStringLiteral("chat"));
        }
        readEverything(s, sidebar, search);
    }
    return 0;
}
