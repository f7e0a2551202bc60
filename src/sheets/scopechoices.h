#pragma once

#include "core/controller.h"
#include "core/itemlistmodel.h"

#include <QQmlEngine>

// The access scopes a form may pick: the entire space, then every device and every project
// of the space (temporary ones too), each with its label. Rows are {key, value, label}.
class ScopeChoices : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemListModel *model READ model CONSTANT)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY scopeChanged)
    // The label of the current scope: "" for one that names nothing of the space.
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)

public:
    explicit ScopeChoices(QObject *parent = nullptr);
    ScopeChoices(Session *session, QObject *parent);

    ItemListModel *model() const { return m_model; }
    QString scope() const { return m_scope; }
    void setScope(const QString &scope);
    QString label() const { return m_label; }

    // The label of any scope value under the current document.
    QString labelOf(const QString &scope) const;

signals:
    void scopeChanged();
    void labelChanged();

private:
    void rebuild();
    void relabel();

    ItemListModel *m_model;
    QString m_scope = QStringLiteral("*");
    QString m_label;
};
