/*
 * Prepares message attachments for QML: label texts, image addresses and the content of a viewer.
 * Image addresses carry only the record's id; when QML loads one, AttachmentImages looks the id up
 * in StagedFiles and decodes the data found there. A record must therefore be in StagedFiles by
 * the time its address is loaded.
 */
#include "attachments.h"

#include "links.h"
#include "core/attachment.h"
#include "core/itemlistmodel.h"
#include "core/safeimage.h"
#include "core/stagedfiles.h"

#include <QFontDatabase>
#include <QJSValue>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <charconv>

namespace {

const QString provider = QStringLiteral("lvattach");

// Counts characters as a reader sees them, so a letter with a combining accent is one although it
// takes two UTF-16 units.
qsizetype graphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isImage(const Item &file) { return file[QStringLiteral("type")].startsWith(QLatin1String("image/")); }

} // namespace

Attachments *Attachments::create(QQmlEngine *engine, QJSEngine *)
{
    // The engine takes ownership of the provider, so nothing here deletes it; one that is already
    // registered stays in place.
    if (engine && !engine->imageProvider(provider))
        engine->addImageProvider(provider, new AttachmentImages);
    return new Attachments(engine);
}

QString Attachments::kind(const Item &file)
{
    const QString type = file[QStringLiteral("type")];
    if (type == QLatin1String("text/plain")) {
        const QString ext = attachment::extension(file[QStringLiteral("name")]);
        // The extension md gives MD, while markdown has 8 characters and falls back to TXT.
        return ext.isEmpty() || graphemes(ext) > 7 ? QStringLiteral("TXT") : ext.toUpper();
    }
    // Expects an image type: cutting six characters removes "image/", so image/png becomes PNG.
    return type.mid(6).toUpper();
}

QString Attachments::sizeText(qint64 bytes)
{
    if (bytes <= 1023)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
    // printf's "%.1f" in the C locale, whatever the process locale says.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, double(bytes) / 1048576.0,
                                   std::chars_format::fixed, 1).ptr;
    return QString::fromLatin1(buffer, end - buffer) + QStringLiteral(" MB");
}

QString Attachments::kindLine(const QVariant &file) const
{
    const Item record = ItemListModel::fromVariant(file);
    return kind(record) + QStringLiteral(" · ") + sizeText(record.num(QStringLiteral("size")));
}

QString Attachments::thumbnail(const QVariant &file) const
{
    const Item record = ItemListModel::fromVariant(file);
    if (!isImage(record) || record.id().isEmpty())
        return {};
    return QStringLiteral("image://lvattach/thumb/") + record.id();
}

QVariantList Attachments::records(const QVariant &item) const
{
    if (item.metaType() == QMetaType::fromType<Item>())
        return toVariantList(item.value<Item>().list(QStringLiteral("files")));
    // A JS object from the composer, whose "files" may hold Items as they are.
    const QVariant plain = item.metaType() == QMetaType::fromType<QJSValue>() ? item.value<QJSValue>().toVariant() : item;
    QVariantList out;
    for (const QVariant &file : plain.toMap().value(QStringLiteral("files")).toList()) {
        const Item record = ItemListModel::fromVariant(file);
        // Entries that hold no record are dropped, so the result can be shorter than the input
        // list.
        if (!record.isEmpty())
            out.append(QVariant::fromValue(record));
    }
    return out;
}

QVariantMap Attachments::entry(const QVariant &file, const QColor &linkColor) const
{
    const Item record = ItemListModel::fromVariant(file);
    const auto data = attachment::strictBase64(record[QStringLiteral("data")]);
    // Data that does not decode gives an entry without html or image, so kind has to be looked at
    // first.
    if (!data)
        return {{QStringLiteral("kind"), QStringLiteral("none")}};
    if (record[QStringLiteral("type")] == QLatin1String("text/plain")) {
        // The pre-wrap style keeps the text's line breaks and runs of spaces, which HTML would
        // otherwise collapse.
        const QString html = QStringLiteral("<html><head><style>a { color: ") + linkColor.name()
            + QStringLiteral("; }</style></head><body><div style=\"white-space: pre-wrap\">")
            + linkedText(QString::fromUtf8(*data)) + QStringLiteral("</div></body></html>");
        return {{QStringLiteral("kind"), QStringLiteral("text")}, {QStringLiteral("html"), html}};
    }
    return {{QStringLiteral("kind"), QStringLiteral("image")},
            {QStringLiteral("image"), QStringLiteral("image://lvattach/full/") + record.id()}};
}

QString Attachments::monospace() const
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QImage AttachmentImages::thumbnail(const QByteArray &data)
{
    const QImage image = safeimage::decode(data, QSize(88, 88));
    if (image.isNull())
        return {};
    // Filled into a square and rounded like the chip's frame (radius 6 of 34).
    const int side = std::min(image.width(), image.height());
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const double radius = side * 6.0 / 34.0;
    shape.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(shape);
    // The negative offsets centre the picture and crop its longer side equally: 88 by 60 gives
    // side 60 and x = -14, cutting 14 pixels from the left and the right.
    painter.drawImage(QPoint(-(image.width() - side) / 2, -(image.height() - side) / 2), image);
    return out;
}

QImage AttachmentImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // The id looks like thumb/ or full/ followed by the record's id. Without a slash indexOf()
    // gives -1, and with a leading one 0; the test for slash > 0 turns both away.
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString which = id.left(slash);
    const Item record = StagedFiles::find(id.mid(slash + 1));
    QImage image;
    if (slash > 0 && isImage(record)) {
        if (const auto data = attachment::strictBase64(record[QStringLiteral("data")])) {
            if (which == QLatin1String("thumb"))
                image = thumbnail(*data);
            else if (which == QLatin1String("full"))
                image = safeimage::decode(*data, requestedSize);
        }
    }
    // The caller may pass no size pointer. A lookup or decoding that failed leaves a null image,
    // reported as 0 by 0.
    if (size)
        *size = image.size();
    return image;
}
