/*
 * Derives the main window's measurements from a few inputs set from outside. The static functions
 * hold the rules and the getters apply them to the current inputs, so results are computed on each
 * read and never stored. Each setter ignores an equal value and otherwise emits the signal of the
 * results that depend on it.
 */
#include "windowlayout.h"

#include "core/palette.h"

#include <QSettings>
#include <algorithm>

namespace {
const QString hideRailKey = QStringLiteral("hideRail");
}

WindowLayout::WindowLayout(QObject *parent)
    : QObject(parent), m_hidden(QSettings().value(hideRailKey, false).toBool())
{
}

// Clamps 20.2% of the window to 234–292: a width of 1000 gives 234, 1300 gives 262.6 and 1500
// gives 292.
double WindowLayout::sidebarWidthFor(double windowWidth)
{
    return std::min(std::max(0.202 * windowWidth, 234.0), 292.0);
}

bool WindowLayout::wideFor(double chatWidth) { return chatWidth > 820; }

bool WindowLayout::hideComposerFor(double chatWidth, bool readerOpen, bool zoomed)
{
    return zoomed || (readerOpen && !wideFor(chatWidth));
}

// Nonzero only above 820, where hideComposerFor() lets the composer stay beside an open reader:
// 1000 gives 430, while 820 itself gives 0.
double WindowLayout::composerTrailingFor(double chatWidth, bool readerOpen)
{
    return readerOpen && wideFor(chatWidth) ? 0.43 * chatWidth : 0;
}

double WindowLayout::barLeadingFor(bool hidden) { return hidden ? 91 : 26; }

QColor WindowLayout::sidebarColorFor(bool dark) { return palette::rgb(dark ? 0x141419 : 0xEEEEF3); }

void WindowLayout::setWindowWidth(double w)
{
    if (m_windowWidth == w)
        return;
    m_windowWidth = w;
    emit railChanged();
}

void WindowLayout::setChatWidth(double w)
{
    if (m_chatWidth == w)
        return;
    m_chatWidth = w;
    emit chatChanged();
}

void WindowLayout::setReaderOpen(bool open)
{
    if (m_readerOpen == open)
        return;
    m_readerOpen = open;
    emit chatChanged();
}

void WindowLayout::setZoomed(bool zoomed)
{
    if (m_zoomed == zoomed)
        return;
    m_zoomed = zoomed;
    emit chatChanged();
}

void WindowLayout::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit railChanged();
}

void WindowLayout::setHidden(bool hidden)
{
    // Written before the equality check, so the setting gets this value even if it was changed
    // elsewhere after the constructor read it.
    QSettings().setValue(hideRailKey, hidden);
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    emit railChanged();
}
