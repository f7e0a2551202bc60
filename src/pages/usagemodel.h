#pragma once

#include "core/controller.h"
#include "core/item.h"
#include "core/itemlistmodel.h"

#include <QHash>
#include <QJsonValue>
#include <QLocale>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>
#include <functional>

// The figures of the usage page, computed once per state document (and language): the
// quota cards per device and agent, the seven-period trend, the activity totals and the
// by-model rows. Counting windows move with time, so while the page is visible (`active`)
// one timer recomputes when the next window resets, and at least every minute for the caps.
class UsageModel : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool noDevices READ noDevices NOTIFY changed)
    // One row per device: "id", "title", "showTitle" (two or more devices), "empty" (no
    // enabled agent). Its cards come from cardsOf(id).
    Q_PROPERTY(ItemListModel *sections READ sections CONSTANT)
    // Seven columns, oldest first: "count", "height" (0...84), "label", "newest".
    Q_PROPERTY(ItemListModel *trend READ trend CONSTANT)
    Q_PROPERTY(bool trendEmpty READ trendEmpty NOTIFY changed)
    Q_PROPERTY(QString today READ today NOTIFY changed)
    Q_PROPERTY(QString runs READ runs NOTIFY changed)
    Q_PROPERTY(QString tokens READ tokens NOTIFY changed)
    // One row per stats row, by position: "agent", "model", "project", "runs", "tokens".
    Q_PROPERTY(ItemListModel *byModel READ byModel CONSTANT)
    Q_PROPERTY(bool hasStats READ hasStats NOTIFY changed)

public:
    explicit UsageModel(QObject *parent = nullptr);
    UsageModel(Session *session, QObject *parent);
    ~UsageModel() override;

    // Tests inject the time (seconds since the epoch) and the locale of the formats.
    void setClock(std::function<double()> now);
    void setLocale(const QLocale &locale);
    // The credits page of the "codebuddy" vendor; no link when empty or not a web address.
    void setCreditsPage(const QUrl &url);
    static QUrl defaultCreditsPage();

    bool active() const { return m_active; }
    void setActive(bool active);
    bool noDevices() const { return m_noDevices; }
    ItemListModel *sections() const { return m_sections; }
    ItemListModel *trend() const { return m_trend; }
    bool trendEmpty() const { return m_trendEmpty; }
    QString today() const { return m_today; }
    QString runs() const { return m_runs; }
    QString tokens() const { return m_tokens; }
    ItemListModel *byModel() const { return m_byModel; }
    bool hasStats() const { return m_hasStats; }

    // The quota cards of one device, keyed by agent id: "name", "device", "quota", "left",
    // "fraction", "color", "windows" ([{"label", "reset"}]), "cap", "share", "tokens",
    // "credits".
    Q_INVOKABLE ItemListModel *cardsOf(const QString &deviceId);
    // Opens the credits page in the browser.
    Q_INVOKABLE void openCredits() const;

    // The trend's seven sums (oldest first) and bar heights, exposed for tests.
    static QList<qint64> periods(const Items &daily);
    static QList<double> heights(const QList<qint64> &values);
    // What the caps of one device's agents are shared out of: their sum, or 0 (no share
    // rows) with fewer than two caps.
    static double shareBase(const QList<double> &caps);

public slots:
    void sync();

signals:
    void changed();
    void activeChanged();

private:
    void init();
    Item card(const Item &device, const Item &agent, double shareBase, double now,
              const QHash<QString, qint64> &tokens, qint64 *nextReset) const;
    void schedule(qint64 nextReset, double now);
    void syncTotals(const Item &state);

    std::function<double()> m_now;
    QLocale m_locale = QLocale::system();
    QUrl m_creditsPage;
    QTimer m_wake;
    bool m_active = false;
    bool m_noDevices = true;
    bool m_trendEmpty = true;
    bool m_hasStats = false;
    QString m_today, m_runs, m_tokens;
    QString m_shown; // the figures last notified
    // What the totals were computed from.
    QJsonValue m_statsInput, m_projectsInput;
    QString m_textsInput;
    bool m_totalsDone = false;
    QHash<QString, qint64> m_cardTokens;
    ItemListModel *m_sections;
    ItemListModel *m_trend;
    ItemListModel *m_byModel;
    QHash<QString, ItemListModel *> m_cards;
};
