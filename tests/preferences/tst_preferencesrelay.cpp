// The settings page's writes against devrelay: a theme and accent chosen here show in this
// session at once, are saved, and a second client of the same account reads them; sign-out
// clears the session.
#include "devrelayprocess.h"
#include "pages/preferencesmodel.h"
#include "sessiontesting.h"

#include <QTest>

namespace {

std::unique_ptr<Session> signedIn(const DevRelayProcess &relay)
{
    auto s = sessionAt(relay.origin());
    if (!waitDone(s->begin()).done)
        return {};
    const auto login = waitTask(s->api("login", {{"email", relay.demoEmail()}, {"password", relay.demoPassword()}}));
    if (!login.done || login.error || waitDone(s->refresh()).error)
        return {};
    return s;
}

} // namespace

class TestPreferencesRelay : public QObject
{
    Q_OBJECT

private slots:
    void savedAndSeenByAnotherClient()
    {
        DevRelayProcess relay;
        QVERIFY2(relay.start(), qPrintable(relay.errorString()));
        auto s = signedIn(relay);
        QVERIFY(s && s->signedIn());
        PreferencesModel page(s.get(), nullptr);
        page.setTheme("light");
        page.setColor(2);
        page.setSendKey("mod");
        // At once, before the save reaches the service.
        QCOMPARE(s->theme(), QStringLiteral("light"));
        QCOMPARE(s->accent(), QColor(0xA58DFF));
        QCOMPARE(page.sendKey(), QStringLiteral("mod"));

        auto other = signedIn(relay);
        QVERIFY(other);
        QTRY_VERIFY_WITH_TIMEOUT(!waitDone(other->refresh()).error && other->prefs()["theme"] == QLatin1String("light"), 5000);
        QCOMPARE(other->prefs().num("color"), 2);
        QCOMPARE(other->prefs()["key"], QStringLiteral("mod"));

        page.signOut();
        QTRY_VERIFY(!s->signedIn());
        QVERIFY(s->state().isEmpty());
    }
};

QTEST_MAIN(TestPreferencesRelay)
#include "tst_preferencesrelay.moc"
