/*
 * Copies the session's preferences and the desktop's settings into the shared Theme. Each source's
 * signal reruns feed(), which sets all four values again, and the constructor calls it once so the
 * Theme starts out filled.
 */
#include "themefeed.h"

#include "appearance.h"
#include "core/session.h"
#include "design/motion.h"
#include "design/theme.h"

#include <limits>

ThemeFeed::ThemeFeed(Session *session, QObject *parent)
    : Controller(session, parent), m_appearance(new Appearance(session, this))
{
    follow(&ThemeFeed::feed, {&Session::prefsChanged});
    connect(m_appearance, &Appearance::changed, this, &ThemeFeed::feed);
    connect(Motion::instance(), &Motion::reducedChanged, this, &ThemeFeed::feed);
    feed();
}

void ThemeFeed::feed()
{
    const Session *s = session();
    const Item prefs = s ? s->prefs() : Item();
    Theme *theme = Theme::instance();
    constexpr qint64 low = std::numeric_limits<int>::min();
    constexpr qint64 high = std::numeric_limits<int>::max();
    // Clamped before narrowing: 3000000000 becomes 2147483647, where a bare cast would give
    // -1294967296.
    theme->setAccentIndex(int(qBound(low, prefs.num(QStringLiteral("color")), high)));
    theme->setQuiet(prefs.yes(QStringLiteral("quiet")));
    theme->setReducedMotion(Motion::instance()->reduced());
    theme->setDark(m_appearance->dark());
}
