/*
 * Turns pointer positions in scene coordinates into reorder requests to the session, which holds
 * the order itself. A drag goes through change() as it moves, then finish() on a drop or release()
 * on a cancel. Both change() and finish() use placement(), which measures the tracked items afresh
 * and asks the session whether the move is allowed. move() needs no geometry and picks its target
 * from the session's own lists.
 */
#include "sortmap.h"

#include "core/session.h"

#include <QQuickItem>
#include <QTimer>

// With half-open edges, rows at 0–40 and 40–80 never both claim y = 40; the second one gets it. An
// empty rectangle contains no point.
bool sortContains(const QRectF &rect, const QPointF &point)
{
    const QRectF r = rect.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

std::optional<SortEdge> sortPlacement(const QRectF &viewport, const SortFrames &frames,
                                      const QPointF &point, const QString &id,
                                      const QString &order, bool compact,
                                      const std::function<bool(const QString &, const QString &, const QString &)> &canMove)
{
    // Rows scrolled out of the region still have frames, so the viewport has to be checked first.
    if (!sortContains(viewport, point))
        return std::nullopt;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        // Hash order is arbitrary, so the answer is only definite while frames of the same order
        // don't overlap.
        if (it.key().order != order || !sortContains(it.value(), point))
            continue;
        if (!canMove(id, it.key().id, order))
            return std::nullopt;
        const QRectF frame = it.value().normalized();
        // A project's frame spans its chats too, so its split sits at a fixed depth below
        // the top rather than at the middle.
        const qreal split = order == QLatin1String("projectOrder")
            ? frame.top() + (compact ? 16.5 : 33.0)
            : frame.center().y();
        // A point exactly on the split lands before the row: with a compact project frame at top
        // 100 the split is 116.5, so y = 116.5 gives before and y = 117 gives after.
        return SortEdge{it.key(), split < point.y()};
    }
    return std::nullopt;
}

SortMap::SortMap(QObject *parent) : Controller(parent) {}

void SortMap::setRegion(QQuickItem *item)
{
    if (m_region == item)
        return;
    m_region = item;
    emit regionChanged();
}

// Keeps one entry per item: tracking an item again replaces its id and order.
void SortMap::track(QQuickItem *item, const QString &id, const QString &order)
{
    if (!item)
        return;
    for (Tracked &t : m_tracked) {
        if (t.item == item) {
            t.row = {id, order};
            return;
        }
    }
    m_tracked.append({item, {id, order}});
}

void SortMap::untrack(QQuickItem *item)
{
    m_tracked.removeIf([item](const Tracked &t) { return !t.item || t.item == item; });
}

void SortMap::measure()
{
    if (m_region) {
        const QRectF local(0, 0, m_region->width(), m_region->height());
        // A hidden region gets an empty viewport, which makes sortPlacement() refuse every point.
        m_viewport = m_region->isVisible() ? m_region->mapRectToScene(local) : QRectF();
    }
    if (m_tracked.isEmpty())
        return;
    // Destroyed items leave null pointers behind; they must go before the loop below dereferences
    // each entry.
    m_tracked.removeIf([](const Tracked &t) { return !t.item; });
    SortFrames frames;
    for (const Tracked &t : std::as_const(m_tracked)) {
        // Hidden rows (a folded project's chats) are no targets.
        if (!t.item->isVisible() || t.row.id.isEmpty())
            continue;
        frames.insert(t.row, t.item->mapRectToScene(QRectF(0, 0, t.item->width(), t.item->height())));
    }
    m_frames = frames;
}

void SortMap::setReduceMotion(bool value)
{
    if (m_reduceMotion == value)
        return;
    m_reduceMotion = value;
    emit reduceMotionChanged();
}

bool SortMap::animated() const
{
    const Session *s = session();
    return !m_reduceMotion && !(s && s->prefs().yes(QStringLiteral("quiet")));
}

void SortMap::setMoveDuration(int ms)
{
    if (m_moveDuration == ms)
        return;
    m_moveDuration = ms;
    emit moveDurationChanged();
}

// Measures on every call, because scrolling or a layout change can move the rows between two
// pointer events.
std::optional<SortEdge> SortMap::placement(const QString &id, const QString &order, bool compact,
                                           const QPointF &point)
{
    measure();
    Session *s = session();
    if (!s)
        return std::nullopt;
    return sortPlacement(m_viewport, m_frames, point, id, order, compact,
                         [s](const QString &a, const QString &b, const QString &o) { return s->canMove(a, b, o); });
}

// Stays silent while the edge is the same, so moving the pointer within one half of a row doesn't
// notify again.
void SortMap::setEdge(const std::optional<SortEdge> &edge)
{
    if (edge == m_edge)
        return;
    m_edge = edge;
    emit edgeChanged();
}

void SortMap::clear()
{
    if (m_source) {
        m_source.reset();
        emit sourceChanged();
    }
    setEdge(std::nullopt);
}

void SortMap::change(const QString &id, const QString &order, bool compact, QPointF point)
{
    // Only the first call of a gesture sets the source; later ones just move the edge.
    if (!m_source) {
        m_source = SortRow{id, order};
        emit sourceChanged();
    }
    setEdge(placement(id, order, compact, point));
}

bool SortMap::finish(const QString &id, const QString &order, bool compact, QPointF point)
{
    // Computed again for the release point, since m_edge only reflects the last change().
    const std::optional<SortEdge> edge = placement(id, order, compact, point);
    bool asked = false;
    if (edge) {
        if (Session *s = session()) {
            // The rows' move transitions read this while the model applies the new order;
            // it falls back to 0 once they have run, so later changes (a poll) jump.
            const int generation = ++m_moveGeneration;
            setMoveDuration(animated() ? dropAnimationMs : 0);
            s->reorder(id, edge->row.id, edge->after, order);
            asked = true;
            if (m_moveDuration > 0) {
                // Fires after 170 + 80 = 250 ms. With drops at 0 and 200 ms, the first timer finds
                // a newer generation at 250 ms and does nothing, so the second drop keeps its
                // duration until 450 ms.
                QTimer::singleShot(dropAnimationMs + 80, this, [this, generation] {
                    if (generation == m_moveGeneration)
                        setMoveDuration(0);
                });
            }
        }
    }
    clear();
    return asked;
}

// After finish() the source is already empty, so a release() that follows it has no effect.
void SortMap::release(const QString &id, const QString &order)
{
    if (m_source && *m_source == SortRow{id, order})
        clear();
}

bool SortMap::move(const QString &id, const QString &order, int step)
{
    Session *s = session();
    if (!s || step == 0)
        return false;
    const Items candidates = order == QLatin1String("projectOrder") ? s->projects() : s->orderedChats(order);
    Items kept;
    // Neighbours the row may not move to are left out, so a step skips over them: with A, B, C and
    // B refused, moving A by +1 targets C. The row itself stays in, as its position is the
    // starting point.
    for (const Item &candidate : candidates) {
        if (candidate.id() == id || s->canMove(id, candidate.id(), order))
            kept.append(candidate);
    }
    qsizetype position = -1;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept[i].id() == id) {
            position = i;
            break;
        }
    }
    if (position < 0)
        return false;
    const qsizetype target = position + step;
    if (target < 0 || target >= kept.size())
        return false;
    // Invalidates the timer of an earlier drop and drops its duration before the model changes, so
    // this move jumps.
    ++m_moveGeneration;
    setMoveDuration(0);
    s->reorder(id, kept[target].id(), step > 0, order);
    return true;
}
