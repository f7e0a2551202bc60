#pragma once

#include "chatdraft.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

// The message drafts in memory, by draft key ("t/<chat>" or "p/<project>"). Nothing of it
// is saved.
class DraftStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The draft under `key`, made empty when missing: the one place drafts are created.
    ChatDraft *at(const QString &key);
    // Drops every draft whose key `keep` refuses.
    void keepOnly(const std::function<bool(const QString &key)> &keep);
    void clear();
    const QHash<QString, ChatDraft *> &all() const { return m_drafts; }

private:
    QHash<QString, ChatDraft *> m_drafts;
};
