#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <memory>

class QThreadPool;

// Parses a large JSON answer into the document QJsonDocument::fromJson gives, in less time:
// the elements of the top-level object's large arrays ("threads", "messages") are parsed in
// pieces on several threads, and an element whose text is one of the previous answer's is
// taken from that answer instead of parsed again. A poll's answer mostly repeats
// the last one, so its unchanged records come shared with the document held, and comparing
// them against it is a pointer test.
//
// Anything else (another shape, a fault anywhere, nesting near Qt's limit) is parsed whole, so
// a malformed answer fails exactly as a whole parse fails. Safe to call from several threads
// at once.
class DocumentParser
{
public:
    struct Result
    {
        QJsonDocument document;
        QJsonParseError error{};
    };

    // How the last parse went, for tests and benchmarks.
    struct Counts
    {
        bool whole = false;     // parsed whole: nothing split, or a fault found
        qsizetype parsed = 0;   // elements parsed anew
        qsizetype reused = 0;   // elements taken from the previous answer
        qsizetype pieces = 0;   // ranges of elements handed to the threads
        int threads = 0;        // threads that took a range, the calling one included
    };

    struct Sizes
    {
        qsizetype split = 16 * 1024; // arrays shorter than this stay in one piece
        qsizetype range = 64 * 1024; // bytes of elements per range handed to a thread
    };

    // `helpers` parse beside the calling thread; the long-lived parse threads unless given.
    explicit DocumentParser(QThreadPool *helpers = nullptr);
    DocumentParser(QThreadPool *helpers, Sizes sizes);
    ~DocumentParser();

    Result parse(const QByteArray &bytes);
    // Drops the previous answer's records (signed out, another account).
    void forget();
    Counts lastCounts() const;

    struct Kept;

private:
    // The document parsed in pieces, and the records to keep from it; nullptr where only a
    // whole parse can say.
    std::shared_ptr<const Kept> inPieces(const QByteArray &bytes, std::shared_ptr<const Kept> before, Result &out,
                                         Counts &counts) const;

    QThreadPool *m_helpers;
    Sizes m_sizes;
    mutable QMutex m_mutex;
    std::shared_ptr<const Kept> m_kept;
    Counts m_counts;
};
