#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

// Bytes of real files for attachment tests: images in any format Qt writes, PNGs padded to
// an exact length, headers that claim huge images, gzip streams.
namespace filebytes {

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

inline QByteArray le32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// A colourful picture, so that encoders cannot shrink it to nothing.
inline QImage picture(int w = 48, int h = 32)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0x55, 0xC3, 0xA0));
    p.fillRect(QRect(0, 0, w / 2, h / 2), QColor(0xFF, 0x79, 0x61));
    p.fillRect(QRect(w / 2, h / 2, w - w / 2, h - h / 2), QColor(0x77, 0xAB, 0xFF));
    return image;
}

inline QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.write(image);
    return out;
}

// Qt writes no GIF: a 1 × 1 one by hand.
inline QByteArray gif()
{
    return QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
}

inline QByteArray image(const char *format, int w = 48, int h = 32)
{
    return qstrcmp(format, "gif") == 0 ? gif() : encoded(picture(w, h), format);
}

inline QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body + be32(crc32(body));
}

// A small valid PNG grown to exactly `total` bytes by a private ancillary chunk.
inline QByteArray pngOfLength(qsizetype total)
{
    QByteArray png = image("png");
    const qsizetype pad = total - png.size() - 12;
    if (pad < 0)
        return {};
    png.insert(33, chunk("prVt", QByteArray(pad, 'x')));
    return png;
}

// A PNG whose header claims `w` × `h` pixels, with a token image stream.
inline QByteArray pngClaiming(quint32 w, quint32 h)
{
    QByteArray header = be32(w) + be32(h);
    header += QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header)
        + chunk("IDAT", QByteArray::fromHex("789c636000000002000160")) + chunk("IEND", {});
}

// `data` as a gzip stream (what an .svgz file is).
inline QByteArray gzip(const QByteArray &data)
{
    const QByteArray zlib = qCompress(data, 9).mid(4); // Qt's 4-byte length prefix
    const QByteArray deflate = zlib.mid(2, zlib.size() - 2 - 4);
    return QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + deflate + le32(crc32(data))
        + le32(quint32(data.size()));
}

} // namespace filebytes
