/*
 * Collects output chunks of any size and parses one line per call of next, with m_start marking
 * how far it has read.
 */
#include "hostlinereader.h"

#include "fault.h"
#include "hostrunner.h"

#include <QJsonDocument>

void HostLineReader::append(const QByteArray &bytes)
{
    m_buffer.remove(0, m_start);
    m_start = 0;
    m_buffer += bytes;
}

std::optional<QJsonObject> HostLineReader::next()
{
    const qsizetype end = m_buffer.indexOf('\n', m_start);
    const qsizetype length = (end < 0 ? m_buffer.size() : end) - m_start;
    if (length > kMaxLine)
        throw Fault(QStringLiteral("host"));
    if (end < 0)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument line = QJsonDocument::fromJson(m_buffer.mid(m_start, length), &error);
    if (error.error != QJsonParseError::NoError)
        throw HostParseError(error);
    if (!line.isObject())
        throw Fault(QStringLiteral("host"));
    // Reached only by a good line: after a throw m_start still points at the bad one, so another
    // call throws again.
    m_start = end + 1;
    return line.object();
}
