#include "transcriptcoordinator.h"

#include "core/session.h"
#include "transcriptinfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>

namespace {

QString resourceText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QString &renderSource()
{
    static const QString source = resourceText(QStringLiteral(":/transcript/render.js"));
    return source;
}

const QString &composerSource()
{
    static const QString source = resourceText(QStringLiteral(":/transcript/composer.js"));
    return source;
}

const QString pagePath = QStringLiteral(":/transcript/Transcript.html");

} // namespace

TranscriptCoordinator::TranscriptCoordinator(QObject *parent) : Controller(parent) { setup(); }

TranscriptCoordinator::TranscriptCoordinator(Session *session, QObject *parent) : Controller(session, parent)
{
    setup();
}

TranscriptCoordinator::~TranscriptCoordinator() = default;

void TranscriptCoordinator::setup()
{
    if (QFile::exists(pagePath))
        m_page = QUrl(QStringLiteral("qrc:/transcript/Transcript.html"));
    m_bridge = new TranscriptBridge(session(), this);
    m_channel = new TranscriptChannel(m_bridge, this);
    connect(m_bridge, &TranscriptBridge::zoomRequested, this, &TranscriptCoordinator::setZoomed);
    m_spinner.setSingleShot(true);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        if (!m_firstRendered && !m_gone)
            setSpinning(true);
    });
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_clock = [clock] { return clock->elapsed(); };
    follow(&TranscriptCoordinator::schedule,
           {&Session::stateChanged, &Session::prefsChanged, &Session::threadChanged, &Session::projectChanged,
            &Session::langChanged, &Session::readerOpenChanged});
    if (Session *s = session())
        s->documentWork().add(this, [this](const Item &) { return prepareJob(); });
}

// A large document's messages are compared with what the page holds and written out on the
// document worker, from what the feed held when the document was sent. render() takes that
// only if the feed still holds the same and the document is the one applied.
DocumentWork::Job TranscriptCoordinator::prepareJob()
{
    const Session *s = session();
    if (!s || !m_loaded || m_gone)
        return {};
    return [deliver = m_prepared.sender(this), held = m_feed.held(), fed = m_fedState,
            chat = s->thread()](const DocumentWork::Document &doc) {
        // Another chat's document shows no messages: nothing costly to prepare.
        if (doc.state[QStringLiteral("t")] != chat)
            return DocumentWork::Delivery();
        const qsizetype same = doc.changes.from == fed ? doc.changes.messagesKept : 0;
        auto out = std::make_shared<Prepared>(Prepared{
            doc.changes.to,
            TranscriptFeed::part(held, chat, doc.state.fields().value(QStringLiteral("messages")).toArray(), same)});
        return deliver(std::move(out));
    };
}

bool TranscriptCoordinator::engineReady()
{
    return QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
}

void TranscriptCoordinator::prepareWebEngine()
{
    // What the engine's own initialisation does, without linking (and so mapping) it at launch.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

void TranscriptCoordinator::setInset(qreal inset)
{
    if (m_inset == inset)
        return;
    m_inset = inset;
    emit insetChanged();
    schedule();
}

void TranscriptCoordinator::setLight(bool light)
{
    if (m_light == light)
        return;
    m_light = light;
    emit lightChanged();
    schedule();
}

void TranscriptCoordinator::setZoomed(bool zoomed)
{
    if (m_zoomed == zoomed)
        return;
    m_zoomed = zoomed;
    emit zoomedChanged();
}

void TranscriptCoordinator::setSpinnerDelay(int ms)
{
    if (m_spinnerDelay == ms)
        return;
    m_spinnerDelay = ms;
    emit spinnerDelayChanged();
}

void TranscriptCoordinator::setSpinning(bool on)
{
    if (m_spinning == on)
        return;
    m_spinning = on;
    emit spinningChanged();
}

void TranscriptCoordinator::start()
{
    if (m_started || m_gone)
        return;
    m_started = true;
    m_bridge->setAttached(true);
    m_spinner.start(m_spinnerDelay);
    load();
}

void TranscriptCoordinator::load()
{
    m_previousInset.reset();
    m_loaded = false;
    m_previous.clear();
    m_rendering = 0;
    m_again = false;
    m_feed.forget();
    // A new page load: replies meant for the old one are dropped.
    m_bridge->setGeneration(++m_generation);
    if (m_page.isEmpty() || m_gone)
        return;
    emit loadRequested(m_page);
}

void TranscriptCoordinator::loadFinished(bool ok)
{
    if (!ok || m_gone || m_broken)
        return;
    m_loaded = true;
    render();
}

// Several session signals may fire for one change; the page hears of it once.
void TranscriptCoordinator::schedule()
{
    if (m_scheduled || !m_loaded)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_scheduled = false;
        render();
    }, Qt::QueuedConnection);
}

void TranscriptCoordinator::render()
{
    const Session *s = session();
    if (!m_loaded || !s || m_gone)
        return;
    const QStringList signature = transcriptinfo::signature(*s, m_light);
    if (!m_previousInset || *m_previousInset != m_inset) {
        m_previousInset = m_inset;
        emit evaluate(++m_nextScript, composerSource() + QLatin1Char('(') + QString::number(m_inset) + QLatin1Char(')'));
    }
    if (signature == m_previous && !s->state()[QStringLiteral("revision")].isEmpty())
        return;
    // One render at a time: a slow page gets the newest info when it is done, not a queue.
    if (m_rendering) {
        m_again = true;
        return;
    }
    m_previous = signature;
    m_running = signature;
    // The documents' change set knows how many leading messages stayed since the state last
    // handed over: a long conversation need not be compared again while a reply streams.
    const StateChanges &changes = s->stateChanges();
    const qsizetype same = changes.to == m_fedState ? std::numeric_limits<qsizetype>::max()
        : changes.from == m_fedState                 ? changes.messagesKept
                                                     : 0;
    m_fedState = changes.to;
    const QJsonObject info = transcriptinfo::build(*s, m_light);
    const Handover<Prepared>::Taken prepared = m_prepared.take();
    m_tookPrepared = prepared && prepared->state == changes.to && m_feed.fits(prepared->part, s->thread());
    // The script calls the page's render function with the change and the page's generation.
    const QString before = renderSource() + QLatin1Char('(');
    const QString after = QLatin1Char(',') + QString::number(m_generation) + QLatin1Char(')');
    QString script = m_tookPrepared ? m_feed.take(info, std::move(prepared->part), before, after)
                                    : m_feed.next(info, same, before, after);
    m_rendering = ++m_nextScript;
    emit evaluate(m_rendering, script);
}

void TranscriptCoordinator::scriptFinished(int id, const QVariant &result)
{
    if (id != m_rendering || m_gone)
        return; // the composer script, or a render of a page that has since reloaded
    m_rendering = 0;
    if (!m_firstRendered) {
        m_firstRendered = true;
        m_spinner.stop();
        setSpinning(false);
    }
    const QVariantMap outcome = result.toMap();
    if (outcome.value(QStringLiteral("ok")).toBool()) {
        m_failedSignature.clear();
    } else if (outcome.value(QStringLiteral("full")).toBool()) {
        // The page has no info to merge into: hand it the whole one, no failure.
        m_feed.forget();
        m_previous.clear();
        m_again = true;
    } else {
        failed(m_running);
    }
    if (m_again) {
        m_again = false;
        render();
    }
}

void TranscriptCoordinator::failed(const QStringList &signature)
{
    m_previous.clear();
    m_feed.forget();
    // One notice per failure: the same render failing again on a later evaluation stays quiet.
    if (signature == m_failedSignature)
        return;
    m_failedSignature = signature;
    if (Session *s = session())
        s->flash(l("未能显示会话", "Unable to display conversation"));
}

bool TranscriptCoordinator::allows(const QUrl &url, bool mainFrame) const
{
    if (mainFrame)
        return url == m_page;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

void TranscriptCoordinator::renderProcessEnded()
{
    if (m_gone)
        return;
    setZoomed(false);
    const qint64 now = m_clock();
    m_crashes.append(now);
    while (!m_crashes.isEmpty() && now - m_crashes.first() >= crashWindowMs)
        m_crashes.removeFirst();
    if (m_crashes.size() > crashLimit) {
        // A page that keeps crashing stays empty instead of reloading forever.
        m_loaded = false;
        m_rendering = 0;
        m_bridge->setGeneration(++m_generation);
        if (!m_broken) {
            m_broken = true;
            emit brokenChanged();
            if (Session *s = session())
                s->flash(l("未能显示会话", "Unable to display conversation"));
        }
        return;
    }
    load();
}

void TranscriptCoordinator::dismantle()
{
    if (m_gone)
        return;
    m_gone = true;
    m_loaded = false;
    m_spinner.stop();
    if (Session *s = session())
        disconnect(s, nullptr, this, nullptr);
    m_bridge->setAttached(false);
    disconnect(m_bridge, nullptr, this, nullptr);
    if (Session *s = session())
        s->documentWork().remove(this);
    m_prepared.take(); // freed on the document thread
    close();
}
