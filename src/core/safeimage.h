#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Decoding of images that come from outside (files the user picked, staged records). Qt's
// reader is lenient where it must not be: it fills a JPEG or BMP cut short with grey rows
// and reads compressed SVG. Everything here refuses those and any image over a pixel cap
// before it is decoded; Qt's own allocation limit stays in force as well.
namespace safeimage {

inline constexpr qint64 maxPixels = 50'000'000;

// The raster format the reader sees in `data` ("png", "jpeg", "bmp", ...), or "" when
// there is none or it is a vector format (svg, svgz), which is never decoded as an image.
QByteArray format(const QByteArray &data);

// Whether `data` holds the whole image: the end marker or the length its header gives,
// for the formats that say so.
bool complete(const QByteArray &data, const QByteArray &format);

// The image at full size, or scaled so that its longer side is at most `maxSide` pixels
// (0: full size), with its orientation applied. Null when the data is no complete raster
// image, has more than maxPixels, or fails to decode.
QImage decode(const QByteArray &data, int maxSide = 0);

} // namespace safeimage
