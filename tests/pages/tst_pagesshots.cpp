// Screenshots of the devices, team and usage screens with the relay's demo data: both
// themes and languages, the full window and its narrowest width.
#include "../shell/workspaceview.h"
#include "devrelayprocess.h"
#include "sessiontesting.h"
#include "shots.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

namespace {

// Searches depth first, starting with the root itself, and returns null when nothing fits.
// Invisible items are passed over, so a closed part of a card counts as not found even if its
// items exist.
QQuickItem *named(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = named(child, name))
            return found;
    return nullptr;
}

// The document without any quota window.
Item withoutQuota(const Item &state)
{
    // The JSON classes hand out copies, so each changed level is written back into the one above:
    // agent, agents, device, devices, document. Leaving out one step would lose the removal
    // without any error.
    QJsonObject doc = state.fields();
    QJsonArray devices = doc.value("devices").toArray();
    for (qsizetype i = 0; i < devices.size(); ++i) {
        QJsonObject d = devices[i].toObject();
        QJsonArray agents = d.value("agents").toArray();
        for (qsizetype j = 0; j < agents.size(); ++j) {
            QJsonObject a = agents[j].toObject();
            a.remove("windows");
            agents[j] = a;
        }
        d.insert("agents", agents);
        devices[i] = d;
    }
    doc.insert("devices", devices);
    // The altered document gets a revision that differs from the relay's.
    doc.insert("revision", "no-quota");
    return Item(doc);
}

} // namespace

class TestPagesShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;

    // Returns null if any step fails, which the callers check. The session is made the global
    // instance before any window is created.
    std::unique_ptr<Session> signIn(const QString &email)
    {
        auto s = sessionAt(relay->origin());
        Session::setInstance(s.get());
        if (!waitDone(s->begin()).done)
            return nullptr;
        const auto login = waitTask(s->api("login", {{"email", email}, {"password", relay->demoPassword()}}));
        if (!login.done || login.error || waitDone(s->refresh()).error)
            return nullptr;
        return s;
    }

    static QString teamOf(const Session &s)
    {
        for (const Item &space : s.state().list("spaces"))
            if (!space.yes("personal"))
                return space.id();
        return {};
    }

    // Starts from the current preferences and replaces the theme only, so the others are kept.
    static void look(Session &s, const QString &theme, const QString &lang)
    {
        QJsonObject prefs = s.prefs().fields();
        prefs.insert("theme", theme);
        s.setPrefs(Item(prefs));
        s.setLang(lang);
    }

    // Every theme, language and width of one screen.
    void sweep(Session &s, const QString &name, const QString &screen, const std::function<void(ShotWindow &)> &prepare = {})
    {
        // One window per width goes through all four looks, which makes eight pictures per call,
        // named like "pages-devices-dark-en-1360". As prepare runs before each picture in the same
        // window, it must do no harm when repeated.
        for (const int width : {1360, 830}) {
            ShotWindow view(rootView, QSize(width, 1300));
            QVERIFY2(view.ok(), qPrintable(view.errors()));
            for (const QString theme : {"dark", "light"}) {
                for (const QString lang : {"en", "zh"}) {
                    look(s, theme, lang);
                    s.show(screen);
                    if (prepare)
                        prepare(view);
                    QVERIFY(!view.grab(QStringLiteral("pages-%1-%2-%3-%4").arg(name, theme, lang).arg(width), 250).isEmpty());
                }
            }
        }
    }

    // Opens the first card and its first agent, once per window.
    static void openFirstCard(ShotWindow &view)
    {
        // Once the card is open, clicking again would close it, so the later looks in the same
        // window stop here.
        if (named(view.window()->contentItem(), "deviceProjects"))
            return;
        QQuickItem *button = named(view.window()->contentItem(), "detailsButton");
        QVERIFY(button);
        QMetaObject::invokeMethod(button, "clicked");
        // The agent rows can only be found once the card has opened, so the event loop runs
        // briefly before the search. A card without an agent is accepted.
        QTest::qWait(50);
        if (QQuickItem *agent = named(view.window()->contentItem(), "agentToggle"))
            QMetaObject::invokeMethod(agent, "clicked");
    }

private slots:
    void initTestCase()
    {
        // The names come before QSettings is used, as they decide which store it opens; clear()
        // then empties the test's own settings and not those of another application.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_pagesshots");
        QSettings().clear();
        initQmlModules();
        relay = std::make_unique<DevRelayProcess>();
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
    }

    void cleanupTestCase()
    {
        Session::setInstance(nullptr);
        relay.reset();
    }

    void owner()
    {
        auto s = signIn(relay->demoEmail());
        QVERIFY(s);
        sweep(*s, "devices", "devices", openFirstCard);
        sweep(*s, "usage", "usage");
        QVERIFY(!waitDone(s->switchSpace(teamOf(*s))).error);
        sweep(*s, "team-owner", "team");
        sweep(*s, "usage-team", "usage");
        // Comes last because it replaces the session's state, and the earlier pictures need the
        // quota windows.
        s->setState(withoutQuota(s->state()));
        sweep(*s, "usage-noquota", "usage");
        // Clears the global pointer while the session still exists, as the local owner destroys it
        // on return.
        Session::setInstance(nullptr);
    }

    void member()
    {
        auto s = signIn(QStringLiteral("sam@lumvark.dev"));
        QVERIFY(s);
        QVERIFY(!waitDone(s->switchSpace(teamOf(*s))).error);
        sweep(*s, "team-member", "team");
        sweep(*s, "devices-member", "devices", openFirstCard);
        Session::setInstance(nullptr);
    }
};

QTEST_MAIN(TestPagesShots)
#include "tst_pagesshots.moc"
