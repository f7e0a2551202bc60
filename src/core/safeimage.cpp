/*
 * Checks and decodes image bytes in steps that go from cheap to costly. decode first names the
 * format from the content, then looks for the format's end marker or declared length, then reads
 * the dimensions, and only after these pass does it let the reader produce pixels. A refusal at
 * any step gives a null image.
 */
#include "safeimage.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace safeimage {

namespace {

// Does no bounds check: the caller makes sure that four bytes exist from `at` on.
quint32 le32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

qint32 les32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<qint32>(data.constData() + at);
}

// The data without the zero bytes some writers pad a file with.
qsizetype trimmedEnd(const QByteArray &data)
{
    qsizetype end = data.size();
    while (end > 0 && data.at(end - 1) == '\0')
        --end;
    return end;
}

// Ignores zero padding: data ending in FF D9 00 00 still ends with the JPEG marker FF D9.
bool endsWith(const QByteArray &data, const char *tail, qsizetype n)
{
    const qsizetype end = trimmedEnd(data);
    return end >= n && std::memcmp(data.constData() + end - n, tail, size_t(n)) == 0;
}

bool bmpComplete(const QByteArray &data)
{
    // File header (14 bytes), then at least the 12-byte core header.
    if (data.size() < 26)
        return false;
    const quint32 declared = le32(data, 2);
    const quint32 pixels = le32(data, 10);
    if (declared > quint64(data.size()) || pixels > quint64(data.size()))
        return false;
    const quint32 header = le32(data, 14);
    if (header < 40 || data.size() < 14 + 40)
        return true; // an old core header: the reader's own checks apply
    const qint64 width = les32(data, 18);
    // A negative height marks rows stored top-down. It is widened before std::abs because the
    // lowest 32-bit value has no positive 32-bit counterpart.
    const qint64 height = std::abs(qint64(les32(data, 22)));
    const int bits = qFromLittleEndian<quint16>(data.constData() + 28);
    const quint32 compression = le32(data, 30);
    // Uncompressed rows (BI_RGB, BI_BITFIELDS): each padded to four bytes.
    if (compression != 0 && compression != 3)
        return true;
    if (width <= 0 || bits <= 0)
        return false;
    // A row of 3 pixels at 24 bits is 72 bits, rounded up to 12 bytes. Two such rows with pixels
    // starting at 54 need 78 bytes.
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    return qint64(pixels) + stride * height <= data.size();
}

} // namespace

QByteArray format(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray name = reader.format().toLower();
    if (name == "svg" || name == "svgz")
        return {};
    return name;
}

bool complete(const QByteArray &data, const QByteArray &format)
{
    if (format == "jpeg" || format == "jpg")
        return endsWith(data, "\xFF\xD9", 2);
    // The last chunk may be followed by other bytes. An index below 8 would lie in the file
    // signature, and -1 means not found.
    if (format == "png")
        return data.lastIndexOf(QByteArrayView("IEND\xAE\x42\x60\x82", 8)) >= 8;
    if (format == "gif")
        return endsWith(data, "\x3B", 1);
    // The RIFF size at offset 4 leaves out the first 8 bytes: a value of 100 needs 108 bytes of
    // data.
    if (format == "webp")
        return data.size() >= 12 && quint64(le32(data, 4)) + 8 <= quint64(data.size());
    if (format == "bmp" || format == "dib")
        return bmpComplete(data);
    return true;
}

QImage decode(const QByteArray &data, QSize bound)
{
    const QByteArray kind = format(data);
    if (kind.isEmpty() || !complete(data, kind))
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind);
    const QSize size = reader.size();
    // The product is taken in 64 bits, as 50000 x 50000 would overflow an int before the
    // comparison.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > maxPixels)
        return {};
    reader.setAutoTransform(true);
    // The bound is for the image as shown, after a quarter turn when its orientation says so.
    QSize shown = size;
    // The bit is set for 270 degrees as well as for 90.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        shown.transpose();
    double scale = 1.0;
    if (bound.width() > 0)
        scale = std::min(scale, double(bound.width()) / shown.width());
    if (bound.height() > 0)
        scale = std::min(scale, double(bound.height()) / shown.height());
    // The scaled size is given in stored orientation, before the turn. A stored 4000 x 3000 image
    // shown as 3000 x 4000 within 88 x 88 has scale 0.022, is read as 88 x 66 and comes out 66 x
    // 88. The minimum of 1 keeps a very thin image from rounding to an empty size.
    if (scale < 1.0)
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    return reader.read();
}

} // namespace safeimage
