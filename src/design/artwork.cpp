/*
 * Loads the bundled images into one table, makes hue-turned copies of the "vorl" artwork and hands
 * both to QML through an image provider. QML first asks for an address; the engine later passes
 * its tail to ArtProvider::requestImage, which looks up the table or calls Ribbon::image. The
 * table is not changed after it is built, so it is read without a lock, while the rendering cache,
 * source path and render counter share one mutex. The providers must be on the engine before an
 * address is loaded, which is why each create() installs them first.
 */
#include "artwork.h"

#include "symbols.h"

#include <QFile>
#include <QImageReader>
#include <QMutexLocker>
#include <cmath>

namespace {

// The form the scene graph uploads as it is: its texture then shares the pixels of the image
// held here instead of converting a copy of its own (6.7 MB for the brand artwork).
QImage forScreen(const QImage &image)
{
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
}

} // namespace

// Artwork -------------------------------------------------------------------------------

Artwork *Artwork::create(QQmlEngine *engine, QJSEngine *)
{
    installImageProviders(engine);
    return new Artwork(engine);
}

const QList<std::pair<QString, QString>> &Artwork::files()
{
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("vorl"), QStringLiteral("png")},
        {QStringLiteral("cover0"), QStringLiteral("jpg")},
        {QStringLiteral("cover1"), QStringLiteral("jpg")},
        {QStringLiteral("cover2"), QStringLiteral("jpg")},
        {QStringLiteral("cover3"), QStringLiteral("jpg")},
    };
    return list;
}

QString Artwork::folder() { return QStringLiteral(":/qt/qml/Lumvark/Design/art"); }

QHash<QString, QImage> Artwork::load(const QString &folder)
{
    QHash<QString, QImage> out;
    // A file that fails to open or decode leaves its name out of the table, and address() then
    // answers with an empty string for it.
    for (const auto &[name, extension] : files()) {
        QFile file(folder + QLatin1Char('/') + name + QLatin1Char('.') + extension);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        QImage image;
        if (!image.loadFromData(bytes))
            continue;
        out.insert(name, forScreen(image));
    }
    return out;
}

const QHash<QString, QImage> &Artwork::table()
{
    // A function-local static is built exactly once, whichever thread asks first.
    static const QHash<QString, QImage> images = load(folder());
    return images;
}

QString Artwork::address(const QString &name)
{
    if (!table().contains(name))
        return {};
    return QStringLiteral("image://lvart/art/") + name;
}

// Ribbon --------------------------------------------------------------------------------

QMutex Ribbon::s_mutex;
QCache<int, QImage> Ribbon::s_cache(3);
QString Ribbon::s_path;
int Ribbon::s_renders = 0;

Ribbon *Ribbon::create(QQmlEngine *engine, QJSEngine *)
{
    installImageProviders(engine);
    return new Ribbon(engine);
}

QString Ribbon::art(int hue) const
{
    // Hue 0 needs no rendering. If the artwork is missing, address() returns an empty string, so
    // no hue address is given for it.
    if (hue == 0 || !Artwork::table().contains(QStringLiteral("vorl")))
        return Artwork::address(QStringLiteral("vorl"));
    return QStringLiteral("image://lvart/hue/") + QString::number(hue);
}

QImage Ribbon::image(int hue)
{
    const QImage plain = Artwork::table().value(QStringLiteral("vorl"));
    if (hue == 0)
        return plain;
    // The lock is held through the rendering, so two threads asking for the same new hue render it
    // once, and the second finds it in the cache.
    QMutexLocker lock(&s_mutex);
    // The image is copied out while the lock is held, because a later insert may evict and delete
    // the cached object. The copy shares its pixels.
    if (const QImage *hit = s_cache.object(hue))
        return *hit;
    const QString path = s_path.isEmpty() ? Artwork::folder() + QStringLiteral("/vorl.png") : s_path;
    QImageReader reader(path);
    // Decoded afresh for each hue not in the cache. A failed read returns the plain artwork and
    // caches nothing, so the next request tries again.
    const QImage source = reader.read();
    if (source.isNull())
        return plain;
    ++s_renders;
    QImage out = forScreen(shifted(source, -hue));
    if (out.isNull())
        return plain;
    s_cache.setMaxCost(3);
    // The cache owns the new object. At cost 1 each, a fourth hue pushes out the one unused for
    // longest.
    s_cache.insert(hue, new QImage(out), 1);
    return out;
}

QImage Ribbon::shifted(const QImage &source, double degrees)
{
    // The matrix needs straight colour values, not ones multiplied by alpha, hence this format.
    // The caller's image stays as it was, because scanLine() detaches shared pixels before they
    // are written.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Each row adds up to 1 at any angle, so greys stay grey. At 0 degrees c is 1 and s is 0,
    // which leaves the identity matrix.
    const double m[3][3] = {
        {0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928},
        {0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283},
        {0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072},
    };
    // Products can leave the 0 to 255 range. Pure red turned by 180 degrees gives a red of (0.213
    // - 0.787) * 255, about -146, which becomes 0; green and blue both become 109.
    auto clamp = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const double r = qRed(p), g = qGreen(p), b = qBlue(p);
            line[x] = qRgba(clamp(m[0][0] * r + m[0][1] * g + m[0][2] * b),
                            clamp(m[1][0] * r + m[1][1] * g + m[1][2] * b),
                            clamp(m[2][0] * r + m[2][1] * g + m[2][2] * b), qAlpha(p));
        }
    }
    return image;
}

void Ribbon::setSourcePath(const QString &path)
{
    QMutexLocker lock(&s_mutex);
    s_path = path;
}

int Ribbon::renders()
{
    QMutexLocker lock(&s_mutex);
    return s_renders;
}

QList<int> Ribbon::cachedHues()
{
    QMutexLocker lock(&s_mutex);
    return s_cache.keys();
}

void Ribbon::clearCache()
{
    QMutexLocker lock(&s_mutex);
    s_cache.clear();
}

// Provider ------------------------------------------------------------------------------

QImage ArtProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image;
    // Both prefixes are four characters long, hence mid(4). An unknown name gives a null image,
    // and a hue that is not a number reads as 0, which is the plain artwork.
    if (id.startsWith(QLatin1String("art/")))
        image = Artwork::table().value(id.mid(4));
    else if (id.startsWith(QLatin1String("hue/")))
        image = Ribbon::image(id.mid(4).toInt());
    if (!image.isNull() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        image = image.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

void installImageProviders(QQmlEngine *engine)
{
    if (!engine)
        return;
    // Several singletons call this for the same engine, so each provider is looked up before one
    // is added. The engine owns those it is given.
    if (!engine->imageProvider(QStringLiteral("lvart")))
        engine->addImageProvider(QStringLiteral("lvart"), new ArtProvider);
    if (!engine->imageProvider(QStringLiteral("lvicon")))
        engine->addImageProvider(QStringLiteral("lvicon"), new SymbolProvider);
}
