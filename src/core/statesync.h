#pragma once

#include "derivedvalues.h"
#include "documentwork.h"
#include "item.h"
#include "lifetime.h"
#include "sessionoptions.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <stop_token>

class Session;

// The state document and how it stays current: the start-up handshake, the conditional
// refresh and the order in which a new document is applied, the polling loop, signing out,
// and the epoch that drops answers sent under an older navigation.
class StateSync : public QObject
{
    Q_OBJECT

public:
    StateSync(Session &session, const Timings &timings, QObject *parent = nullptr);

    const Item &state() const { return m_state; }
    // The values of the state held, and how they differ from those of the state before it.
    const StateValues &values() const { return *m_values; }
    const StateChanges &changes() const { return m_changes; }
    QString space() const { return m_space; }
    bool ready() const { return m_ready; }
    bool otp() const { return m_otp; }
    bool codeLogin() const { return m_codeLogin; }
    bool offline() const { return m_offline; }
    qint64 epoch() const { return m_epoch; }
    // Changes with every write of the document.
    quint64 generation() const { return m_generation; }

    void setState(const Item &value);

    // A state document's values and its change set against the values it was prepared
    // after, made where the document was parsed.
    struct Prepared
    {
        std::shared_ptr<const StateValues> values;
        StateChanges changes;
        // What the controllers' jobs made beside them, handed over as the document is applied.
        QList<DocumentWork::Delivery> deliveries;
    };
    static Prepared prepare(const Item &state, const std::shared_ptr<const StateValues> &before);
    void setSpace(const QString &value);
    void setReady(bool value);
    void setOtp(bool value);
    void setCodeLogin(bool value);
    void setOffline(bool value);
    void bumpEpoch() { ++m_epoch; }

    QCoro::Task<> begin();
    QCoro::Task<> refresh(std::stop_token stop = {});
    bool applyAnswer(const Item &answer, qint64 sentEpoch, const QString &sentThread, Prepared prepared = {});
    QCoro::Task<> poll(std::stop_token stop);
    QCoro::Task<> logout();
    void clear();

    void close() { m_lifetime.close(); }

    DocumentWork &work() { return m_work; }

signals:
    void stateChanged();
    void spaceChanged();
    void readyChanged();
    void otpChanged();
    void codeLoginChanged();
    void offlineChanged();

private:
    void apply(const Item &answer, bool wasSignedIn, Prepared prepared);
    void setState(const Item &value, Prepared prepared);
    // The preferences an apply of `answer` leaves in effect.
    Item prefsAfter(const Item &answer, bool wasSignedIn) const;

    Session &m_session;
    Timings m_timings;
    Lifetime m_lifetime;
    DocumentWork m_work;
    Item m_state;
    std::shared_ptr<const StateValues> m_values;
    StateChanges m_changes;
    QString m_space;
    bool m_ready = false;
    bool m_otp = false;
    bool m_codeLogin = false;
    bool m_offline = false;
    qint64 m_epoch = 0;
    quint64 m_generation = 0;
    // Once per pause, not per apply: a streaming reply applies a document every poll.
    QTimer m_trim;
};
