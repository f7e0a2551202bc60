#pragma once

#include "core/itemlistmodel.h"

#include <QFont>

#include "core/item.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// Small shared rules of the shell: agent names and badge colours, covers, the screen entries
// and the user's handle.
class Shell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // What a cover shows: see cover().
    Q_PROPERTY(int covers READ covers NOTIFY coversChanged)

public:
    // Follows the documents of the app's session (Session::instance()), if there is one.
    explicit Shell(QObject *parent = nullptr);

    // One of the five fixed screen entries of the sidebar and the top bar.
    struct Section
    {
        QString key, symbol, title;
    };
    // The entries, titled in "zh" or (any other language) English.
    static QList<Section> sections(const QString &lang);
    // The e-mail address up to its first "@" (the whole address without one).
    Q_INVOKABLE static QString handle(const Item &user);

    // The display name of an agent id; unknown ids (and "") come back unchanged.
    Q_INVOKABLE static QString agentName(const QString &id);
    // The palette index of an agent's badge: codex 1, codebuddy 2, anything else 4.
    Q_INVOKABLE static int agentColorIndex(const QString &id);
    Q_INVOKABLE static QColor agentColor(const QString &id);
    // The badge glyph: "codex", "codebuddy" or "code" (brackets) for every other id.
    Q_INVOKABLE static QString agentGlyph(const QString &id);
    // A project cover: its picture name by the project's place in the state document's
    // "projects", and the corner
    // radius for an optional side (0 = the 36 x 30 default).
    static QString coverName(const Item &state, const QString &projectID);
    // The cover of `projectID` in the session's current document, from the document's id map
    // of projects. The document stays in C++: handed to QML, a copy of it would be held by every
    // cover's binding until the JS heap is next collected, one whole document per apply.
    // `covers` changes with every document; a binding passes it so that it follows them.
    Q_INVOKABLE QString cover(const QString &projectID, int covers) const;
    int covers() const { return m_covers; }
    Q_INVOKABLE static double coverRadius(double side);
    // The widest text of `field` over the rows of a list, in `font`: what a menu over a long
    // list needs to size itself without building every row.
    Q_INVOKABLE static double widestText(const ItemListModel *rows, const QString &field, const QFont &font);

signals:
    void coversChanged();

private:
    int m_covers = 0;
};
