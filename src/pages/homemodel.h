#pragma once

#include "core/controller.h"
#include "core/item.h"

#include <QLocale>
#include <QQmlEngine>
#include <functional>

class ItemListModel;

// The home page's sizes, from the viewport width V the window passes, the page's own width P
// and height H, and the inline composer's measured height.
struct HomeLayout
{
    Q_GADGET
    Q_PROPERTY(double headingSize MEMBER headingSize)
    Q_PROPERTY(double bandHeight MEMBER bandHeight)
    Q_PROPERTY(double bandOffset MEMBER bandOffset)
    Q_PROPERTY(double margin MEMBER margin)
    Q_PROPERTY(double contentWidth MEMBER contentWidth)
    // The column's left edge: centred in the page.
    Q_PROPERTY(double contentLeft MEMBER contentLeft)
    Q_PROPERTY(bool compact MEMBER compact)
    Q_PROPERTY(double topInset MEMBER topInset)
    Q_PROPERTY(double composerTop MEMBER composerTop)
    Q_PROPERTY(double lowerTop MEMBER lowerTop)
    Q_PROPERTY(double spacing MEMBER spacing)
    Q_PROPERTY(double workWidth MEMBER workWidth)
    Q_PROPERTY(double quotaWidth MEMBER quotaWidth)

public:
    double headingSize = 38, bandHeight = 330, bandOffset = 48, margin = 28, contentWidth = 0, contentLeft = 0;
    bool compact = false;
    double topInset = 37, composerTop = 42, lowerTop = 53, spacing = 0, workWidth = 0, quotaWidth = 0;

    static HomeLayout of(double viewportWidth, double pageWidth, double pageHeight, double composeHeight);
};

// What the home page shows besides its layout: the greeting and the work list (the last
// projects worked on, or the latest chats), each row paired with its project and chat.
class HomeModel : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(bool recent READ recent NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // Rows {key, title, subtitle, project, chat, agent, online, updated, hasChat, tip}.
    Q_PROPERTY(ItemListModel *work READ work CONSTANT)
    // The home Mac's enabled agents: {key, agent, name, hasQuota, left, leftText, color, first}.
    Q_PROPERTY(ItemListModel *quota READ quota CONSTANT)

public:
    explicit HomeModel(QObject *parent = nullptr);
    HomeModel(Session *session, QObject *parent);
    ~HomeModel() override;

    QString greeting() const { return m_greeting; }
    bool recent() const { return m_recent; }
    bool empty() const { return m_empty; }
    ItemListModel *work() const { return m_work; }
    ItemListModel *quota() const { return m_quota; }

    Q_INVOKABLE HomeLayout layout(double viewportWidth, double pageWidth, double pageHeight, double composeHeight) const
    {
        return HomeLayout::of(viewportWidth, pageWidth, pageHeight, composeHeight);
    }
    // The inline composer opens its skill menu below itself when it sits near the top of the
    // scroll area with more room below than above.
    Q_INVOKABLE static bool skillsBelow(double top, double bottom, double pageHeight)
    {
        return top < 230 && top < pageHeight - bottom;
    }
    // A work row's click: that chat, or a new chat in that project.
    Q_INVOKABLE void open(const QString &projectID, const QString &chatID);

    // The work list's items for a document: up to three chats (recent) or three projects
    // ordered by their first chat.
    static Items workRows(const Session &session, bool recent, qint64 now);
    // The quota card's rows for the agents of `device`, with the share left at `now`.
    static Items quotaRows(const Item &device, double now, const QLocale &locale);
    // Tests fix the clock; the page reads the system's.
    void setClock(std::function<qint64()> now);

public slots:
    void sync();

signals:
    void changed();

private:
    ItemListModel *m_work;
    ItemListModel *m_quota;
    std::function<qint64()> m_now;
    QString m_greeting;
    bool m_recent = false;
    bool m_empty = false;
};
