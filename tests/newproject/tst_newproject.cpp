/*
 * Checks the form for making, promoting or temporarily opening a project, from its name rules to
 * the requests it sends. The rule and default tests put the state from document() straight onto a
 * Session and read the form's answers. The polling test signs in to a scripted server, calls
 * create() and follows the form until it stops working, with one script per outcome. Many expected
 * values come from the projects, devices and thread in document(), so changing that data changes
 * what the tests mean.
 */
#include "sessiontesting.h"
#include "sheets/newprojectform.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

// Extra projects go after the three fixed ones, and the thread argument fills "t". The thread t9
// belongs to the temporary project and has a title of 86 visible characters, 85 letters and one
// emoji with a skin tone, so that promoting it has something to cut.
QJsonObject document(const QJsonArray &extraProjects = {}, const QString &thread = QString())
{
    QJsonArray projects{QJsonObject{{"id", "p1"}, {"d", "d1"}, {"name", "Site"}},
                        QJsonObject{{"id", "tmp"}, {"d", "d1"}, {"name", "Scratch"}, {"temporary", true}},
                        QJsonObject{{"id", "p2"}, {"d", "d2"}, {"name", "Other"}}};
    for (const QJsonValue &p : extraProjects)
        projects.append(p);
    return {{"s", "s1"},
            {"t", thread},
            {"owner", true},
            {"user", QJsonObject{{"id", "u1"}, {"email", "me@example.com"}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}}},
            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Studio"}, {"online", true}, {"canCreate", true}},
                                   QJsonObject{{"id", "d2"}, {"name", "Travel"}, {"online", true}, {"canCreate", true}},
                                   QJsonObject{{"id", "d3"}, {"name", "Off"}, {"online", false}, {"canCreate", true}}}},
            {"projects", projects},
            {"threads", QJsonArray{QJsonObject{{"id", "t9"}, {"p", "tmp"},
                                               {"title", QString(85, QChar('x')) + QString::fromUtf8("👍🏽")}}}}};
}

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

} // namespace

class TestNewProject : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests, so LUMVARK_ORIGIN already names a listening local server when
    // the first Session is built.
    void initTestCase()
    {
        QVERIFY(m_loopback.listen());
        qputenv("LUMVARK_ORIGIN", m_loopback.origin().toUtf8());
    }

    void nameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("issue");
        const QString dot = "Avoid a leading dot, /, \\ or :";
        QTest::newRow("plain") << "api" << "d1" << "";
        QTest::newRow("dot inside") << "my.app" << "d1" << "";
        QTest::newRow("leading dot") << ".env" << "d1" << dot;
        QTest::newRow("slash") << "a/b" << "d1" << dot;
        QTest::newRow("backslash") << "a\\b" << "d1" << dot;
        QTest::newRow("colon") << "a:b" << "d1" << dot;
        // A control character gets the same message, although the text doesn't mention it.
        QTest::newRow("tab") << "a\tb" << "d1" << dot;
        // 79 letters and one emoji are 80 scalars but 81 QString units, as the emoji takes a
        // surrogate pair. The row passes only if the limit isn't checked with size().
        QTest::newRow("80 scalars") << QString(79, 'a') + QString::fromUtf8("😀") << "d1" << "";
        QTest::newRow("81 scalars") << QString(80, 'a') + QString::fromUtf8("😀") << "d1" << "Use at most 80 characters";
        QTest::newRow("same name other case") << "SITE" << "d1" << "Project name already in use on this Mac";
        // Names have to be unique per device: "Site" is on d1, so d2 may have its own.
        QTest::newRow("same name other Mac") << "site" << "d2" << "";
        // "Scratch" is on d1 too, but it is temporary and so doesn't reserve its name.
        QTest::newRow("a temporary project's name") << "scratch" << "d1" << "";
    }

    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, device);
        QFETCH(QString, issue);
        Session s;
        // The expected messages are English, so the language has to be fixed first.
        s.setLang("en");
        s.setState(Item(document()));
        NewProjectForm f(&s, nullptr);
        f.setAction("project");
        f.setDevice(device);
        f.setName(name);
        QCOMPARE(f.issue(), issue);
        QCOMPARE(f.valid(), issue.isEmpty());
    }

    // nameIssue is given text that is already trimmed. With the spaces left on, the first
    // character would not be the dot.
    void trimmedBeforeTheDotRule()
    {
        QCOMPARE(NewProjectForm::nameIssue(QStringLiteral("  .x  ").trimmed(), "d1", {}, false),
                 QStringLiteral("Avoid a leading dot, /, \\ or :"));
    }

    void defaultsAndOffline()
    {
        Session s;
        s.setLang("en");
        QJsonObject doc = document();
        s.setState(Item(doc));
        // p2 lives on d2, so the default below can't be mistaken for the first device in the list.
        s.setProject("p2");
        NewProjectForm f(&s, nullptr);
        f.setAction("temporary");
        f.showDefaults();
        QCOMPARE(f.device(), QStringLiteral("d2")); // the open project's Mac
        QVERIFY(f.valid());                         // a temporary chat needs no name

        // Promote prefills the chat's title cut to 80 characters as a person counts them.
        NewProjectForm promote(&s, nullptr);
        promote.setAction("promote");
        // The target is on d1 while the open project is still on d2, which shows that a promotion
        // takes its device from the project being promoted.
        promote.setTarget("tmp");
        promote.showDefaults();
        QCOMPARE(promote.name(), QString(80, 'x'));
        QCOMPARE(promote.selected(), QStringLiteral("d1"));

        // Replaces the whole list, so the d2 chosen earlier is gone. The only device left has
        // canCreate set, which leaves being offline as the reason it isn't offered.
        doc.insert("devices", QJsonArray{QJsonObject{{"id", "d3"}, {"online", false}, {"canCreate", true}}});
        s.setState(Item(doc));
        f.showDefaults();
        QCOMPARE(f.device(), QString());
        QCOMPARE(f.issue(), QStringLiteral("Mac offline or access unavailable"));
        QVERIFY(!f.valid());
    }

    void firstCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // A count beyond the end of the text returns all of it.
        QTest::newRow("short") << "abc" << 80 << "abc";
        // The thumb and its skin tone are two code points and four QString units but one
        // character, so a count of 2 keeps "a" and the whole emoji and never splits it.
        QTest::newRow("emoji with tone is one") << QString::fromUtf8("a👍🏽b") << 2 << QString::fromUtf8("a👍🏽");
        QTest::newRow("combining mark stays") << QString::fromUtf8("e\u0301x") << 1 << QString::fromUtf8("e\u0301");
        QTest::newRow("chinese") << QString::fromUtf8("项目名称") << 2 << QString::fromUtf8("项目");
    }

    void firstCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(NewProjectForm::firstCharacters(text, count), expected);
    }

    void polling_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("ready but absent keeps polling") << "absent";
        QTest::newRow("a key change stops quietly") << "moved";
        QTest::newRow("fifty polls fail offline") << "never";
        QTest::newRow("a retry resumes the same project") << "retry";
        QTest::newRow("promote posts its chat") << "promote";
    }

    void polling()
    {
        QFETCH(QString, script);
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = sessionAt(server.origin());
        QCOMPARE(scriptedSignIn(*s, server, "tok", document()), QString());
        const bool promote = script == QLatin1String("promote");
        s->setSheet(promote ? "promote:tmp" : "project");

        // The state lists the new project from the third refresh on.
        int refreshes = 0;
        // The first call to this handler answers without the new project and the second adds it,
        // so the host can report ready before the project shows up in the state.
        server.fallback("state", [&](const ScriptedServer::Request &r) {
            ++refreshes;
            QJsonArray extra;
            if (refreshes >= 2)
                extra.append(QJsonObject{{"id", "pn"}, {"d", "d1"}, {"name", "api"}});
            QJsonObject doc = document(extra, r.json().value("t").toString());
            return ScriptedServer::json(200, compact(doc));
        });
        server.answer("project", ScriptedServer::json(200, R"({"p":"pn"})"));
        // The first status request gets this error; the later ones fall through to the ready
        // answer below.
        if (script == QLatin1String("retry"))
            server.answer("projectStatus", ScriptedServer::json(500, R"({"error":"host"})"));
        // Never ready for "moved" too, so the sheet change, not a finished run, ends it.
        const bool never = script == QLatin1String("never") || script == QLatin1String("moved");
        server.fallback("projectStatus", [never](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, never ? R"({"ready":false})" : R"({"ready":true})");
        });

        NewProjectForm f(s.get(), nullptr);
        f.setAction(promote ? "promote" : "project");
        f.setTarget(promote ? "tmp" : "");
        f.setPollInterval(script == QLatin1String("moved") ? 20 : 1); // room to move before the polls run out
        f.showDefaults();
        // The spaces must be gone from the request, which is checked as "api" further down. A
        // promotion keeps the name that showDefaults filled in from the chat's title.
        if (!promote)
            f.setName("  api ");
        QVERIFY(f.valid());
        f.create();
        // create() returns while the work is still going on, so the form has to count as working
        // straight away.
        QVERIFY(f.working());
        if (script == QLatin1String("moved")) {
            // Waits for a poll to go out first, so that the sheet changes in the middle of polling
            // and not before it has begun.
            QTRY_VERIFY(server.count("projectStatus") >= 1);
            s->setSheet("team");
            QTRY_VERIFY(!f.working());
            // Stopping this way is not an error: no notice appears, and the new project isn't
            // opened behind the person's back.
            QVERIFY(s->notice().isEmpty());
            QVERIFY(s->project() != QLatin1String("pn"));
            const int polls = server.count("projectStatus");
            QVERIFY(polls < NewProjectForm::kPolls);
            // Longer than the 20 ms poll interval, so a timer that was still running would have
            // fired by now.
            QTest::qWait(30);
            QCOMPARE(server.count("projectStatus"), polls); // no poll after the stop
            return;
        }
        QTRY_VERIFY(!f.working());
        if (script == QLatin1String("never")) {
            QCOMPARE(server.count("projectStatus"), NewProjectForm::kPolls);
            QCOMPARE(s->notice(), QStringLiteral("Mac offline"));
            return;
        }
        if (script == QLatin1String("retry")) {
            QCOMPARE(s->sheet(), QStringLiteral("project")); // failed: still open, editable
            // The second create() goes back to polling for the project the first one made, so the
            // server sees no second "project" request.
            f.create();
            QTRY_VERIFY(!f.working());
            QCOMPARE(server.count("project"), 1); // resumed, not made twice
        }
        // The first ready answer came while the state didn't list pn yet, so the form had to ask
        // at least once more.
        if (script == QLatin1String("absent"))
            QVERIFY(server.count("projectStatus") >= 2);
        // Success closes the sheet and opens the new project.
        QCOMPARE(s->sheet(), QString());
        QCOMPARE(s->project(), QStringLiteral("pn"));
        const QJsonObject body = server.requests("project").first().json();
        QCOMPARE(body.value("name").toString(), promote ? QString(80, 'x') : QStringLiteral("api"));
        // The form was given only the project, tmp; the chat's id, t9, has to be found from the
        // state.
        QCOMPARE(body.value("t").toString(), promote ? QStringLiteral("t9") : QString());
        QCOMPARE(body.value("p").toString(), promote ? QStringLiteral("tmp") : QString());
        // toBool() is false for a missing key as well; the key count below is what would show that
        // one was left out.
        QCOMPARE(body.value("edit").toBool(), false);
        QCOMPARE(body.value("temporary").toBool(), false);
        QCOMPARE(body.keys().size(), 7); // six keys and the space
    }

private:
    // A member, so that it keeps listening until the last test has run.
    ScriptedServer m_loopback;
};

QTEST_GUILESS_MAIN(TestNewProject)
#include "tst_newproject.moc"
