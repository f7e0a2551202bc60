/*
 * Tests the command that starts a new chat by feeding a Session its document and preferences
 * directly, with no server or window. Whether the command is enabled follows from the document's
 * projects. Triggering it leads to a project with no thread open, and the tests read the result
 * back from the Session.
 */
#include "app/newchatcommand.h"
#include "core/session.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
// The argument is pasted in as raw JSON and has to be a valid array; otherwise parsing fails and
// the Item wraps an empty object, without a user.
Item doc(const char *projects)
{
    QByteArray text = R"({"s":"s1","user":{"id":"u1"},"devices":[{"id":"d","online":true}],"projects":)";
    text += projects;
    text += R"(,"threads":[]})";
    return Item(QJsonDocument::fromJson(text).object());
}
} // namespace

class TestNewChat : public QObject
{
    Q_OBJECT

private slots:
    void disabledSignedOutOrWithoutProjects()
    {
        Session s;
        NewChatCommand command;
        command.setSession(&s);
        QVERIFY(!command.enabled());
        s.setState(doc("[]"));
        QVERIFY(!command.enabled());
        // Attached after the empty project list was set, so the count covers just the step to one
        // project.
        QSignalSpy enabled(&command, &NewChatCommand::enabledChanged);
        s.setState(doc(R"([{"id":"p1","d":"d"}])"));
        QVERIFY(enabled.count() > 0);
        QVERIFY(command.enabled());
    }

    void opensFirstProjectWhenNoneIsOpen()
    {
        Session s;
        NewChatCommand command;
        command.setSession(&s);
        s.setState(doc(R"([{"id":"p1","d":"d"},{"id":"p2","d":"d"}])"));
        // The order names p2 alone, which puts it ahead of p1 although the document lists p1
        // first.
        s.setPrefs(Item(QJsonDocument::fromJson(R"({"projectOrder":["p2"]})").object()));
        s.show("projects");
        command.trigger();
        QCOMPARE(s.screen(), QStringLiteral("chat"));
        QCOMPARE(s.project(), QStringLiteral("p2")); // first in the manual order
        QVERIFY(s.thread().isEmpty());
    }

    void opensTheSelectedProject()
    {
        Session s;
        NewChatCommand command;
        command.setSession(&s);
        s.setState(doc(R"([{"id":"p1","d":"d"},{"id":"p2","d":"d"}])"));
        // Starts inside a thread, so the trigger has to drop c9 while keeping p2.
        s.open("p2", "c9");
        command.trigger();
        QCOMPARE(s.project(), QStringLiteral("p2"));
        QVERIFY(s.thread().isEmpty());
        QCOMPARE(command.title(), s.l("新会话", "New chat"));
    }
};

QTEST_GUILESS_MAIN(TestNewChat)
#include "tst_newchat.moc"
