#pragma once

#include "model.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace devrelay {

// A fresh invite code: three groups of four letters and digits from the system generator,
// without the look-alikes 0/O and 1/I.
QString inviteCode();

// Everything devrelay knows, in memory: users, spaces and what lives in them, who may see
// what, the state document and the simulated replies. Not thread-safe: the caller (Routes)
// holds one lock around every use.
class Store
{
public:
    // Time for the whole store, in milliseconds since the epoch; passed in so that a
    // request sees one consistent moment.
    using Millis = qint64;

    // --- creating records (seeding and routes) ---
    QString addUser(const QString &email);                  // with its personal space
    QString addSpace(const QString &name, const QString &owner);   // a team space
    QString addDevice(Device device);
    QString addProject(Project project);
    QString addChat(Chat chat);
    QString addMessage(Message message);
    void addMember(const Member &member);
    QString addInvite(Invite invite);
    QString addRequest(AccessRequest request);
    QString addAlert(Alert alert);
    void addRun(const Run &run);

    // Lets the reply of message `m` in chat `t` progress: queued -> running -> streaming
    // `text` -> done. The clock starts when the chat's author next signs in
    // (armReplies), so a seeded reply is still in progress when the demo begins.
    void scheduleReply(const QString &t, const QString &m, const QString &text,
                       const QList<StoredFile> &artifacts = {});
    void armReplies(const QString &user, Millis now);

    // Applies what time has done: reply progress, quota resets, runs ageing out of periods.
    void tick(Millis now);

    // --- lookups ---
    const User *user(const QString &id) const;
    const User *userByEmail(const QString &email) const;
    const Chat *chat(const QString &id) const;
    const Project *project(const QString &id) const;
    const Message *message(const QString &id) const;

    // --- the state document ---
    struct View {
        QString user;
        QString s;     // a space the user can see
        QString t;     // a chat of s the user can see, or ""
    };
    // The space and chat a request for (s, t) gets: the personal space when s is empty or
    // not the user's, and "" for a chat that is gone or hidden.
    View resolve(const QString &user, const QString &s, const QString &t) const;
    QString revision(const View &view) const;
    QJsonObject document(const View &view, Millis now) const;

    // A question's attachment ("attachment") or a reply's artifact ("artifact") `id` of chat
    // `t` in space `s`, when the user may see that chat there; else null.
    const StoredFile *file(const QString &user, const QString &s, const QString &kind, const QString &t,
                           const QString &id) const;

    // --- changes; false when the user may not make them ---
    void setPrefs(const QString &user, const QJsonObject &prefs);
    bool rename(const QString &user, const QString &t, const QString &title);
    bool share(const QString &user, const QString &t, bool shared);

    // --- what the owner of a space does to it (spacechanges.cpp) ---
    // Each answers whether `user` owns `space`; ids that are gone change nothing.
    bool ownsSpace(const QString &user, const QString &space) const;
    // The Mac reports its agents again: quota windows re-measured, the device marked.
    bool refreshDevice(const QString &user, const QString &space, const QString &d, qint64 nowSec);
    // The device goes with its projects, their chats and the chats' messages.
    bool unbindDevice(const QString &user, const QString &space, const QString &d);
    bool revokeMember(const QString &user, const QString &space, const QString &member);
    bool withdrawInvite(const QString &user, const QString &space, const QString &id);
    bool dismissAlert(const QString &user, const QString &space, const QString &id);
    bool refuseRequest(const QString &user, const QString &space, const QString &requester);

    // --- teams, invitations and access (teams.cpp) ---
    static constexpr Millis kInviteLifetime = 24LL * 3600 * 1000;
    // The team space `s` when `user` owns it; null for a personal or someone else's space.
    const Space *ownedTeam(const QString &user, const QString &s) const;
    // A team space `user` belongs to without owning it; null otherwise.
    const Space *joinedTeam(const QString &user, const QString &s) const;
    // "*", or a device or project of the space.
    bool scopeFits(const QString &s, const QString &scope) const;
    // The invite's code, valid for a day and only for `email`.
    QString invite(const QString &s, const QString &email, const QString &scope, Millis now);
    // The space joined, or "" for an unknown, expired or someone else's code.
    QString join(const QString &user, const QString &code, Millis now);
    // One open request per member and team; asking again replaces the note.
    void request(const QString &s, const QString &user, const QString &note);
    // Turns `u`'s open request into access with `scope`; false when there is none.
    bool approve(const QString &s, const QString &u, const QString &scope);
    // False when `u` holds no access there.
    bool grant(const QString &s, const QString &u, const QString &scope);
    // --- projects and binding this machine (projects.cpp) ---
    // What a "project" request asks for; `p` and `t` only for promoting a temporary chat.
    struct NewProject {
        QString s;
        QString name;
        QString d;
        bool edit = false;
        bool temporary = false;
        QString p;
        QString t;
    };
    // The Mac takes a moment to make the folder: a pending project appears once a status
    // poll finds it ready, the second poll for it. Returns the new id, or "" with the
    // error key in `error`.
    QString startProject(const QString &user, const NewProject &request, QString *error);
    // Whether the project is ready; false for one unknown to `user`.
    bool projectReady(const QString &user, const QString &p);
    // A new device of space `s`, owned by `user`, offline until its Mac reports in. Returns
    // the device id and sets the token the Mac will use, or "" when `user` may not.
    QString bindDevice(const QString &user, const QString &s, const QString &name, QString *token);
    // What the Mac reports after configuring a device with its token: its agents, which of
    // them the space may use, and a folder made a project. False for an unknown token.
    struct HostReport {
        QString id;
        QString token;
        QStringList enabled;
        QList<Agent> agents;
        QString path;       // "" when no folder came with it
        bool edit = false;
        QStringList files;
    };
    bool applyHostReport(const HostReport &report);

    // --- messages and their replies (sending.cpp) ---
    // One "send", its keys already checked for type and form.
    struct Outgoing {
        QString id, t, p, agent, model, q, mode, effort, skill, ref;
        bool shared = false;
        QList<StoredFile> files;
    };
    // Accepts a message: a new chat in `out.p` when `out.t` is empty, else a turn of `out.t`,
    // whose reply then starts moving. Answers the chat, or "" with the error key in *error.
    // An id accepted before answers its chat again and adds nothing.
    QString send(const QString &user, const QString &space, const Outgoing &out, Millis now, QString *error);
    // Stops the reply in progress in `t` at once; false when the user may not.
    bool cancel(const QString &user, const QString &space, const QString &t, Millis now);

private:
    struct ReplyJob {
        QString t;
        QString m;
        QStringList chunks;
        QList<StoredFile> artifacts;   // come with the finished reply
        int shown = 0;
        int phase = 0;         // 0 queued, 1 running, 2 streaming
        bool armed = false;
        Millis next = 0;       // when the next step happens
    };

    template<typename Record>
    QString insert(QList<Record> &list, Record record, const QString &id);   // marks its space changed
    QString nextId(const QString &prefix);
    QString nextChatId();
    static void numberFiles(Message &message);
    void touchSpace(const QString &space);
    void touchUser(const QString &user);
    Space *spaceRecord(const QString &id);
    Chat *chatRecord(const QString &id);
    Message *messageRecord(const QString &id);

    // Visibility: the owner sees the whole space; a member what the scopes of their rows
    // cover; temporary projects only their creator; chats their author or, when shared,
    // everyone who sees the project.
    const Space *space(const QString &id) const;
    bool canSeeSpace(const QString &user, const Space &space) const;
    QStringList scopes(const QString &user, const Space &space) const;
    bool canSeeDevice(const QString &user, const Space &space, const Device &device) const;
    bool canCreateOn(const QString &user, const Space &space, const Device &device) const;
    bool canSeeProject(const QString &user, const Space &space, const Project &project) const;
    bool canSeeChat(const QString &user, const Chat &chat) const;
    QList<const Space *> spacesOf(const QString &user) const;

    // "stats" and "daily": the whole space's runs for its owner, one's own runs otherwise.
    void usage(const View &view, bool owner, qint64 nowSec, QJsonObject *document) const;

    bool advance(ReplyJob &job);   // one step; false when the job is finished
    void finishReply(Chat &chat, Message &message, qint64 atSec);
    void resetWindows(qint64 nowSec);
    void ageRuns(qint64 nowSec);

    QList<User> users_;
    QList<Space> spaces_;
    QList<Device> devices_;
    QList<Project> projects_;
    QList<Chat> chats_;
    QList<Message> messages_;
    QList<Member> members_;
    QList<Invite> invites_;
    QList<AccessRequest> requests_;
    QList<Alert> alerts_;
    QList<Run> runs_;
    QList<ReplyJob> jobs_;
    struct PendingProject {
        QString user;
        NewProject request;
        QString id;
        int polls = 0;
    };
    Project *projectRecord(const QString &id);
    Device *deviceRecord(const QString &id);
    QString nameIssue(const QString &name, const QString &d) const;
    void finishProject(const PendingProject &pending);

    QList<PendingProject> pending_;
    QHash<QByteArray, QString> deviceTokens_;   // digest of a device token -> device id
    QHash<QString, QString> accepted_;         // user and request id -> the chat it went to
    QHash<QString, QByteArray> runPeriods_;   // per space: which period each run falls in
    quint64 changes_ = 0;
    int ids_ = 0;
};

} // namespace devrelay
