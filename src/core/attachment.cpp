/*
 * Turns a file's bytes into an attachment record and checks records against the shared limits. The
 * main path is material(): bytes that pass textScalars() are stored as text, and others must
 * decode as an image, which is kept as it is or re-encoded as JPEG. The input is checked before
 * that work and the stored result after it, since both name and bytes may change on the way. No
 * state is kept between calls, so the caller passes in the records already staged.
 */
#include "attachment.h"

#include "fault.h"
#include "safeimage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonObject>
#include <QPainter>
#include <QUuid>
#include <cstring>

namespace attachment {

namespace {

[[noreturn]] void refuse() { throw Fault(QStringLiteral("file")); }

// The size test comes first so that memcmp never reads past short data: the "WEBP" test at offset
// 8 needs at least 12 bytes.
bool startsWith(const QByteArray &data, qsizetype offset, const char *prefix, qsizetype n)
{
    return data.size() >= offset + n && std::memcmp(data.constData() + offset, prefix, size_t(n)) == 0;
}

// A JPEG of `image` at the fixed quality, drawn over white (JPEG keeps no transparency);
// empty when encoding fails.
QByteArray jpeg(const QImage &image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before the writer reads the image, so the drawing is
        // finished by then.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(flat))
        return {};
    return out;
}

} // namespace

// Decodes by hand so that one pass both validates and counts. Empty data is a valid text of 0
// scalars; material() refuses it earlier by its size.
std::optional<qint64> textScalars(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    qint64 count = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == 0)
            return std::nullopt;
        if (c < 0x80) {
            ++i;
            ++count;
            continue;
        }
        int length;
        char32_t value;
        // The smallest value that needs this sequence length. The bytes C0 AF decode to 0x2F,
        // below 0x80, and are refused as overlong; C3 A9 gives 0xE9 and counts as one scalar.
        char32_t least;
        if ((c & 0xE0) == 0xC0) {
            length = 2, value = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, value = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, value = c & 0x07, least = 0x10000;
        } else {
            // A continuation byte without a lead byte, or a lead byte of F8 and above, ends here.
            return std::nullopt;
        }
        // Must precede the loop below, which reads the continuation bytes without checking the end
        // again.
        if (i + length > n)
            return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = p[i + k];
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        i += length;
        ++count;
    }
    return count;
}

// A surrogate pair counts once, and a surrogate without its partner also counts as one, so no text
// is refused here.
qint64 scalars(const QString &text)
{
    qint64 count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString extension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // lastIndexOf() gives -1 when there is no dot, so one comparison covers both that case and a
    // leading dot.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString withoutExtension(const QString &name)
{
    const QString ext = extension(name);
    // A name ending in a dot has no extension by this rule and keeps its dot.
    return ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
}

qint64 totalBytes(const Items &records)
{
    qint64 sum = 0;
    for (const Item &record : records)
        sum += record.num(QStringLiteral("size"));
    return sum;
}

qint64 totalChars(const Items &records)
{
    qint64 sum = 0;
    for (const Item &record : records)
        sum += record.num(QStringLiteral("chars"));
    return sum;
}

bool withinLimits(const Items &records)
{
    // An empty list passes. A record with a missing size counts 0 in the sum but fails the minimum
    // of 1 below.
    if (records.size() > maxFiles || totalBytes(records) > maxBytes || totalChars(records) > maxChars)
        return false;
    for (const Item &record : records)
        if (record.num(QStringLiteral("size")) < 1 || scalars(record[QStringLiteral("name")]) > maxNameScalars)
            return false;
    return true;
}

std::optional<QByteArray> strictBase64(const QString &text)
{
    // The length test demands the padding: "QQ" is refused here, while "QQ==" goes on to the
    // decoder. An empty text passes and gives empty bytes, not nullopt.
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

Item material(const QByteArray &data, const QString &fileName, const Items &existing, bool images)
{
    if (existing.size() >= maxFiles || data.isEmpty() || data.size() > maxBytes
        || scalars(fileName) > maxNameScalars)
        refuse();

    QString name = fileName;
    QString type;
    qint64 chars = 0;
    QByteArray stored;
    // The content decides, not the file name: whatever is valid UTF-8 without a zero byte becomes
    // text, even if it is named like an image.
    if (const auto text = textScalars(data)) {
        chars = *text;
        if (chars + totalChars(existing) > maxChars)
            refuse();
        type = QStringLiteral("text/plain");
        stored = data;
    } else {
        if (!images)
            refuse();
        const bool png = startsWith(data, 0, "\x89PNG\r\n\x1A\n", 8);
        const bool jpg = !png && startsWith(data, 0, "\xFF\xD8\xFF", 3);
        const bool webp = !png && !jpg && startsWith(data, 0, "RIFF", 4) && startsWith(data, 8, "WEBP", 4);
        // A kept image is only checked, which a reduced decode does with less memory and
        // time (a 48-megapixel photo would not fit Qt's allocation limit at full size);
        // another is decoded whole, as it is re-encoded.
        const bool kept = png || jpg || webp;
        const QImage image = safeimage::decode(data, kept ? QSize(2048, 2048) : QSize());
        if (image.isNull())
            refuse();
        if (png) {
            type = QStringLiteral("image/png");
            stored = data;
            // Only this exact name is adapted to the real format. A PNG named "scan.jpg" keeps its
            // name and gets the type image/png.
            if (name == QLatin1String("Photo.jpg"))
                name = QStringLiteral("Photo.png");
        } else if (jpg) {
            type = QStringLiteral("image/jpeg");
            stored = data;
        } else if (webp) {
            type = QStringLiteral("image/webp");
            stored = data;
            if (name == QLatin1String("Photo.jpg"))
                name = QStringLiteral("Photo.webp");
        } else {
            stored = jpeg(image);
            if (stored.isEmpty())
                refuse();
            type = QStringLiteral("image/jpeg");
            // "drawing.bmp" becomes "drawing.jpg" and "notes" becomes "notes.jpg", so a name may
            // grow by four scalars here.
            name = withoutExtension(name) + QStringLiteral(".jpg");
        }
    }
    // The first check saw only the incoming size and name. With 4 MiB staged, a 3 MiB file passes
    // that check but makes 7340032 bytes together, over maxBytes, and is refused here.
    if (scalars(name) > maxNameScalars || stored.size() + totalBytes(existing) > maxBytes)
        refuse();

    QJsonObject record;
    record.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    record.insert(QStringLiteral("name"), name);
    record.insert(QStringLiteral("type"), type);
    // Counts the stored bytes, not their Base64 text, which is about a third longer; the byte
    // limits are sums of this number.
    record.insert(QStringLiteral("size"), qint64(stored.size()));
    record.insert(QStringLiteral("chars"), chars);
    record.insert(QStringLiteral("data"), QString::fromLatin1(stored.toBase64()));
    return Item(record);
}

} // namespace attachment
