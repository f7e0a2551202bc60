/*
 * Looks for a reduced-motion setting in the desktop's config files once, when the shared instance
 * is first made, and keeps the answer until setReduced() changes it. The GTK 4 file is asked
 * first, then GTK 3, then KDE.
 */
#include "motion.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

Motion::Motion() : m_reduced(readDesktop(configHome())) {}

Motion *Motion::instance()
{
    static Motion *motion = new Motion;
    return motion;
}

Motion *Motion::create(QQmlEngine *, QJSEngine *)
{
    Motion *motion = instance();
    // Without this an engine could take ownership of the instance and delete it while others still
    // use it.
    QJSEngine::setObjectOwnership(motion, QJSEngine::CppOwnership);
    return motion;
}

void Motion::setReduced(bool value)
{
    if (m_reduced == value)
        return;
    m_reduced = value;
    emit reducedChanged();
}

QString Motion::configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

bool Motion::readDesktop(const QString &configHome)
{
    if (configHome.isEmpty())
        return false;
    const QDir dir(configHome);
    for (const char *file : {"gtk-4.0/settings.ini", "gtk-3.0/settings.ini"}) {
        const QString path = dir.filePath(QLatin1String(file));
        if (!QFile::exists(path))
            continue;
        const QSettings ini(path, QSettings::IniFormat);
        const QVariant value = ini.value(QStringLiteral("Settings/gtk-enable-animations"));
        // The first file that has the key decides, even when it allows motion: "true" returns
        // false here and KDE is not asked.
        if (value.isValid()) {
            const QString text = value.toString().trimmed().toLower();
            return text == QLatin1String("false") || text == QLatin1String("0");
        }
    }
    const QString kde = dir.filePath(QStringLiteral("kdeglobals"));
    if (QFile::exists(kde)) {
        const QSettings ini(kde, QSettings::IniFormat);
        bool ok = false;
        const double factor = ini.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
        // A missing key also converts to 0, but with ok false, so only a written 0 counts.
        if (ok && factor == 0)
            return true;
    }
    return false;
}
