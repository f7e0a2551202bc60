#pragma once

#include "core/chatdraft.h"
#include "core/controller.h"

#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>


// What the composer's file importer and drop target call to stage files into a draft. Every
// failure, whatever it was, becomes the "file" notice; `finished` tells whether the files
// were added:
//   AttachmentStaging { id: staging; draft: chat.draft }
//   onAccepted: staging.stage(selectedFiles, imagesAllowed)
class AttachmentStaging : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatDraft *draft READ draft WRITE setDraft NOTIFY draftChanged)

public:
    explicit AttachmentStaging(QObject *parent = nullptr);
    // For tests: a controller on a given session rather than the app's one.
    AttachmentStaging(Session *session, QObject *parent);

    ChatDraft *draft() const { return m_draft; }
    void setDraft(ChatDraft *draft);

    // Whether a drop of `count` files can be taken at all: the draft is not sending or
    // staging and has room for them. A drop must be answered before the files are read.
    Q_INVOKABLE bool admits(int count) const;
    // A drop is answered before its files are read, so what can be told at once decides it:
    // room in the draft, local regular files only, and no image while the model takes none
    // (judged by the first bytes). Staging may still refuse what passes.
    Q_INVOKABLE bool admitsDrop(const QList<QUrl> &urls, bool images) const;
    Q_INVOKABLE void stage(const QList<QUrl> &urls, bool images);

signals:
    void draftChanged();
    void finished(bool added);

private:
    QCoro::Task<> run(QList<QUrl> urls, bool images);

    QPointer<ChatDraft> m_draft;
};
