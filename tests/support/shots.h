#pragma once

#include <QSize>
#include <QString>
#include <memory>

class QQuickWindow;
class QQmlEngine;
class QQuickItem;

// Shows a view in a real window (offscreen or Xvfb) with whatever Session the test set up,
// and grabs it to PNG under build/shots/.
class ShotWindow
{
public:
    // Loads a QML snippet or file whose root is an Item; the window gets `size`.
    explicit ShotWindow(const QString &qml, QSize size = QSize(1360, 872));
    ~ShotWindow();

    bool ok() const;
    QString errors() const;
    QQuickWindow *window() const;
    QQuickItem *root() const;
    QQuickItem *find(const QString &objectName) const;
    // Lets animations and bindings settle, then writes <shots>/<name>.png; returns the path.
    QString grab(const QString &name, int settleMs = 120);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Adds the columns "theme" and "lang" with a row for each of dark and light × zh and en.
void addLooks();
// A root item for one page: the window's colours follow Session.theme; `content` is QML
// placed inside it (the page and its imports' types).
QString themedPage(const QString &imports, const QString &content);
// The first visible item of that name under `root`, searched by visual children (list
// delegates have no QObject parent to find them through); null when none.
QQuickItem *visibleNamed(QQuickItem *root, const QString &objectName);

// The folder screenshots go to (LV_SHOTS_DIR, else ./shots).
QString shotsDir();
// Imports the app's QML modules; call once before the first ShotWindow.
void initQmlModules();
