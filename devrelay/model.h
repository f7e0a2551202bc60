#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The records devrelay keeps in memory. Each record that appears in the state document
// knows its own JSON form; which records a user sees is decided by Store.
namespace devrelay {

struct QuotaWindow {
    double usedPercent = 0;
    qint64 resetsAt = 0;           // Unix seconds
    int durationMins = 0;

    QJsonObject toJson() const;
};

struct AgentModel {
    QString id;
    QString name;
    QStringList modalities;
    QStringList efforts;
    bool isDefault = false;
    bool recommended = false;

    QJsonObject toJson() const;
};

struct Agent {
    QString id;
    bool enabled = false;
    QString status;
    QList<AgentModel> models;
    QStringList skills;
    bool edit = false;
    QList<QuotaWindow> windows;

    QJsonObject toJson() const;
};

struct Device {
    QString id;
    QString space;
    QString name;
    bool online = false;
    QList<Agent> agents;
    qint64 refreshed = 0;          // Unix seconds of the last re-report, 0 for none

    QJsonObject toJson(bool canCreate) const;
};

struct Project {
    QString id;
    QString space;
    QString name;
    QString d;
    QString creator;
    bool temporary = false;
    bool missing = false;
    bool edit = false;
    QStringList files;
    QStringList skills;

    QJsonObject toJson() const;
};

struct Chat {
    QString id;
    QString space;
    QString p;
    QString title;
    QString status;
    QString agent;
    QString model;
    QString u;
    bool shared = false;
    qint64 updated = 0;            // Unix seconds

    QJsonObject toJson() const;
};

// A file of a message: an attachment of the question or an artifact of the reply. The
// state document lists it without its data; "attachment" and "artifact" hand it out.
struct StoredFile {
    QString id;
    QString name;
    QString type;
    QByteArray data;               // the bytes, not encoded

    QJsonObject listing() const;   // {id, name, type, size}
    QJsonObject toJson() const;    // {id, name, type, data (Base64)}
};

// One question and its reply, the shape the transcript page reads.
struct Message {
    QString id;
    QString t;
    QString u;
    QString state;
    qint64 created = 0;            // Unix seconds
    QString agent;
    QString model;
    QString q;
    QString reply;
    QString mode;
    QString effort;
    QString skill;
    QString ref;
    QString error;
    QList<StoredFile> files;
    QList<StoredFile> artifacts;

    QJsonObject toJson() const;
};

struct User {
    QString id;
    QString email;
    QString personal;              // id of the personal space
    QJsonObject prefs;
    quint64 rev = 0;               // moves when prefs or the list of spaces change
};

struct Space {
    QString id;
    QString name;
    QString owner;
    bool personal = false;
    quint64 rev = 0;               // moves on every change inside the space
};

// One access grant of a team member; a user may hold several.
struct Member {
    QString space;
    QString u;
    QString scope;                 // "*", a device id or a project id
};

struct Invite {
    QString id;
    QString space;
    QString email;
    QString scope;
    QString code;                  // what the invitee types; made by Store when empty
    qint64 expires = 0;            // milliseconds since the epoch; 0 never
};

struct AccessRequest {
    QString id;
    QString space;
    QString u;
    QString note;
};

struct Alert {
    QString id;
    QString space;
    QString email;
    qint64 created = 0;
};

// One finished reply; "stats" and "daily" are counted from these.
struct Run {
    QString space;
    QString u;
    QString agent;
    QString model;
    QString d;
    QString p;
    qint64 tokens = 0;
    qint64 at = 0;                 // Unix seconds
};

} // namespace devrelay
