#pragma once

#include "chatdraft.h"
#include "derivedvalues.h"
#include "fault.h"
#include "item.h"
#include "lifetime.h"
#include "sessionoptions.h"

#include <QColor>
#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QUrl>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <stop_token>

class QNetworkAccessManager;
class AgentScan;
class DocumentWork;
class DraftStore;
class Navigation;
class Notices;
class Preferences;
class ServiceClient;
class SignInToken;
class StateSync;

// The app's one state object: the last state document, the preferences, the navigation
// strings, the transient flags, the notice, the language and the drafts. Every view reads
// it; screens, chats and spaces change only through show(), open() and switchSpace().
//
// A facade: each job is a unit of its own (signintoken, serviceclient, notices, draftstore,
// navigation, preferences, statesync, agentscan), and this class publishes their fields and
// forwards to their operations. Controllers call it; nothing else is added to it.
class Session : public QObject
{
    Q_OBJECT

    // Published fields.
    Q_PROPERTY(Item state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(Item prefs READ prefs WRITE setPrefs NOTIFY prefsChanged)
    Q_PROPERTY(QString space READ space WRITE setSpace NOTIFY spaceChanged)
    Q_PROPERTY(bool finding READ finding WRITE setFinding NOTIFY findingChanged)
    Q_PROPERTY(bool readerOpen READ readerOpen WRITE setReaderOpen NOTIFY readerOpenChanged)
    Q_PROPERTY(QString thread READ thread WRITE setThread NOTIFY threadChanged)
    Q_PROPERTY(QString project READ project WRITE setProject NOTIFY projectChanged)
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(Item scan READ scan WRITE setScan NOTIFY scanChanged)
    Q_PROPERTY(bool scanFailed READ scanFailed WRITE setScanFailed NOTIFY scanFailedChanged)
    Q_PROPERTY(QString sheet READ sheet WRITE setSheet NOTIFY sheetChanged)
    Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY readyChanged)
    Q_PROPERTY(bool otp READ otp WRITE setOtp NOTIFY otpChanged)
    Q_PROPERTY(bool codeLogin READ codeLogin WRITE setCodeLogin NOTIFY codeLoginChanged)
    Q_PROPERTY(bool offline READ offline WRITE setOffline NOTIFY offlineChanged)
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)

    // Derived values: recomputed at every read, notified whenever what they read changes.
    Q_PROPERTY(Item user READ user NOTIFY derivedChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY derivedChanged)
    Q_PROPERTY(bool personal READ personal NOTIFY derivedChanged)
    Q_PROPERTY(bool owner READ owner NOTIFY derivedChanged)
    Q_PROPERTY(QVariantList projects READ qmlProjects NOTIFY derivedChanged)
    Q_PROPERTY(QVariantList devices READ qmlDevices NOTIFY derivedChanged)
    Q_PROPERTY(QVariantList chats READ qmlChats NOTIFY derivedChanged)
    Q_PROPERTY(Item current READ current NOTIFY derivedChanged)
    Q_PROPERTY(Item folder READ folder NOTIFY derivedChanged)
    Q_PROPERTY(Item device READ device NOTIFY derivedChanged)
    Q_PROPERTY(QVariantList messages READ qmlMessages NOTIFY derivedChanged)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY derivedChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY derivedChanged)
    Q_PROPERTY(QString theme READ theme NOTIFY derivedChanged)
    Q_PROPERTY(QString spaceName READ spaceName NOTIFY derivedChanged)
    Q_PROPERTY(QVariantList creatableDevices READ qmlCreatableDevices NOTIFY derivedChanged)
    Q_PROPERTY(ChatDraft *composer READ composer NOTIFY derivedChanged)
    Q_PROPERTY(QUrl serviceURL READ serviceURL CONSTANT)
    // Session.l(zh, en) and Session.quantity(n, unit, noun) as function-valued properties
    // notified with the language. The app's views use Texts.l(Session.lang, zh, en), which
    // the QML compiler can compile; these stay for code that reads the language's function.
    Q_PROPERTY(QJSValue l READ qmlL NOTIFY langChanged)
    Q_PROPERTY(QJSValue quantity READ qmlQuantity NOTIFY langChanged)

public:
    // No origin: requests fail as "network" without leaving the process (tests of views).
    explicit Session(QObject *parent = nullptr);
    explicit Session(SessionOptions options, QObject *parent = nullptr);
    ~Session() override;

    // The instance QML's singleton resolves to; the app (or a test) sets it before
    // loading any view.
    static Session *instance();
    static void setInstance(Session *session);
    static Session *create(QQmlEngine *, QJSEngine *);

    // Published fields.
    const Item &state() const;
    const Item &prefs() const;
    QString space() const;
    bool finding() const;
    bool readerOpen() const;
    QString thread() const;
    QString project() const;
    QString screen() const;
    const Item &scan() const;
    bool scanFailed() const;
    QString sheet() const;
    QString notice() const;
    bool ready() const;
    bool otp() const;
    bool codeLogin() const;
    bool offline() const;
    QString lang() const;

    void setState(const Item &value);
    void setPrefs(const Item &value);
    void setSpace(const QString &value);
    void setFinding(bool value);
    void setReaderOpen(bool value);
    void setThread(const QString &value);
    void setProject(const QString &value);
    void setScreen(const QString &value);
    void setScan(const Item &value);
    void setScanFailed(bool value);
    void setSheet(const QString &value);
    void setNotice(const QString &value);
    void setReady(bool value);
    void setOtp(bool value);
    void setCodeLogin(bool value);
    void setOffline(bool value);
    void setLang(const QString &value);

    // Derived values.
    // How the records of the state held differ from those of the state before it; its `to`
    // names the state held.
    const StateChanges &stateChanges() const;
    // The values of the state held: its lists in the document's order and id maps over them.
    const StateValues &stateValues() const;
    Item user() const;
    bool signedIn() const;
    bool personal() const;
    bool owner() const;
    Items projects() const;
    Items devices() const;
    Items chats() const;
    Item current() const;
    Item folder() const;
    Item device() const;
    Items messages() const;
    bool inProgress() const;
    QColor accent() const;
    // "light", "dark", or "" to follow the system.
    QString theme() const;
    QString spaceName() const;
    Items creatableDevices() const;
    ChatDraft *composer();
    QUrl serviceURL() const;

    // Text helpers.
    QString l(const QString &zh, const QString &en) const;
    QString quantity(qint64 count, const QString &unit, const QString &noun) const;

    // Navigation.
    Q_INVOKABLE void show(const QString &key);
    Q_INVOKABLE void open(const QString &projectID, const QString &chatID = QString());
    // Of two switches the later one wins, whichever answer arrives last; the earlier one
    // ends with Cancelled.
    QCoro::Task<> switchSpace(QString spaceID);
    Q_INVOKABLE void switchSpaceNow(const QString &spaceID); // through work(): failures become notices
    Q_INVOKABLE void refreshNow();                           // the offline retry: refresh() through work()
    void selectHomeProject();

    // The agent scan of this machine, started and stopped by the sheet observer.
    void startScan();
    void stopScan();
    bool scanRunning() const;

    // Service client.
    // `stop` aborts the request in flight; the task then throws Cancelled.
    QCoro::Task<Item> api(QString path, QJsonObject body = {}, std::stop_token stop = {});
    void saveCookie(const QString &value);
    Q_INVOKABLE void flash(const QString &text);
    void problem(std::exception_ptr error);
    static QString faultText(const QString &key, bool zh);
    void work(std::function<QCoro::Task<>()> operation);
    // The same for a task already running (tasks start when called).
    void work(QCoro::Task<> task);
    Q_INVOKABLE void act(const QString &path, const QJsonObject &body = {}, bool dismiss = false);
    // Resolves when the stored cookie has been read (immediately for a non-HTTPS origin).
    QCoro::Task<> cookieLoaded();
    // Resolves when every keychain job asked for so far has finished.
    QCoro::Task<> cookieStored();

    // State synchronisation.
    QCoro::Task<> begin();
    Q_INVOKABLE void retry();                    // begin() from the sign-in screen
    QCoro::Task<> refresh(std::stop_token stop = {});
    // Applies one "state" answer under the refresh guards; true when a full document was
    // applied. refresh() uses it; public so a benchmark can apply documents without a network.
    bool applyAnswer(const Item &answer, qint64 sentEpoch, const QString &sentThread);
    QCoro::Task<> poll(std::stop_token stop);
    // Where a controller has work done on the document worker for each large document, beside
    // the document's own values (a view's rows built before the document is applied).
    DocumentWork &documentWork();
    Q_INVOKABLE void logout();
    void clear();

    // Preferences, orders and pins.
    Q_INVOKABLE void pref(const QString &key, const QVariant &value);
    Q_INVOKABLE void changeLanguage(const QString &language);
    Items orderedChats(const QString &order) const;
    Q_INVOKABLE QVariantList orderedChatsList(const QString &order) const { return toVariantList(orderedChats(order)); }
    Q_INVOKABLE bool canMove(const QString &id, const QString &target, const QString &order) const;
    Q_INVOKABLE bool reorder(const QString &id, const QString &target, bool after, const QString &order);
    Q_INVOKABLE void pin(const QString &chatID);

    // Bookkeeping that tests and the units read.
    qint64 epoch() const;
    void bumpEpoch();
    bool editing() const;
    bool pendingLanguage() const;
    bool hasToken() const;
    const QHash<QString, ChatDraft *> &drafts() const;
    QNetworkAccessManager *network() const;
    const Timings &timings() const { return m_options.timings; }

    static QUrl originFrom(const QByteArray &environmentValue) { return SessionOptions::originFrom(environmentValue); }
    // The keychain item's service name; its account is the origin.
    static QString keychainService();
    // Tests only: use the keychain for the loopback origin too (set before constructing).
    static void setKeychainOnLoopback(bool on);
    bool usesKeychain() const;

signals:
    void stateChanged();
    void prefsChanged();
    void spaceChanged();
    void findingChanged();
    void readerOpenChanged();
    void threadChanged();
    void projectChanged();
    void screenChanged();
    void scanChanged();
    void scanFailedChanged();
    void sheetChanged();
    void noticeChanged();
    void readyChanged();
    void otpChanged();
    void codeLoginChanged();
    void offlineChanged();
    void langChanged();
    void derivedChanged();

private:
    // The units coordinate through the facade; controllers do not see this part.
    friend class Navigation;
    friend class Preferences;
    friend class StateSync;

    // Holds derivedChanged while it lives: an apply writes the document, the preferences
    // and the navigation, then the derived values are announced once.
    class Batch
    {
    public:
        explicit Batch(Session &session) : m_session(session) { ++m_session.m_held; }
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        Session &m_session;
    };

    // What the units ask of each other through the facade.
    void resetNavigation();
    void adoptSpace(const Item &answer);
    // Keeps the drafts whose key ("p/<project>", "t/<chat>") `keep` accepts.
    void keepDrafts(const std::function<bool(const QString &key)> &keep);
    void forgetPrefs();
    void adoptLanguage(bool wasSignedIn);

    void relaySignals();
    void derivedTouched();
    const DerivedValues::Values &derived() const;
    QCoro::Task<> report(QCoro::Task<> task);
    QCoro::Task<> post(QString path, QJsonObject body, bool dismiss);

    SessionOptions m_options;
    Lifetime m_lifetime;
    mutable DerivedValues m_derived;
    int m_held = 0;               // open batches
    bool m_derivedPending = false; // derivedChanged held back by a batch
    // In the order they are built; each may use the ones before it.
    std::unique_ptr<SignInToken> m_token;
    std::unique_ptr<ServiceClient> m_client;
    std::unique_ptr<Notices> m_notices;
    std::unique_ptr<DraftStore> m_drafts;
    std::unique_ptr<AgentScan> m_scan;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Navigation> m_navigation;
    std::unique_ptr<StateSync> m_sync;

    QJSValue qmlL() const;
    QJSValue qmlQuantity() const;
    QJSValue textFunction(int which) const;
    mutable QPointer<QJSEngine> m_textEngine;
    mutable QJSValue m_textFunctions[4];

    QVariantList qmlProjects() const { return derived().projectList.of(derived().projects); }
    QVariantList qmlDevices() const { return derived().deviceList.of(derived().devices); }
    QVariantList qmlChats() const { return derived().chatList.of(derived().chats); }
    QVariantList qmlMessages() const;
    QVariantList qmlCreatableDevices() const { return derived().creatableList.of(derived().creatable); }
};

// QML's `Session`. Qt 6.4 builds a QML_SINGLETON that has a public default constructor with
// `new` and never calls its create(); this wrapper makes every engine use Session::create(),
// the one app-owned instance.
struct SessionSingleton
{
    Q_GADGET
    QML_FOREIGN(Session)
    QML_NAMED_ELEMENT(Session)
    QML_SINGLETON

public:
    static Session *create(QQmlEngine *engine, QJSEngine *js) { return Session::create(engine, js); }
};
