#pragma once

#include <QHash>
#include <QList>
#include "core/controller.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "core/session.h"

#include <QQuickItem>

// One draggable row of a list: the record's id and the preference key of its manual order
// ("projectOrder", "recentOrder" or "threadOrder").
struct SortRow
{
    QString id;
    QString order;
    friend bool operator==(const SortRow &a, const SortRow &b) { return a.id == b.id && a.order == b.order; }
    friend bool operator!=(const SortRow &a, const SortRow &b) { return !(a == b); }
};

inline size_t qHash(const SortRow &row, size_t seed = 0)
{
    return qHashMulti(seed, row.id, row.order);
}

// Where a dragged row would land: before or after `row`.
struct SortEdge
{
    SortRow row;
    bool after = false;
    friend bool operator==(const SortEdge &a, const SortEdge &b) { return a.row == b.row && a.after == b.after; }
    friend bool operator!=(const SortEdge &a, const SortEdge &b) { return !(a == b); }
};

using SortFrames = QHash<SortRow, QRectF>;

// Half-open containment: the minimum edges are inside, the maximum edges outside (unlike
// QRectF::contains, which counts all four edges as inside).
bool sortContains(const QRectF &rect, const QPointF &point);

// The drop position for a row (id, order) dragged to `point` (scene coordinates), or none.
// The first row of the same order whose frame holds the point decides: a refused move ends
// the search there.
std::optional<SortEdge> sortPlacement(const QRectF &viewport, const SortFrames &frames,
                                      const QPointF &point, const QString &id,
                                      const QString &order, bool compact,
                                      const std::function<bool(const QString &, const QString &, const QString &)> &canMove);

// The drag state of one list (one region): which row is being dragged and where it would
// land. Only `source` and `edge` notify; the measured geometry is plain state.
class SortMap : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString sourceId READ sourceId NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceOrder READ sourceOrder NOTIFY sourceChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY sourceChanged)
    Q_PROPERTY(bool hasEdge READ hasEdge NOTIFY edgeChanged)
    Q_PROPERTY(QString edgeId READ edgeId NOTIFY edgeChanged)
    Q_PROPERTY(QString edgeOrder READ edgeOrder NOTIFY edgeChanged)
    Q_PROPERTY(bool edgeAfter READ edgeAfter NOTIFY edgeChanged)
    // The item whose scene rectangle is the region's viewport.
    Q_PROPERTY(QQuickItem *region READ region WRITE setRegion NOTIFY regionChanged)
    // The desktop's reduce-motion setting; prefs "quiet" applies as well.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // Milliseconds the rows take to move after the latest drop; 0 when they jump.
    Q_PROPERTY(int moveDuration READ moveDuration NOTIFY moveDurationChanged)

public:
    static constexpr int dropAnimationMs = 170;

    explicit SortMap(QObject *parent = nullptr);


    const std::optional<SortRow> &source() const { return m_source; }
    const std::optional<SortEdge> &edge() const { return m_edge; }
    QString sourceId() const { return m_source ? m_source->id : QString(); }
    QString sourceOrder() const { return m_source ? m_source->order : QString(); }
    bool dragging() const { return m_source.has_value(); }
    bool hasEdge() const { return m_edge.has_value(); }
    QString edgeId() const { return m_edge ? m_edge->row.id : QString(); }
    QString edgeOrder() const { return m_edge ? m_edge->row.order : QString(); }
    bool edgeAfter() const { return m_edge && m_edge->after; }

    // Geometry. With a region and tracked rows, both are measured again before each use;
    // without (tests), they are whatever was set.
    QRectF viewport() const { return m_viewport; }
    void setViewport(const QRectF &rect) { m_viewport = rect; }
    const SortFrames &frames() const { return m_frames; }
    void setFrames(const SortFrames &frames) { m_frames = frames; }
    QQuickItem *region() const { return m_region; }
    void setRegion(QQuickItem *item);
    Q_INVOKABLE void track(QQuickItem *item, const QString &id, const QString &order);
    Q_INVOKABLE void untrack(QQuickItem *item);
    void measure();

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool value);
    bool animated() const;
    int moveDuration() const { return m_moveDuration; }

    std::optional<SortEdge> placement(const QString &id, const QString &order, bool compact, const QPointF &point);

    // The drag gesture of row (id, order): each move once past the threshold, the release,
    // and the gesture ending without a release (cancelled).
    Q_INVOKABLE void change(const QString &id, const QString &order, bool compact, QPointF point);
    // Returns whether a reorder was asked for.
    Q_INVOKABLE bool finish(const QString &id, const QString &order, bool compact, QPointF point);
    Q_INVOKABLE void release(const QString &id, const QString &order);

    // "Move up" (-1) and "Move down" (+1): one allowed position, without animation.
    // Returns whether a reorder was asked for.
    Q_INVOKABLE bool move(const QString &id, const QString &order, int step);

signals:
    void sourceChanged();
    void edgeChanged();
    void regionChanged();
    void reduceMotionChanged();
    void moveDurationChanged();

private:
    void setEdge(const std::optional<SortEdge> &edge);
    void clear();
    void setMoveDuration(int ms);

    std::optional<SortRow> m_source;
    std::optional<SortEdge> m_edge;
    QRectF m_viewport;
    SortFrames m_frames;
    QPointer<QQuickItem> m_region;
    struct Tracked
    {
        QPointer<QQuickItem> item;
        SortRow row;
    };
    QList<Tracked> m_tracked;
    bool m_reduceMotion = false;
    int m_moveDuration = 0;
    int m_moveGeneration = 0;
};
