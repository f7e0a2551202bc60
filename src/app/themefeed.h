#pragma once

#include "core/controller.h"

class Appearance;

// Feeds the design kit's Theme from the session's preferences (accent, "quiet", the colour
// scheme) and the desktop (its scheme, reduce motion), so the kit never reads the session.
class ThemeFeed : public Controller
{
    Q_OBJECT

public:
    explicit ThemeFeed(Session *session, QObject *parent = nullptr);

private:
    void feed();

    Appearance *m_appearance;
};
