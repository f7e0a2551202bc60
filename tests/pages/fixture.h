#pragma once

#include "core/session.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pagesfixture {

inline QJsonObject json(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("fixture JSON: %s", qPrintable(error.errorString()));
    return object;
}

// Puts a document on a session as a refresh would.
inline void load(Session &s, const QJsonObject &doc)
{
    s.setSpace(doc.value("s").toString());
    s.setState(Item(doc));
}

} // namespace pagesfixture
