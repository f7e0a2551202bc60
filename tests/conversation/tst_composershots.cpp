// Screenshots of the composer in the main window, on the chat screen and on the home page:
// empty, with text and its context line, with chips and the vision warning, with the skill
// menu, with the model menu open, the options sheet, the stop button and a send in flight.
// Each state in both themes, both languages and at 1360 and 830 pixels wide.
#include "../shell/workspaceview.h"
#include "composerdata.h"
#include "core/chatdraft.h"
#include "filebytes.h"
#include "scriptedserver.h"
#include "shots.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using composerdata::document;
using composerdata::place;
using composerdata::setIn;

// Renders the main window once for each data row, puts the composer into the row's state and saves
// a picture of it. One Session and one loopback server live through the whole run, so states()
// sets the document and clears the draft before it builds the window. States held in the document
// or the draft are set before the window exists; the model menu and the options sheet are opened
// afterwards, because they need the composer on screen. The checks only prove that the wanted
// state is showing; the pictures are saved and not compared.
class TestComposerShots : public QObject
{
    Q_OBJECT

    Session *s = nullptr;
    ScriptedServer loopback;
    Item text, photo;

private slots:
    void initTestCase()
    {
        QVERIFY(loopback.listen());
        // Set before the Session is constructed, so that whatever it reads from the environment
        // then already names the loopback server.
        qputenv("LUMVARK_ORIGIN", loopback.origin().toUtf8());
        s = new Session(this);
        Session::setInstance(s);
        initQmlModules();
        // The text is 30 bytes repeated 30 times, 900 bytes in all. Both attachments are made once
        // and shared by the chips rows.
        text = ChatDraft::material(QByteArray("# Notes\n\nPlain words to read.\n").repeated(30), QStringLiteral("README.md"),
                                   {}, false);
        photo = ChatDraft::material(filebytes::encoded(filebytes::picture(320, 200), "png"),
                                    QStringLiteral("header-before.png"), {}, true);
        // Checked here because an empty Item would otherwise show only as a missing chip in a
        // picture.
        QVERIFY(!text.isEmpty() && !photo.isEmpty());
    }

    void states_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("home");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("width");
        const QStringList states{"empty", "text", "chips", "skills", "models", "options", "stop", "sending"};
        // Four looks stand for all eight combinations: each pair of theme and language, theme and
        // width, or language and width occurs once. With eight chat states and seven home states
        // this gives 60 rows.
        const QList<std::tuple<QString, QString, int>> looks{
            {"dark", "en", 1360}, {"light", "zh", 1360}, {"dark", "zh", 830}, {"light", "en", 830}};
        for (const bool home : {false, true}) {
            for (const QString &state : states) {
                if (home && state == QLatin1String("stop"))
                    continue;   // the home page has no open chat to stop
                for (const auto &[theme, lang, width] : looks)
                    QTest::addRow("%s-%s-%s-%s-%d", home ? "home" : "chat", qPrintable(state), qPrintable(theme),
                                  qPrintable(lang), width)
                        << state << home << theme << lang << width;
            }
        }
    }

    void states()
    {
        QFETCH(QString, state);
        QFETCH(bool, home);
        QFETCH(QString, theme);
        QFETCH(QString, lang);
        QFETCH(int, width);
        QJsonObject doc = document();
        QString thread;
        // The list entry, the open chat and its one message all tell of the same running reply.
        if (state == QLatin1String("stop")) {
            thread = QStringLiteral("t13c");
            setIn(doc, "threads", 0, "status", "running");
            doc.insert("t", thread);
            doc.insert("messages", QJsonArray{QJsonObject{{"id", "m1"}, {"u", "u1"}, {"state", "running"},
                                                          {"q", "Make the header sticky"}}});
        }
        s->setLang(lang);
        s->setPrefs(Item(QJsonObject{{"theme", theme}}));
        s->setSheet({});
        place(*s, doc, QStringLiteral("p1"), thread, home ? QStringLiteral("library") : QStringLiteral("chat"));
        // Fetched after place(), because which draft the session hands out depends on the chat
        // that is open.
        ChatDraft *d = s->composer();
        d->setText({});
        d->setFiles({});
        d->setSkill({});
        d->setRef({});
        d->setEffort({});
        d->setModelID({});
        // Repeats the reset at the end of the test, which a failed check skips by returning early.
        d->setSending(false);
        if (state == QLatin1String("text") || state == QLatin1String("sending")) {
            d->setText(QStringLiteral("Make the header sticky and keep its shadow soft 🙂\n顺便检查一下移动端的布局。"));
            d->setRef(QStringLiteral("src/main.ts"));
            d->setSkill(QStringLiteral("codex:plan"));
            d->setEffort(QStringLiteral("high"));
        }
        if (state == QLatin1String("chips")) {
            d->setFiles({text, photo});
            d->setModelID(QStringLiteral("m1"));   // no vision: the warning shows
            d->setText(QStringLiteral("What changed between these?"));
        }
        // A lone slash matches every skill, so the menu shows its full list.
        if (state == QLatin1String("skills"))
            d->setText(QStringLiteral("/"));
        // Only the flag is set and no request goes out, so the state holds still for the picture.
        if (state == QLatin1String("sending"))
            d->setSending(true);

        ShotWindow w(QString::fromUtf8(rootView), QSize(width, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *chat = nullptr;
        QTRY_VERIFY((chat = visibleNamed(w.root(), QStringLiteral("composer"))));
        QCOMPARE(chat->property("inline").toBool(), home);
        if (state == QLatin1String("models")) {
            QQuickItem *button = visibleNamed(chat, QStringLiteral("modelMenuButton"));
            QVERIFY(button);
            QTest::mouseClick(w.window(), Qt::LeftButton, {},
                              button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
            QTRY_VERIFY(visibleNamed(w.window()->contentItem(), QStringLiteral("choice:codex/m2")));
        }
        if (state == QLatin1String("options")) {
            // Set directly, without a click; the button's own path is tested in
            // tst_composerview.cpp.
            chat->setProperty("options", true);
            QTRY_VERIFY(visibleNamed(w.window()->contentItem(), QStringLiteral("optionsContent")));
        }
        if (state == QLatin1String("skills"))
            QTRY_VERIFY(visibleNamed(chat, QStringLiteral("skillMenu")));
        if (state == QLatin1String("stop"))
            QVERIFY(visibleNamed(chat, QStringLiteral("stop")));
        if (state == QLatin1String("sending")) {
            QQuickItem *send = visibleNamed(chat, QStringLiteral("send"));
            // During a send the button stays visible but disabled.
            QVERIFY(send && !send->isEnabled());
        }
        // The first call fills %1 to %4 in one pass and the second fills %5, as in
        // "composer-chat-empty-dark-en-1360".
        const QString name = QStringLiteral("composer-%1-%2-%3-%4-%5")
                                 .arg(home ? "home" : "chat", state, theme, lang)
                                 .arg(width);
        QVERIFY(QFileInfo::exists(w.grab(name)));
        d->setSending(false);
    }
};

QTEST_MAIN(TestComposerShots)
#include "tst_composershots.moc"
