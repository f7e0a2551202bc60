#pragma once

#include "core/sessionoptions.h"

#include <QObject>
#include <memory>

class HostDelegate;
class QQmlApplicationEngine;
class Session;
class ThemeFeed;

// The application value: one Session for the life of the process, the window "main".
class Lumvark : public QObject
{
    Q_OBJECT

public:
    explicit Lumvark(SessionOptions options, QObject *parent = nullptr);
    ~Lumvark() override;

    Session *session() const { return m_session; }
    // Loads the window and starts the background host; false when QML failed to load.
    bool show();

private:
    void applyLocale();

    Session *m_session = nullptr;
    HostDelegate *m_host = nullptr;
    ThemeFeed *m_theme = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
