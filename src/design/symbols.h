#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>

// The one table from the system-symbol names the views use to the SVG files in
// resources/icons/. Views show a symbol with `Icon { name: "chevron.down" }`; add a name
// here (and its file to the Design module) before using it.
class Symbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // QML makes it through create(), which also installs the image providers.
    explicit Symbols(QQmlEngine *engine) : QObject(nullptr) { Q_UNUSED(engine); }
    static Symbols *create(QQmlEngine *engine, QJSEngine *);

    // symbol name -> file name (without ".svg")
    static const QHash<QString, QString> &table();
    static QString folder();
    // The SVG source of a symbol with its strokes at `weight`, or empty when unknown.
    static QByteArray svg(const QString &name, const QString &weight = {});
    // Renders a symbol at `size` device pixels in `color`. White parts of the drawing are
    // cut out, so filled forms keep their inner lines.
    static QImage render(const QString &name, const QColor &color, QSize size, const QString &weight = {});

    // The box the symbol's ink covers in its 24-unit drawing, measured once.
    static QRectF inkBounds(const QString &name);
    // The share of the symbol's size that its ink spans at most.
    static qreal optical(const QString &name);

    Q_INVOKABLE bool has(const QString &name) const { return table().contains(name); }
    // The address for Image.source; weight is "regular", "medium", "semibold" or "bold".
    Q_INVOKABLE QString url(const QString &name, const QColor &color, const QString &weight = {}) const;
};

// Serves "image://lvicon/<name>?color=aarrggbb&weight=semibold".
class SymbolProvider : public QQuickImageProvider
{
public:
    SymbolProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
