#pragma once

#include "core/item.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QVariant>

// What the attachment chip and the preview show of a staged record:
//   Attachments.kindLine(file)        "PNG · 1.5 MB"
//   Attachments.thumbnail(file)       the chip's picture, "" for a text
//   Attachments.records(item)         the records of a preview item's "files"
//   Attachments.entry(file, linkColor)   what the preview shows of one record
class Attachments : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString monospace READ monospace CONSTANT)

public:
    // QML makes it through create(), which also installs the image provider (a default
    // constructor would make Qt 6.4 skip create()).
    explicit Attachments(QQmlEngine *engine) : QObject(nullptr) { Q_UNUSED(engine); }
    static Attachments *create(QQmlEngine *engine, QJSEngine *);

    // "MD", "TXT", "PNG", ...: a text's extension (TXT when it has none or one longer than
    // seven characters), else the type after "image/"; upper-cased.
    static QString kind(const Item &file);
    // "1023 B", "2 KB" (kilobytes rounded up), "1.5 MB".
    static QString sizeText(qint64 bytes);
    Q_INVOKABLE QString kindLine(const QVariant &file) const;
    Q_INVOKABLE QString thumbnail(const QVariant &file) const;
    Q_INVOKABLE QVariantList records(const QVariant &item) const;
    // {"kind": "text" | "image" | "none", "html": rich text of a text, "image": address}:
    // "none" when the data is not Base64. Invalid UTF-8 shows as replacement characters.
    Q_INVOKABLE QVariantMap entry(const QVariant &file, const QColor &linkColor) const;
    QString monospace() const;
};

// Serves "image://lvattach/thumb/<record id>" (at most 88 pixels, cut to a square with
// rounded corners) and "image://lvattach/full/<record id>" (fitted to the requested
// size) from the records the drafts hold, decoded off the GUI thread.
class AttachmentImages : public QQuickImageProvider
{
public:
    AttachmentImages()
        : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
    {
    }
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static QImage thumbnail(const QByteArray &data);
};
