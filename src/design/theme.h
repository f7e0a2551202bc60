#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

// What the design kit draws with: the accent, the scheme, and whether it may move. The app
// feeds it from the preferences and the desktop; the kit reads nothing else.
//   LumvarkSymbol { color: Theme.accent }     running: Theme.moving
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The preferences' "color" as given; `accent` is the palette colour at it (the first
    // one when out of range).
    Q_PROPERTY(int accentIndex READ accentIndex WRITE setAccentIndex NOTIFY accentChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY accentChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(bool quiet READ quiet WRITE setQuiet NOTIFY movingChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY movingChanged)
    // Looping motion is allowed: neither the desktop nor the preferences ask for stillness.
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)

public:
    // One instance for every engine, so the app and tests feed the one the views read.
    static Theme *create(QQmlEngine *, QJSEngine *);
    static Theme *instance();

    int accentIndex() const { return m_accentIndex; }
    QColor accent() const;
    bool dark() const { return m_dark; }
    bool quiet() const { return m_quiet; }
    bool reducedMotion() const { return m_reducedMotion; }
    bool moving() const { return !m_quiet && !m_reducedMotion; }

    void setAccentIndex(int index);
    void setDark(bool dark);
    void setQuiet(bool quiet);
    void setReducedMotion(bool reduced);

signals:
    void accentChanged();
    void darkChanged();
    void movingChanged();

private:
    Theme() = default;
    int m_accentIndex = 0;
    bool m_dark = true;
    bool m_quiet = false;
    bool m_reducedMotion = false;
};
