#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

// The main window's layout rules: the sidebar's width and visibility (kept in the
// setting "hideRail"), the top bar's padding and the chat screen's breakpoints.
class WindowLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Inputs.
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY railChanged)  // W: the window content, sidebar included
    Q_PROPERTY(double chatWidth READ chatWidth WRITE setChatWidth NOTIFY chatChanged)        // C: the content column on the chat screen
    Q_PROPERTY(bool readerOpen READ readerOpen WRITE setReaderOpen NOTIFY chatChanged)
    Q_PROPERTY(bool zoomed READ zoomed WRITE setZoomed NOTIFY chatChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY railChanged)
    Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY railChanged)
    // Results.
    Q_PROPERTY(double sidebarWidth READ sidebarWidth NOTIFY railChanged)   // 0 while hidden
    Q_PROPERTY(double railWidth READ railWidth NOTIFY railChanged)         // the sidebar's width when shown
    Q_PROPERTY(QColor sidebarColor READ sidebarColor NOTIFY railChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY chatChanged)
    Q_PROPERTY(bool hideComposer READ hideComposer NOTIFY chatChanged)
    Q_PROPERTY(double composerTrailing READ composerTrailing NOTIFY chatChanged)
    Q_PROPERTY(double barLeading READ barLeading NOTIFY railChanged)
    Q_PROPERTY(double barTrailing READ barTrailing CONSTANT)
    Q_PROPERTY(double composerMaxWidth MEMBER composerMaxWidth CONSTANT)
    Q_PROPERTY(double composerSidePadding MEMBER composerSidePadding CONSTANT)
    Q_PROPERTY(double deviceRowHeight MEMBER deviceRowHeight CONSTANT)

public:
    explicit WindowLayout(QObject *parent = nullptr);

    const double composerMaxWidth = 780;
    const double composerSidePadding = 32;
    const double deviceRowHeight = 43;

    static double sidebarWidthFor(double windowWidth);
    static bool wideFor(double chatWidth);
    static bool hideComposerFor(double chatWidth, bool readerOpen, bool zoomed);
    static double composerTrailingFor(double chatWidth, bool readerOpen);
    static double barLeadingFor(bool hidden);
    static QColor sidebarColorFor(bool dark);

    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double w);
    double chatWidth() const { return m_chatWidth; }
    void setChatWidth(double w);
    bool readerOpen() const { return m_readerOpen; }
    void setReaderOpen(bool open);
    bool zoomed() const { return m_zoomed; }
    void setZoomed(bool zoomed);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool hidden() const { return m_hidden; }
    // Also writes the setting, so the next window content starts the same way.
    void setHidden(bool hidden);
    Q_INVOKABLE void toggleSidebar() { setHidden(!m_hidden); }

    double sidebarWidth() const { return m_hidden ? 0 : railWidth(); }
    double railWidth() const { return sidebarWidthFor(m_windowWidth); }
    QColor sidebarColor() const { return sidebarColorFor(m_dark); }
    bool wide() const { return wideFor(m_chatWidth); }
    bool hideComposer() const { return hideComposerFor(m_chatWidth, m_readerOpen, m_zoomed); }
    double composerTrailing() const { return composerTrailingFor(m_chatWidth, m_readerOpen); }
    double barLeading() const { return barLeadingFor(m_hidden); }
    double barTrailing() const { return 26; }

signals:
    // Separate signals: the chat width follows the sidebar, which must not wait on it.
    void railChanged();
    void chatChanged();

private:
    double m_windowWidth = 0;
    double m_chatWidth = 0;
    bool m_readerOpen = false;
    bool m_zoomed = false;
    bool m_dark = true;
    bool m_hidden = false;
};
