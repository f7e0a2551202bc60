/*
 * Builds everything the usage page shows from the session's state, in one pass through sync().
 * That pass refreshes the totals if their inputs changed, then the device sections and their quota
 * cards, then the trend, and ends by setting the timer for the next pass. The cards read the token
 * sums left by syncTotals(), so the totals have to come first. While a card is built it also
 * lowers a shared `nextReset`, which schedule() turns into the wait. Setting the clock, locale or
 * credits page runs the same pass again.
 */
#include "usagemodel.h"

#include "conversation/links.h"
#include "core/session.h"
#include "figures.h"
#include "quota.h"
#include "shell/shell.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kPeriods = 7;
constexpr double kTallest = 84;
// The caps drift as their resets come closer.
constexpr qint64 kLongestWait = 60;

QString tokenText(qint64 tokens, const QLocale &locale)
{
    return tokens > 0 ? figures::integer(tokens, locale) : QStringLiteral("—");
}

// The null character keeps the two ids apart: without it "ab" with "c" and "a" with "bc" would
// share one sum.
QString deviceAgentKey(const QString &device, const QString &agent)
{
    return device + QChar(0) + agent;
}
} // namespace

UsageModel::UsageModel(QObject *parent) : Controller(parent)
{
    init();
}

UsageModel::UsageModel(Session *session, QObject *parent) : Controller(session, parent)
{
    init();
}

UsageModel::~UsageModel() = default;

// The clock and the three lists must exist before the closing sync(), which calls the one and
// fills the others.
void UsageModel::init()
{
    m_now = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    m_creditsPage = defaultCreditsPage();
    m_sections = new ItemListModel(this);
    m_trend = new ItemListModel(this);
    m_byModel = new ItemListModel(this);
    // Stats rows and trend columns are identified by position, which their rows carry in "key".
    m_byModel->setKeyField(QStringLiteral("key"));
    m_trend->setKeyField(QStringLiteral("key"));
    // Single shot, because each sync() sets a new wait through schedule().
    m_wake.setSingleShot(true);
    connect(&m_wake, &QTimer::timeout, this, &UsageModel::sync);
    // derivedChanged follows every change of the document, the preferences and the language.
    follow(&UsageModel::sync, {&Session::derivedChanged});
    sync();
}

QUrl UsageModel::defaultCreditsPage()
{
    return QUrl(QStringLiteral("https://www.codebuddy.ai/pricing"));
}

void UsageModel::setClock(std::function<double()> now)
{
    m_now = std::move(now);
    sync();
}

void UsageModel::setLocale(const QLocale &locale)
{
    m_locale = locale;
    sync();
}

void UsageModel::setCreditsPage(const QUrl &url)
{
    m_creditsPage = url;
    sync();
}

void UsageModel::setActive(bool active)
{
    if (m_active == active)
        return;
    // The flag is set before sync(), since schedule() starts the timer only while the page is
    // active. While hidden, session changes still update the figures but leave the timer stopped.
    m_active = active;
    emit activeChanged();
    if (active)
        sync(); // the clock moved while hidden
    else
        m_wake.stop();
}

// Lists are made on first request and then kept, so a device id always yields the same pointer. A
// new one is filled by sync() before it is returned.
ItemListModel *UsageModel::cardsOf(const QString &deviceId)
{
    ItemListModel *&cards = m_cards[deviceId];
    if (!cards) {
        cards = new ItemListModel(this);
        // The pointer stays in m_cards, so the QML engine must not treat a list returned from an
        // invokable as its own to delete.
        QQmlEngine::setObjectOwnership(cards, QQmlEngine::CppOwnership);
        sync();
    }
    return cards;
}

void UsageModel::openCredits() const
{
    // The same test decides the "credits" flag in card(), so the link is offered only when this
    // call would open it.
    if (lvBrowserLink(m_creditsPage))
        QDesktopServices::openUrl(m_creditsPage);
}

// Ages count back from the newest period: age 0 lands in the last slot and age 6 in the first.
// Rows of the same age add up, and an age that is negative, 7 or more, or not a number is skipped.
QList<qint64> UsageModel::periods(const Items &daily)
{
    QList<qint64> values(kPeriods, 0);
    for (const Item &row : daily) {
        const QJsonValue age = row.fields().value(QStringLiteral("age"));
        const qint64 a = Item::wholeNumber(age);
        if (!age.isDouble() || a < 0 || a >= kPeriods)
            continue;
        qint64 &slot = values[kPeriods - 1 - a];
        slot = figures::saturatingAdd(slot, row.num(QStringLiteral("n")));
    }
    return values;
}

QList<double> UsageModel::heights(const QList<qint64> &values)
{
    const qint64 top = values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
    QList<double> out;
    // Bars are relative to the largest value: 10, 5 and 0 give 84, 42 and 0. With no positive
    // value all are 0, which also avoids dividing by zero. The product is taken in double so that
    // large counts cannot overflow.
    for (qint64 v : values)
        out.append(top > 0 ? std::clamp(double(v) * kTallest / double(top), 0.0, kTallest) : 0.0);
    return out;
}

// Caps of 20 and 30 give a base of 50, hence shares of 40 and 60 percent. A single cap would
// always be 100 percent, which says nothing.
double UsageModel::shareBase(const QList<double> &caps)
{
    double base = 0;
    for (double cap : caps)
        base += cap;
    return caps.size() >= 2 ? base : 0;
}

// Builds one agent's card and lowers `*nextReset` to its earliest reset; the caller starts it at
// the largest value and passes the same variable for every card. `shareBase` must already cover
// all enabled agents of the device.
Item UsageModel::card(const Item &device, const Item &agent, double shareBase, double now,
                      const QHash<QString, qint64> &tokens, qint64 *nextReset) const
{
    const bool zh = session() && session()->lang() == QLatin1String("zh");
    QJsonObject o{{QStringLiteral("id"), agent.id()},
                  {QStringLiteral("name"), Shell::agentName(agent.id())},
                  {QStringLiteral("device"), device.title()}};
    const auto left = quota::availableQuota(agent, now);
    o.insert(QStringLiteral("quota"), bool(left));
    // The quota fields are present only when some window counts, so readers of the card check
    // "quota" first.
    if (left) {
        o.insert(QStringLiteral("left"), figures::decimal(*left, m_locale) + QLatin1Char('%'));
        o.insert(QStringLiteral("fraction"), std::clamp(*left / 100, 0.0, 1.0));
        o.insert(QStringLiteral("color"), quota::brandColor(agent).name());
        QJsonArray windows;
        for (const Item &window : quota::quotaWindows(agent, now)) {
            const qint64 reset = window.num(QStringLiteral("resetsAt"));
            const QString time = reset >= 1 ? figures::resetTime(reset, m_locale) : QString();
            windows.append(QJsonObject{
                {QStringLiteral("label"), quota::windowLabel(window, zh) + QStringLiteral(" · ")
                                              + l("已用 ", "Used ")
                                              + figures::percent(*quota::usedShare(window), 1)},
                {QStringLiteral("reset"), time.isEmpty() ? QString() : l("重置 ", "Resets ") + time}});
        }
        o.insert(QStringLiteral("windows"), windows);
    }
    // A window stops counting the moment it resets.
    for (const Item &window : quota::quotaWindows(agent, now)) {
        // A window without a numeric reset has no known end and must not pull the wake-up time
        // down.
        const QJsonValue reset = window.fields().value(QStringLiteral("resetsAt"));
        if (reset.isDouble())
            *nextReset = std::min(*nextReset, Item::wholeNumber(reset));
    }
    o.insert(QStringLiteral("credits"), !left && agent.id() == QLatin1String("codebuddy") && lvBrowserLink(m_creditsPage));
    // Having quota left does not imply a cap: windows that count but carry no reset time give
    // none. The card then shows the token sum instead.
    const auto cap = quota::allowance(agent, now);
    o.insert(QStringLiteral("cap"), bool(cap));
    if (cap) {
        o.insert(QStringLiteral("capText"), figures::percent(*cap, 1));
        // The base is 0 for a lone cap and also when all caps are 0; both leave the share empty
        // instead of dividing by zero.
        o.insert(QStringLiteral("share"), shareBase > 0 ? figures::percent(*cap / shareBase * 100, 0) : QString());
    } else {
        o.insert(QStringLiteral("tokens"), tokenText(tokens.value(deviceAgentKey(device.id(), agent.id())), m_locale));
    }
    return Item(o);
}

void UsageModel::schedule(qint64 nextReset, double now)
{
    m_wake.stop();
    if (!m_active)
        return;
    // With no reset ahead `nextReset` is still the largest integer, and the clamp makes that 60
    // seconds. A reset already passed gives 0, an immediate pass.
    const double wait = std::clamp(double(nextReset) - now, 0.0, double(kLongestWait));
    // Rounded up to a whole millisecond, as rounding down could wake just before the reset with
    // the window still counting.
    m_wake.start(int(std::ceil(wait * 1000)));
}

// One walk over the stats rows feeds the overall sums, the sum per device and agent, and the
// by-model rows.
void UsageModel::syncTotals(const Item &state)
{
    const Items stats = state.list(QStringLiteral("stats"));
    qint64 runs = 0, tokens = 0, today = 0;
    QHash<QString, qint64> cardTokens;
    Items rows;
    // Titles only: the document's order serves (the first of an id wins, as in the space's list).
    QHash<QString, QString> projectTitles;
    for (const Item &p : state.list(QStringLiteral("projects")))
        if (!projectTitles.contains(p.id()))
            projectTitles.insert(p.id(), p.title());
    for (qsizetype i = 0; i < stats.size(); ++i) {
        const Item &row = stats.at(i);
        const qint64 n = row.num(QStringLiteral("n"));
        const qint64 t = row.num(QStringLiteral("tokens"));
        runs = figures::saturatingAdd(runs, n);
        tokens = figures::saturatingAdd(tokens, t);
        today = figures::saturatingAdd(today, row.num(QStringLiteral("today")));
        // A device and agent can have several rows, say one per model. Rows of 1200 and 300 tokens
        // make 1500 on the card; a new key starts at 0.
        qint64 &slot = cardTokens[deviceAgentKey(row[QStringLiteral("d")], row[QStringLiteral("agent")])];
        slot = figures::saturatingAdd(slot, t);
        rows.append(Item(QJsonObject{
            {QStringLiteral("key"), QString::number(i)},
            {QStringLiteral("agent"), row[QStringLiteral("agent")]},
            {QStringLiteral("model"), row[QStringLiteral("model")]},
            {QStringLiteral("project"), projectTitles.value(row[QStringLiteral("p")])},
            {QStringLiteral("runs"), QString::number(n) + QLatin1Char(' ') + l("轮", "runs")},
            {QStringLiteral("tokens"), t > 0 ? figures::integer(t, m_locale) + QStringLiteral(" tokens") : QStringLiteral("—")}}));
    }
    m_byModel->setItems(rows);

    m_cardTokens = cardTokens;
    m_today = QString::number(today);
    m_runs = figures::integer(runs, m_locale);
    m_tokens = tokenText(tokens, m_locale);
    m_hasStats = !stats.isEmpty();
}

// One `now` serves the whole pass, so a window cannot count for the cap and be gone for the card
// built after it.
void UsageModel::sync()
{
    Session *s = session();
    const Item state = s ? s->state() : Item();
    const Items devices = s ? s->devices() : Items();
    const double now = m_now();
    qint64 nextReset = std::numeric_limits<qint64>::max();

    // Totals, the by-model rows and the tokens of each device and agent, redone only when
    // what they read changed: most documents move a chat, not the usage.
    const QJsonValue statsInput = state.fields().value(QStringLiteral("stats"));
    const QJsonValue projectsInput = state.fields().value(QStringLiteral("projects"));
    // The rows hold finished text, so the language and the locale are inputs just as the data is.
    const QString textsInput = (s ? s->lang() : QString()) + m_locale.name();
    if (statsInput != m_statsInput || projectsInput != m_projectsInput || textsInput != m_textsInput || !m_totalsDone) {
        m_statsInput = statsInput;
        m_projectsInput = projectsInput;
        m_textsInput = textsInput;
        m_totalsDone = true;
        syncTotals(state);
    }
    const QHash<QString, qint64> &cardTokens = m_cardTokens;

    // Sections and cards.
    Items sections;
    for (const Item &device : devices) {
        Items agents;
        for (const Item &agent : device.list(QStringLiteral("agents")))
            if (agent.yes(QStringLiteral("enabled")))
                agents.append(agent);
        sections.append(Item(QJsonObject{{QStringLiteral("id"), device.id()},
                                         {QStringLiteral("title"), device.title()},
                                         {QStringLiteral("showTitle"), devices.size() >= 2},
                                         {QStringLiteral("empty"), agents.isEmpty()}}));
        // Null until cardsOf() has been asked for this device. The cards are built regardless,
        // because card() also collects the resets the timer needs.
        ItemListModel *cards = m_cards.value(device.id());
        QList<double> caps;
        // A separate walk before the cards, since each share is divided by the sum of all caps.
        for (const Item &agent : agents)
            if (const auto cap = quota::allowance(agent, now))
                caps.append(*cap);
        const double base = shareBase(caps);
        Items built;
        for (const Item &agent : agents)
            built.append(card(device, agent, base, now, cardTokens, &nextReset));
        if (cards)
            cards->setItems(built);
    }
    m_sections->setItems(sections);
    // Lists of devices that are gone are emptied, not deleted, because a view may still hold the
    // pointer. If the device returns, the same list is filled again.
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it)
        if (at(devices, it.key()).isEmpty())
            it.value()->setItems({});

    // The trend.
    const QList<qint64> values = periods(state.list(QStringLiteral("daily")));
    const QList<double> bars = heights(values);
    Items columns;
    for (int i = 0; i < kPeriods; ++i) {
        const bool newest = i == kPeriods - 1;
        columns.append(Item(QJsonObject{
            {QStringLiteral("key"), QString::number(i)},
            {QStringLiteral("count"), figures::integer(values.at(i), m_locale)},
            {QStringLiteral("height"), bars.at(i)},
            {QStringLiteral("newest"), newest},
            {QStringLiteral("label"), newest ? l("24 小时", "24h") : QStringLiteral("−%1d").arg(kPeriods - 1 - i)}}));
    }
    m_trend->setItems(columns);
    // periods() returns seven values whatever its input, so the maximum exists.
    const qint64 top = *std::max_element(values.cbegin(), values.cend());

    const bool noDevices = devices.isEmpty();
    const QString shown = m_today + m_runs + m_tokens + QString::number(m_hasStats);
    const bool changedNow = noDevices != m_noDevices || (top <= 0) != m_trendEmpty || shown != m_shown;
    m_noDevices = noDevices;
    m_trendEmpty = top <= 0;
    m_shown = shown;
    // Only the plain figures are announced here; the lists are constant properties whose contents
    // were replaced above. The fields are stored first, so handlers read the new values.
    if (changedNow)
        emit changed();
    // Comes last because `nextReset` is final only once every card has been built.
    schedule(nextReset, now);
}
