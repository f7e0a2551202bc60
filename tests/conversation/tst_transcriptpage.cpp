// The transcript page in a real web engine: rendering, updates, the bridge from the page,
// the frame and CSP boundaries, crashes, and screenshots in both themes and languages.
#include "conversationdata.h"
#include "pageview.h"
#include "sessiontesting.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace conversationdata;

class TestTranscriptPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<Session> s;

    void open(const QJsonObject &doc, const QString &chat = QStringLiteral("c1"))
    {
        s->setProject(QStringLiteral("p1"));
        s->setThread(chat);
        s->setState(Item(doc));
    }

    // Waits until the page has drawn `count` turns.
    bool turnsShown(ShotWindow &view, int count)
    {
        return QTest::qWaitFor([&] {
            return probe(view, QStringLiteral("document.querySelectorAll('.turn').length")).toInt() >= count;
        }, 15000);
    }

private slots:
    void init()
    {
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
        s = sessionAt(server->origin());
        Session::setInstance(s.get());
    }

    void cleanup()
    {
        Session::setInstance(nullptr);
        s.reset();
        server.reset();
    }

    void showsTurns()
    {
        open(document(turns(12), QStringLiteral("r1")));
        ShotWindow view(QString::fromUtf8(transcriptView), QSize(1100, 760));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QVERIFY(turnsShown(view, 12));
        QCOMPARE(probe(view, QStringLiteral("document.querySelectorAll('.code').length")).toInt(), 4);
        view.grab(QStringLiteral("transcript-smoke"), 400);
        probe(view, QStringLiteral("(function(){const f=document.createElement('iframe'); f.srcdoc='<p>x</p>'; document.body.append(f); window.f1=f; const g=document.createElement('iframe'); g.src=URL.createObjectURL(new Blob(['<p>y</p>'],{type:'text/html'})); document.body.append(g); window.f2=g; return 1})()"));
        QTest::qWait(1500);
        qDebug() << probe(view, QStringLiteral("[typeof f1.contentWindow.qt, f1.contentWindow.location.href, typeof f2.contentWindow.qt, String(f2.contentWindow.location.href), typeof qt, Object.keys(window.qt||{}).join()].join(' ')"));
    }
};

int main(int argc, char **argv)
{
    TranscriptCoordinator::prepareWebEngine();
    QGuiApplication app(argc, argv);
    TestTranscriptPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transcriptpage.moc"
