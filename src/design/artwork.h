#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>

// The bundled images, read once: "vorl" (png) and "cover0" to "cover3" (jpg).
// In QML: `Art { name: "cover0" }` shows one, or the "photo" symbol when it is missing.
class Artwork : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // QML makes it through create(), which also installs the image providers.
    explicit Artwork(QQmlEngine *engine) : QObject(nullptr) { Q_UNUSED(engine); }
    static Artwork *create(QQmlEngine *engine, QJSEngine *);

    // The names in table order, with their file extension.
    static const QList<std::pair<QString, QString>> &files();
    // Reads the table from a folder; a missing or undecodable file is skipped.
    static QHash<QString, QImage> load(const QString &folder);
    // The table of the app's own resources, built on first use.
    static const QHash<QString, QImage> &table();
    static QString folder();

    // The image's address for an Image, or "" when the table has no such image.
    Q_INVOKABLE QString url(const QString &name) const { return address(name); }
    static QString address(const QString &name);
};

// The brand artwork turned to another hue, so the band follows the accent colour. Each hue
// is rendered from the "vorl" file; the last three renderings are kept.
class Ribbon : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // QML makes it through create(), which also installs the image providers.
    explicit Ribbon(QQmlEngine *engine) : QObject(nullptr) { Q_UNUSED(engine); }
    static Ribbon *create(QQmlEngine *engine, QJSEngine *);

    // An image address for `Image.source`: the artwork turned by `hue` degrees.
    Q_INVOKABLE QString art(int hue) const;

    // The rendered image; falls back to the unshifted artwork (maybe null) on any failure.
    static QImage image(int hue);
    // Turns every pixel's hue by `degrees`, keeping luminance (the usual hue-rotation matrix).
    static QImage shifted(const QImage &source, double degrees);

    // For tests: where the artwork file is read from, how many renders ran, what is cached.
    static void setSourcePath(const QString &path);
    static int renders();
    static QList<int> cachedHues();
    static void clearCache();

private:
    static QMutex s_mutex;
    static QCache<int, QImage> s_cache;
    static QString s_path;
    static int s_renders;
};

// Serves "image://lvart/art/<name>" and "image://lvart/hue/<degrees>".
class ArtProvider : public QQuickImageProvider
{
public:
    ArtProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// Registers the kit's image providers with an engine once.
void installImageProviders(QQmlEngine *engine);
