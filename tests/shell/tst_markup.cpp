// A chat renamed by its owner to markup reaches every member's views; they must show the
// title as written and load nothing it names.
#include "devrelayprocess.h"
#include "scriptedserver.h"
#include "sessiontesting.h"
#include "shell/chatactions.h"
#include "shots.h"
#include "workspaceview.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

namespace {

// The text items under `root` whose objectName is `name`.
void textsNamed(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
{
    if (root->objectName() == name)
        out.append(root);
    for (QQuickItem *child : root->childItems())
        textsNamed(child, name, out);
}

QQuickItem *showing(QQuickWindow *window, const QString &name, const QString &text)
{
    QList<QQuickItem *> all;
    textsNamed(window->contentItem(), name, all);
    for (QQuickItem *item : all)
        if (item->isVisible() && item->property("text").toString() == text)
            return item;
    return nullptr;
}

QString titleOf(const Session &s, const QString &id)
{
    for (const Item &chat : s.chats())
        if (chat.id() == id)
            return chat["title"];
    return {};
}

} // namespace

class TestMarkup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_markup");
        QSettings().clear();
        initQmlModules();
    }

    void renamedToMarkupShowsLiterally()
    {
        ScriptedServer watcher;
        QVERIFY(watcher.listen());
        const QString markup = QStringLiteral("<img src=\"%1/leak.png\"><b>bold</b> title")
                                   .arg(watcher.origin());

        DevRelayProcess relay;
        QVERIFY2(relay.start(), qPrintable(relay.errorString()));
        auto s = sessionAt(relay.origin());
        QVERIFY(waitDone(s->begin()).done);
        const auto login = waitTask(s->api("login", {{"email", relay.demoEmail()}, {"password", relay.demoPassword()}}));
        QVERIFY2(login.done && !login.error, qPrintable(errorName(login.error)));
        QVERIFY(waitDone(s->refresh()).done);
        QVERIFY(s->signedIn());

        Item mine;
        for (const Item &chat : s->chats())
            if (chat["u"] == s->user().id() && mine.isEmpty())
                mine = chat;
        QVERIFY(!mine.isEmpty());
        ChatActions row(s.get());
        row.setChat(mine);
        row.rename(markup);
        QTRY_COMPARE(titleOf(*s, mine.id()), markup);

        Session::setInstance(s.get());
        s->open(mine["p"], mine.id());
        {
            ShotWindow view(rootView);
            QVERIFY2(view.ok(), qPrintable(view.errors()));
            QQuickWindow *window = view.window();

            // The sidebar's chat row and the top bar's chat menu title.
            QQuickItem *rowTitle = nullptr;
            QTRY_VERIFY((rowTitle = showing(window, "chatTitle", markup)));
            QQuickItem *barTitle = nullptr;
            QTRY_VERIFY((barTitle = showing(window, "barChatTitle", markup)));

            // Quick search lists every chat for an empty query.
            s->setFinding(true);
            QQuickItem *hitTitle = nullptr;
            QTRY_VERIFY((hitTitle = showing(window, "hitTitle", markup)));

            // The bar's title is a label whose text item is its child.
            for (QQuickItem *child : barTitle->childItems())
                if (child->inherits("QQuickText"))
                    barTitle = child;
            for (QQuickItem *text : {rowTitle, barTitle, hitTitle}) {
                QCOMPARE(text->property("textFormat").toInt(), 0); // Text.PlainText
                // As markup the image and tags would leave "bold title", about 60 px wide.
                QVERIFY2(text->implicitWidth() > 200, qPrintable(text->objectName()));
            }
            view.grab(QStringLiteral("markup-title"));
            s->setFinding(false);
            QTest::qWait(100);
        }
        Session::setInstance(nullptr);
        QCOMPARE(watcher.requests().size(), 0);
    }
};

QTEST_MAIN(TestMarkup)
#include "tst_markup.moc"
