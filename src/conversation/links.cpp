#include "links.h"

#include <QDesktopServices>
#include <QRegularExpression>

bool lvBrowserLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty()
        && url.userInfo().isNull();
}

namespace {

// A web address as people write them: with a scheme, or starting with "www.". It ends at
// white space, quotes, angle brackets and the full-width punctuation of Chinese text.
const QRegularExpression &candidates()
{
    static const QRegularExpression re(
        QStringLiteral(R"((?:\b[A-Za-z][A-Za-z0-9+.\-]*://|\bmailto:|\bwww\.)[^\s<>"'`，。、；：！？（）【】《》「」]+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Drops the punctuation that ends a sentence rather than the address, and a closing
// bracket that has no opening one inside the address.
qsizetype trimmedLength(QStringView match)
{
    qsizetype end = match.size();
    while (end > 0) {
        const QChar last = match.at(end - 1);
        if (QStringLiteral(".,;:!?").contains(last)) {
            --end;
            continue;
        }
        if (last == QLatin1Char(')') || last == QLatin1Char(']') || last == QLatin1Char('}')) {
            const QChar open = last == QLatin1Char(')') ? QLatin1Char('(') : last == QLatin1Char(']') ? QLatin1Char('[') : QLatin1Char('{');
            const QStringView head = match.left(end);
            if (head.count(open) < head.count(last)) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

} // namespace

QString linkedText(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype done = 0;
    auto it = candidates().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        const QStringView found = QStringView(text).mid(start, trimmedLength(match.capturedView()));
        QString address = found.toString();
        if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            address.prepend(QStringLiteral("http://"));
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || !lvBrowserLink(url))
            continue;
        out += text.mid(done, start - done).toHtmlEscaped();
        out += QStringLiteral("<a href=\"") + url.toString(QUrl::FullyEncoded).toHtmlEscaped() + QStringLiteral("\">")
            + found.toString().toHtmlEscaped() + QStringLiteral("</a>");
        done = start + found.size();
    }
    out += text.mid(done).toHtmlEscaped();
    return out;
}

bool Links::open(const QString &url) const
{
    const QUrl link(url);
    if (!lvBrowserLink(link))
        return false;
    return QDesktopServices::openUrl(link);
}
