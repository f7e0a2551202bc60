#pragma once

#include "chatdraft.h"
#include "fault.h"
#include "item.h"

#include <QColor>
#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QUuid>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;
class KeychainQueue;

// The app's one state object: the last state document, the preferences, the navigation
// strings, the transient flags, the notice, the language and the drafts. Every view reads
// it; screens, chats and spaces change only through show(), open() and switchSpace().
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
    // QML calls Session.l(zh, en) and Session.quantity(n, unit, noun) in bindings. A method
    // call is invisible to QML's dependency tracking, so both are function-valued
    // properties notified with the language: every text follows a language change.
    Q_PROPERTY(QJSValue l READ qmlL NOTIFY langChanged)
    Q_PROPERTY(QJSValue quantity READ qmlQuantity NOTIFY langChanged)

public:
    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    // The instance QML's singleton resolves to; the app (or a test) sets it before
    // loading any view.
    static Session *instance();
    static void setInstance(Session *session);
    static Session *create(QQmlEngine *, QJSEngine *);

    // Published fields.
    const Item &state() const { return m_state; }
    const Item &prefs() const { return m_prefs; }
    QString space() const { return m_space; }
    bool finding() const { return m_finding; }
    bool readerOpen() const { return m_readerOpen; }
    QString thread() const { return m_thread; }
    QString project() const { return m_project; }
    QString screen() const { return m_screen; }
    const Item &scan() const { return m_scan; }
    bool scanFailed() const { return m_scanFailed; }
    QString sheet() const { return m_sheet; }
    QString notice() const { return m_notice; }
    bool ready() const { return m_ready; }
    bool otp() const { return m_otp; }
    bool codeLogin() const { return m_codeLogin; }
    bool offline() const { return m_offline; }
    QString lang() const { return m_lang; }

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
    QUrl serviceURL() const { return m_serviceURL; }

    // Text helpers.
    QString l(const QString &zh, const QString &en) const;
    QString quantity(qint64 count, const QString &unit, const QString &noun) const;

    // Navigation.
    Q_INVOKABLE void show(const QString &key);
    Q_INVOKABLE void open(const QString &projectID, const QString &chatID = QString());
    QCoro::Task<> switchSpace(QString spaceID);
    Q_INVOKABLE void switchSpaceNow(const QString &spaceID); // through work(): failures become notices
    Q_INVOKABLE void refreshNow();                           // the offline retry: refresh() through work()
    void selectHomeProject();

    // The agent scan of this machine, started and stopped by the sheet observer.
    void startScan();
    void stopScan();
    bool scanRunning() const { return m_scanTask != nullptr; }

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

    // State synchronisation.
    QCoro::Task<> begin();
    Q_INVOKABLE void retry();                    // begin() from the sign-in screen
    QCoro::Task<> refresh(std::stop_token stop = {});
    // Applies one "state" answer under the refresh guards; true when a full document was
    // applied. refresh() uses it; public so a benchmark can apply documents without a network.
    bool applyAnswer(const Item &answer, qint64 sentEpoch, const QString &sentThread);
    QCoro::Task<> poll(std::stop_token stop);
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

    // Bookkeeping that tests and the sync code read.
    qint64 epoch() const { return m_epoch; }
    void bumpEpoch() { ++m_epoch; }
    bool editing() const { return m_editing; }
    bool pendingLanguage() const { return m_pendingLanguage; }
    bool hasToken() const { return !m_token.isEmpty(); }
    const QHash<QString, ChatDraft *> &drafts() const { return m_drafts; }
    QNetworkAccessManager *network() const { return m_network; }

    static QUrl originFrom(const QByteArray &environmentValue);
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
    void initClient();
    void shutdownClient(); // from the destructor: ends every request in flight
    QString draftKey() const;
    void dropDrafts(const std::function<bool(const QString &key)> &keep);
    QCoro::Task<> runScan(std::stop_token stop);
    QCoro::Task<> savePrefs(QString user, QJsonObject object, QUuid stamp,
                            std::shared_ptr<QCoro::Task<>> previous);
    void applyState(const Item &answer, bool wasSignedIn);

    // Published.
    Item m_state;
    Item m_prefs;
    QString m_space;
    bool m_finding = false;
    bool m_readerOpen = false;
    QString m_thread;
    QString m_project;
    QString m_screen = QStringLiteral("library");
    Item m_scan;
    bool m_scanFailed = false;
    std::unique_ptr<std::stop_source> m_scanTask;
    QString m_sheet;
    QString m_notice;
    bool m_ready = false;
    bool m_otp = false;
    bool m_codeLogin = false;
    bool m_offline = false;
    QString m_lang;

    // Plain.
    bool m_pendingLanguage = false;
    qint64 m_epoch = 0;
    bool m_editing = false;
    QString m_token;
    QHash<QString, ChatDraft *> m_drafts;
    quint64 m_noticeGeneration = 0;
    QNetworkAccessManager *m_network = nullptr;
    std::shared_ptr<QCoro::Task<>> m_saveJob;
    QUuid m_lastEdit = QUuid::createUuid();
    QUrl m_serviceURL;
    KeychainQueue *m_keychain = nullptr;
    bool m_cookieLoaded = false;
    bool m_cookieChanged = false; // saveCookie ran: a late keychain read must not win
    bool m_closing = false;       // the destructor runs: resumed tasks stop at once

    QJSValue qmlL() const;
    QJSValue qmlQuantity() const;
    QJSValue textFunction(int which) const;
    mutable QPointer<QJSEngine> m_textEngine;
    mutable QJSValue m_textFunctions[4];

    QVariantList qmlProjects() const { return toVariantList(projects()); }
    QVariantList qmlDevices() const { return toVariantList(devices()); }
    QVariantList qmlChats() const { return toVariantList(chats()); }
    QVariantList qmlMessages() const { return toVariantList(messages()); }
    QVariantList qmlCreatableDevices() const { return toVariantList(creatableDevices()); }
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
