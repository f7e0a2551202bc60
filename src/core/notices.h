#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <exception>

// The notice capsule's text: a flash shows for its life, a newer one replaces it and starts
// the life again. Errors become notices here, by their Fault key.
class Notices : public QObject
{
    Q_OBJECT

public:
    explicit Notices(std::chrono::milliseconds life, QObject *parent = nullptr);

    QString text() const { return m_text; }
    // Sets the text without a life (clearing it, for one).
    void setText(const QString &text);
    void flash(const QString &text);
    // Nothing for a cancellation, a Fault by its key, anything else as "network".
    void problem(std::exception_ptr error, bool zh);
    // The text of a Fault key; keys without one read "Please try again".
    static QString faultText(const QString &key, bool zh);

signals:
    void changed();

private:
    QString m_text;
    QTimer m_life;
};
