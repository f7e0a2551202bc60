#pragma once

#include "core/controller.h"
#include "core/documentwork.h"
#include "transcriptbridge.h"
#include "transcriptfeed.h"

#include <QList>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

// Drives the transcript page: loads it, decides which navigations it may make, hands it
// the conversation when something it shows may have changed, tells it the composer's
// height, and survives crashes of its render process. The web view itself is QML; it runs
// the scripts this object asks for and reports each load, result and crash.
class TranscriptCoordinator : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal inset READ inset WRITE setInset NOTIFY insetChanged)
    Q_PROPERTY(bool light READ light WRITE setLight NOTIFY lightChanged)
    Q_PROPERTY(bool zoomed READ zoomed WRITE setZoomed NOTIFY zoomedChanged)
    Q_PROPERTY(bool spinning READ spinning NOTIFY spinningChanged)
    Q_PROPERTY(bool broken READ broken NOTIFY brokenChanged)
    Q_PROPERTY(QUrl page READ page CONSTANT)
    Q_PROPERTY(TranscriptBridge *bridge READ bridge CONSTANT)
    Q_PROPERTY(QObject *channel READ channel CONSTANT)
    Q_PROPERTY(bool engineReady READ engineReady CONSTANT)
    Q_PROPERTY(int spinnerDelay READ spinnerDelay WRITE setSpinnerDelay NOTIFY spinnerDelayChanged)

public:
    explicit TranscriptCoordinator(QObject *parent = nullptr);
    TranscriptCoordinator(Session *session, QObject *parent);
    ~TranscriptCoordinator() override;

    // Crashes of the render process tolerated within one minute; one more leaves it empty.
    static constexpr int crashLimit = 3;
    static constexpr qint64 crashWindowMs = 60'000;

    qreal inset() const { return m_inset; }
    void setInset(qreal inset);
    bool light() const { return m_light; }
    void setLight(bool light);
    bool zoomed() const { return m_zoomed; }
    void setZoomed(bool zoomed);
    bool spinning() const { return m_spinning; }
    bool broken() const { return m_broken; }
    QUrl page() const { return m_page; }
    TranscriptBridge *bridge() const { return m_bridge; }
    QObject *channel() const { return m_channel; }
    int spinnerDelay() const { return m_spinnerDelay; }
    // The process prepared the web engine before the application object (prepareWebEngine()).
    static bool engineReady();
    // Call before the application object exists. The engine's libraries load only when the
    // first transcript is shown.
    static void prepareWebEngine();
    void setSpinnerDelay(int ms);
    // Milliseconds of a monotonic clock, for the crash count (tests give their own).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // The web view exists: the spinner's delay starts and the page loads.
    Q_INVOKABLE void start();
    Q_INVOKABLE void loadFinished(bool ok);
    Q_INVOKABLE void scriptFinished(int id, const QVariant &result);
    Q_INVOKABLE bool allows(const QUrl &url, bool mainFrame) const;
    Q_INVOKABLE void renderProcessEnded();
    // The web view goes away: nothing more is sent to it or answered.
    Q_INVOKABLE void dismantle();

    // Brings the page up to date now (session changes call it once per turn of the loop).
    void render();
    // For tests and benchmarks: the last change handed over kept that many messages.
    const TranscriptFeed &feed() const { return m_feed; }
    // Whether the last change handed over was made on the document worker.
    bool tookPrepared() const { return m_tookPrepared; }
    bool loaded() const { return m_loaded; }
    int generation() const { return m_generation; }

signals:
    void insetChanged();
    void lightChanged();
    void zoomedChanged();
    void spinningChanged();
    void brokenChanged();
    void spinnerDelayChanged();
    // The view runs `script` in the main frame's main world and reports its value.
    void evaluate(int id, const QString &script);
    // The view loads (or reloads) `url`.
    void loadRequested(const QUrl &url);

private:
    void setup();
    void schedule();
    void load();
    void setSpinning(bool on);
    void failed(const QStringList &signature);
    DocumentWork::Job prepareJob();

    // The messages' part of the change to a large document, made on the document worker.
    struct Prepared
    {
        quint64 state = 0; // the serial of the state values it was made from
        TranscriptFeed::Part part;
    };

    TranscriptBridge *m_bridge = nullptr;
    QPointer<TranscriptChannel> m_channel;
    TranscriptFeed m_feed;
    quint64 m_fedState = 0; // the serial of the state values of the last info fed
    Handover<Prepared> m_prepared;
    bool m_tookPrepared = false;
    QUrl m_page;
    QTimer m_spinner;
    std::function<qint64()> m_clock;
    QList<qint64> m_crashes;

    qreal m_inset = 0;
    bool m_light = false;
    bool m_zoomed = false;
    bool m_spinning = false;
    bool m_broken = false;
    bool m_started = false;
    bool m_gone = false;
    bool m_loaded = false;
    bool m_firstRendered = false;
    bool m_scheduled = false;
    bool m_again = false;           // something changed while a render ran
    int m_spinnerDelay = 180;
    int m_generation = 0;
    int m_nextScript = 0;
    int m_rendering = 0;            // id of the render in flight, 0 when none
    std::optional<qreal> m_previousInset;
    QStringList m_previous;
    QStringList m_running;          // the signature of the render in flight
    QStringList m_failedSignature;  // the last render that failed, noticed once
};
