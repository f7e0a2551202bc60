#pragma once

#include "core/chatdraft.h"
#include "core/controller.h"
#include "core/item.h"

#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <optional>

// What the message composer knows beyond its layout: the values derived from its draft and
// the session (agents, model, whether sending is allowed, the placeholder, the skills on
// offer), the send itself and the stop action. Derived values are worked out once per
// change of what they read and published with one `changed` signal.
class Composer : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ChatDraft *draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool inline READ isInline WRITE setInline NOTIFY hostChanged)
    Q_PROPERTY(bool skillsBelow READ skillsBelow WRITE setSkillsBelow NOTIFY hostChanged)
    // The user allowed edits for the next message (set in the options sheet).
    Q_PROPERTY(bool edit READ edit WRITE setEdit NOTIFY editChanged)
    // The edit confirmation alert is shown.
    Q_PROPERTY(bool confirm READ confirm WRITE setConfirm NOTIFY confirmChanged)

    Q_PROPERTY(QVariantList agents READ qmlAgents NOTIFY changed)
    Q_PROPERTY(Item agent READ agent NOTIFY changed)
    Q_PROPERTY(QVariantList models READ qmlModels NOTIFY changed)
    Q_PROPERTY(Item model READ model NOTIFY changed)
    Q_PROPERTY(Item meta READ meta NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool images READ images NOTIFY changed)
    Q_PROPERTY(bool needsVision READ needsVision NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QStringList skills READ skills NOTIFY changed)
    Q_PROPERTY(QStringList skillMatches READ skillMatches NOTIFY changed)
    // The skill the menu's keys and rows act on: the highlighted one while it is offered,
    // else the first match; "" when nothing is offered.
    Q_PROPERTY(QString currentSkill READ currentSkill NOTIFY changed)
    // The stop button: shown while the open chat's reply runs; enabled for the space's
    // owner or the author of the message being answered.
    Q_PROPERTY(bool stopShown READ stopShown NOTIFY changed)
    Q_PROPERTY(bool stopEnabled READ stopEnabled NOTIFY changed)
    // The model menu as rows: a header {header: true, agent, title} per agent, then its
    // models {agent, id, title, symbol}; the checkmark only on the chosen agent's model.
    Q_PROPERTY(QVariantList modelMenu READ modelMenu NOTIFY changed)
    // The home page's project menu: [{id, label, symbol}] in the space's project order.
    Q_PROPERTY(QVariantList projectMenu READ projectMenu NOTIFY changed)
    // The options sheet's choices and what the toolbar and context line say of them.
    Q_PROPERTY(QStringList files READ files NOTIFY changed)
    Q_PROPERTY(QStringList efforts READ efforts NOTIFY changed)
    Q_PROPERTY(bool shareOffered READ shareOffered NOTIFY changed)
    Q_PROPERTY(bool editOn READ editOn NOTIFY changed)
    Q_PROPERTY(QString contextLine READ contextLine NOTIFY changed)

public:
    explicit Composer(QObject *parent = nullptr);
    Composer(Session *session, QObject *parent);
    ~Composer() override;

    ChatDraft *draft() const { return m_draft; }
    void setDraft(ChatDraft *draft);
    bool isInline() const { return m_inline; }
    void setInline(bool value);
    bool skillsBelow() const { return m_skillsBelow; }
    void setSkillsBelow(bool value);
    bool edit() const { return m_edit; }
    void setEdit(bool value);
    bool confirm() const { return m_confirm; }
    void setConfirm(bool value);

    const Items &agents() const { return m_agents; }
    const Item &agent() const { return m_agent; }
    const Items &models() const { return m_models; }
    const Item &model() const { return m_model; }
    const Item &meta() const { return m_meta; }
    bool canEdit() const { return m_canEdit; }
    bool images() const { return m_images; }
    bool needsVision() const { return m_needsVision; }
    bool enabled() const { return m_enabled; }
    QString hint() const { return m_hint; }
    QStringList skills() const { return m_skills; }
    QStringList skillMatches() const { return m_skillMatches; }
    QString currentSkill() const;
    bool stopShown() const { return m_stopShown; }
    bool stopEnabled() const { return m_stopEnabled; }
    QVariantList modelMenu() const { return m_modelMenu; }
    QVariantList projectMenu() const { return m_projectMenu; }
    QStringList files() const { return m_files; }
    QStringList efforts() const { return m_efforts; }
    bool shareOffered() const { return m_shareOffered; }
    bool editOn() const { return m_edit && m_canEdit; }
    QString contextLine() const { return m_contextLine; }

    // A model of an agent from the model menu: an agent skill goes with a change of agent;
    // the effort empties and edits turn off.
    Q_INVOKABLE void chooseModel(const QString &agentID, const QString &modelID);
    Q_INVOKABLE void chooseProject(const QString &projectID);
    // The context line's action: removes the skill when there is one; true when the options
    // sheet should open instead.
    Q_INVOKABLE bool contextAction();
    Q_INVOKABLE void removeFile(const QString &id);
    // A drop that cannot be staged: the "file" notice.
    Q_INVOKABLE void refuseFiles();
    // Return in the text field: chooses the offered skill or sends; true when the caller
    // inserts a line feed instead (prefs "key" is "mod").
    Q_INVOKABLE bool submit();

    // Return, the send button and Ctrl+Return: the confirmation alert when the user allowed
    // edits and may edit, else the send.
    Q_INVOKABLE void requestSend();
    Q_INVOKABLE void send();
    Q_INVOKABLE void stop();

    Q_INVOKABLE static QString skillName(const QString &skill);
    Q_INVOKABLE static QString skillLabel(const QString &skill);
    Q_INVOKABLE void chooseSkill(const QString &skill);
    // The menu's keys and pointer: move the highlight (wrapping), choose it, dismiss at the
    // current text, highlight a row under a moving pointer.
    Q_INVOKABLE void moveSkill(int step);
    Q_INVOKABLE void selectSkill();
    Q_INVOKABLE void dismissSkills();
    Q_INVOKABLE void highlightSkill(const QString &skill);
    // Every change of the text clears the dismissal and the highlight.
    Q_INVOKABLE void textEdited();

    // The placeholder's skill tip: the last two characters of the id read as a base-16
    // number (optional sign) that is divisible by 3.
    static bool tipShown(const QString &id);
    // The "send" body as it would go out now.
    QJsonObject body() const;

signals:
    void draftChanged();
    void hostChanged();
    void editChanged();
    void confirmChanged();
    void changed();
    // The text field should take the keyboard focus (a skill was chosen).
    void focusText();
    // The text field should give up the keyboard focus (a send started).
    void blurText();

private:
    struct Snapshot
    {
        QString thread, project, space;
    };
    void recompute();
    void recomputeSkills();
    static QCoro::Task<> deliver(QPointer<Session> session, QPointer<ChatDraft> draft,
                                 QPointer<Composer> composer, QJsonObject body, Snapshot sent,
                                 bool inlineHost, QByteArray digest);

    QVariantList qmlAgents() const { return toVariantList(m_agents); }
    QVariantList qmlModels() const { return toVariantList(m_models); }

    QPointer<ChatDraft> m_draft;
    QList<QMetaObject::Connection> m_draftConnections;
    bool m_inline = false;
    bool m_skillsBelow = false;
    bool m_edit = false;
    bool m_confirm = false;
    std::optional<QString> m_dismissedSkillQuery;
    std::optional<QString> m_highlightedSkill;

    Items m_agents;
    Item m_agent;
    Items m_models;
    Item m_model;
    Item m_meta;
    bool m_canEdit = false;
    bool m_images = false;
    bool m_needsVision = false;
    bool m_enabled = false;
    QString m_hint;
    QStringList m_skills;
    QStringList m_skillMatches;
    bool m_stopShown = false;
    bool m_stopEnabled = false;
    QVariantList m_modelMenu;
    QVariantList m_projectMenu;
    QStringList m_files;
    QStringList m_efforts;
    bool m_shareOffered = false;
    QString m_contextLine;
};
