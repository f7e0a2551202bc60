#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// Splits what the host prints into lines, each one JSON object. A line may not grow past
// kMaxLine: the host is ours, but a broken one must not fill the app's memory.
class HostLineReader
{
public:
    static constexpr qsizetype kMaxLine = 1024 * 1024; // bytes, without the line feed

    void append(const QByteArray &bytes);

    // The next complete line, or nullopt until one is complete. Throws HostParseError for
    // a line that is not JSON, and Fault("host") for one that is JSON but not an object or
    // that is longer than kMaxLine (as soon as the unfinished line is).
    std::optional<QJsonObject> next();

    // Bytes after the last line feed.
    bool hasPartialLine() const { return m_start < m_buffer.size(); }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0; // where the first unread line begins
};
