#pragma once

#include "item.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The rules of one attachment record: what a draft may hold and how a file's bytes become
// the six-key record ("id", "name", "type", "size", "chars", "data"). Pure functions, safe to
// call from a worker thread.
namespace attachment {

inline constexpr int maxFiles = 5;
inline constexpr qint64 maxBytes = 6291456;  // per file and for all records together
inline constexpr qint64 maxChars = 72000;    // Unicode scalars of all texts together
inline constexpr qint64 maxNameScalars = 180;
inline constexpr int jpegQuality = 85;

// One record from a file's bytes and name; `existing` are the records already staged,
// earlier ones of the same batch included. Throws Fault("file") when any limit fails.
Item material(const QByteArray &data, const QString &name, const Items &existing, bool images);

// The number of Unicode scalars of strict UTF-8 `data` without U+0000; nullopt when the
// bytes are not such a text (a bad or overlong sequence, a surrogate, a cut-off tail).
std::optional<qint64> textScalars(const QByteArray &data);
qint64 scalars(const QString &text);

// The part of a file name after its last dot, when that dot is neither the first nor the
// last character ("archive.tar.gz" gives "gz", ".bashrc" and "notes" give "").
QString extension(const QString &name);
// The name without its extension and dot; a name without an extension stays whole.
QString withoutExtension(const QString &name);

// The sums over records, read as whole numbers (a missing key counts 0).
qint64 totalBytes(const Items &records);
qint64 totalChars(const Items &records);
// Whether `records` keep every limit a draft's list must keep.
bool withinLimits(const Items &records);

// Standard Base64 with padding and nothing else; nullopt for anything else.
std::optional<QByteArray> strictBase64(const QString &text);

} // namespace attachment
