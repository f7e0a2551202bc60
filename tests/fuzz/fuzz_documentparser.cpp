// Answers parsed in pieces against a whole parse of the same bytes: up to three answers
// (separated by a NUL byte) go through one parser in turn, so later ones take elements of
// earlier ones. Any difference in the document, the error or its offset is a finding.
#include "core/documentparser.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QThreadPool helpers;
    // Every array splits, and runs of a few elements share a piece.
    DocumentParser parser(&helpers, {1, 24});
    const QList<QByteArray> answers = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    for (qsizetype i = 0; i < answers.size() && i < 3; ++i) {
        QJsonParseError wholeError{};
        const QJsonDocument whole = QJsonDocument::fromJson(answers[i], &wholeError);
        const DocumentParser::Result pieces = parser.parse(answers[i]);
        if (pieces.error.error != wholeError.error || pieces.error.offset != wholeError.offset || pieces.document != whole
            || pieces.document.isNull() != whole.isNull()) {
            std::fprintf(stderr, "answer %lld: pieces give error %d at %d, whole %d at %d\n", qlonglong(i),
                         int(pieces.error.error), pieces.error.offset, int(wholeError.error), wholeError.offset);
            std::abort();
        }
    }
    return 0;
}
