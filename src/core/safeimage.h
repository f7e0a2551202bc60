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

// The image with its orientation applied, scaled down (never up, aspect kept) to fit
// `bound`, whose zero or negative sides bound nothing: (88, 88) for a thumbnail, (w, 0) to
// fit a width, none for the full image. The scaling happens while decoding. Null when the
// data is no complete raster image, has more than maxPixels, or fails to decode.
QImage decode(const QByteArray &data, QSize bound = {});

} // namespace safeimage
