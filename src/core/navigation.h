#pragma once

#include "item.h"
#include "lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class Session;

// Where the user is: the screen, the open chat and project, the open sheet, the quick-search
// overlay and the reader panel, and the operations that move between them. Opening a chat
// closes the reader; of two space switches the later click wins, whichever answer comes last.
class Navigation : public QObject
{
    Q_OBJECT

public:
    explicit Navigation(Session &session, QObject *parent = nullptr);

    QString screen() const { return m_screen; }
    QString thread() const { return m_thread; }
    QString project() const { return m_project; }
    QString sheet() const { return m_sheet; }
    bool finding() const { return m_finding; }
    bool readerOpen() const { return m_readerOpen; }

    void setScreen(const QString &value);
    void setThread(const QString &value);
    void setProject(const QString &value);
    void setSheet(const QString &value);
    void setFinding(bool value);
    void setReaderOpen(bool value);

    void show(const QString &key);
    // False when the project is not among the session's projects (nothing changes).
    bool open(const QString &projectID, const QString &chatID);
    QCoro::Task<> switchSpace(QString spaceID);
    void selectHomeProject();
    // Back to the library with no sheet, chat or project.
    void reset();
    // "t/<chat>" while a chat is open, else "p/<project>".
    QString draftKey() const;

    void close() { m_lifetime.close(); }

signals:
    void screenChanged();
    void threadChanged();
    void projectChanged();
    void sheetChanged();
    void findingChanged();
    void readerOpenChanged();

private:
    Session &m_session;
    Lifetime m_lifetime;
    QString m_screen = QStringLiteral("library");
    QString m_thread;
    QString m_project;
    QString m_sheet;
    bool m_finding = false;
    bool m_readerOpen = false;
    quint64 m_switches = 0; // space switches asked for; only the latest one's answer counts
};
