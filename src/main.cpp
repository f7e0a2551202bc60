/*
 * Starts the app in a fixed order: what must precede the application object, then style, font and
 * modules, then the window and the event loop.
 */
#include "app/lumvark.h"
#include "app/startupprobe.h"
#include "conversation/transcriptcoordinator.h"
#include "core/modules.h"
#include "design/accessiblestate.h"
#include "design/typeface.h"

#include <QGuiApplication>
#include <QQuickStyle>

int main(int argc, char *argv[])
{
    TranscriptCoordinator::prepareWebEngine();
    QGuiApplication::setOrganizationName(QStringLiteral("Lumvark"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("lumvark.app"));
    QGuiApplication::setApplicationName(QStringLiteral("Lumvark"));
    QGuiApplication app(argc, argv);
    // Qt Quick Controls fixes its style when QML first imports it, so this must come before any
    // view loads.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Typeface::apply();
    AccessibleState::install();

    lumvark::importModules();
    // The service origin comes from LUMVARK_ORIGIN (a loopback origin), else the built-in one.
    Lumvark lumvark(SessionOptions::fromEnvironment());
    if (!lumvark.show())
        return 1;
    if (qEnvironmentVariableIsSet("LUMVARK_PROBE"))
        lumvark::probeStartup(lumvark.session());
    return app.exec();
}
