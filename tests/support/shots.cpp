/*
 * Builds a QML item from source text, shows it in a real window and saves what it draws as PNG.
 * The ShotWindow constructor prepares modules and engine, creates the root item, hangs it in the
 * window and waits for exposure; a failure is kept as text for the test to read. Lookups and grabs
 * then work on that same root and window. The free functions supply the test rows, a themed page
 * source and a search by visual children.
 */
#include "shots.h"

#include "app/localnetwork.h"
#include "core/modules.h"
#include "design/accessiblestate.h"
#include "design/typeface.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

// Members are destroyed in reverse order, so the window goes before the engine. The root is a
// plain pointer that the ShotWindow destructor deletes before either of them.
struct ShotWindow::Private
{
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *root = nullptr;
    QString errors;
};

void initQmlModules()
{
    lumvark::importModules();
    Typeface::apply();
    AccessibleState::install();
}

QString shotsDir()
{
    QString dir = qEnvironmentVariable("LV_SHOTS_DIR");
    if (dir.isEmpty())
        dir = QDir::currentPath() + QStringLiteral("/shots");
    QDir().mkpath(dir);
    return dir;
}

ShotWindow::ShotWindow(const QString &qml, QSize size) : d(std::make_unique<Private>())
{
    initQmlModules();
    LocalNetwork::install(&d->engine);
    d->engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&d->engine);
    // One URL per snippet: the engine's disk cache is keyed by URL, and tests running side by
    // side with different snippets under one URL could load each other's compiled code.
    const QByteArray source = qml.toUtf8();
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Sha1).toHex().left(16));
    component.setData(source, QUrl(QStringLiteral("qrc:/shot-%1.qml").arg(hash)));
    QObject *object = component.create();
    if (!object) {
        d->errors = component.errorString();
        return;
    }
    d->root = qobject_cast<QQuickItem *>(object);
    // A root such as QtObject compiles but cannot be shown. Nothing owns it yet, so it is deleted
    // here, and the null root makes ok() false.
    if (!d->root) {
        d->errors = QStringLiteral("root is not an Item");
        delete object;
        return;
    }
    d->window = std::make_unique<QQuickWindow>();
    d->window->resize(size);
    // This sets only the visual parent; the window does not own the root.
    d->root->setParentItem(d->window->contentItem());
    d->root->setSize(size);
    // With the root as context object, the connection ends when the root is deleted, before the
    // window closes.
    QObject::connect(d->window.get(), &QQuickWindow::widthChanged, d->root,
                     [this](int w) { d->root->setWidth(w); });
    QObject::connect(d->window.get(), &QQuickWindow::heightChanged, d->root,
                     [this](int h) { d->root->setHeight(h); });
    d->window->show();
    if (!QTest::qWaitForWindowExposed(d->window.get()))
        d->errors = QStringLiteral("window not exposed");
}

ShotWindow::~ShotWindow()
{
    // Views release delegates of a page that went by deleteLater; they must go while their
    // window still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete d->root;
}

bool ShotWindow::ok() const { return d->root && d->errors.isEmpty(); }
QString ShotWindow::errors() const { return d->errors; }
QQuickWindow *ShotWindow::window() const { return d->window.get(); }
QQuickItem *ShotWindow::root() const { return d->root; }

QQuickItem *ShotWindow::find(const QString &objectName) const
{
    if (!d->root)
        return nullptr;
    // findChild looks only at descendants, so the root itself is compared first.
    if (d->root->objectName() == objectName)
        return d->root;
    return d->root->findChild<QQuickItem *>(objectName);
}

// Returns an empty string when there is no window or the image cannot be saved. The wait runs the
// event loop, so animations and posted events proceed before the grab.
QString ShotWindow::grab(const QString &name, int settleMs)
{
    if (!d->window)
        return {};
    QTest::qWait(settleMs);
    const QImage image = d->window->grabWindow();
    const QString path = shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(path))
        return {};
    return path;
}

void addLooks()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("lang");
    for (const char *theme : {"dark", "light"})
        for (const char *lang : {"zh", "en"})
            QTest::addRow("%s-%s", theme, lang) << QString::fromLatin1(theme) << QString::fromLatin1(lang);
}

QString themedPage(const QString &imports, const QString &content)
{
    // Both arguments go in with one arg() call, so a "%1" inside the imports or content stays as
    // written.
    return QStringLiteral(R"(
import QtQuick
import Lumvark.Core
%1
Item {
    id: root
    property bool dark: Session.theme !== "light"
    palette.window: dark ? "#0E0E12" : "#F7F7FA"
    palette.windowText: dark ? "#FFFFFF" : "#000000"
    palette.base: dark ? "#1B1B21" : "#FFFFFF"
    palette.button: dark ? "#26262D" : "#E9E9EE"
    Rectangle { anchors.fill: parent; color: root.palette.window }
    %2
}
)").arg(imports, content);
}

// Searches depth first and passes over hidden matches. isVisible() also counts hidden ancestors,
// so a match inside a hidden page is skipped.
QQuickItem *visibleNamed(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleNamed(child, objectName))
            return found;
    return nullptr;
}
