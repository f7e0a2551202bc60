#include "documentparser.h"

#include "heap.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Qt's parser fails past 1024 levels of nesting; a piece is parsed one level higher than it
// sits in the whole answer, so near that limit only a whole parse can judge.
constexpr int safeDepth = 1000;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - begin; }
};

// One large array of the top-level object.
struct Split
{
    Span key; // between its quotes
    qsizetype open = 0;  // its '['
    qsizetype close = 0; // its ']'
    QList<Span> elements; // each without the whitespace around it
};

// Reads the top level of an answer just far enough to find its large arrays and their
// elements, honouring strings and escapes. It judges nothing a parse judges: text it does not
// expect ends the scan, and the answer is parsed whole.
class Scanner
{
public:
    Scanner(const QByteArray &bytes, qsizetype splitBytes)
        : m_begin(bytes.constData()), m_end(m_begin + bytes.size()), m_splitBytes(splitBytes)
    {
    }

    // The large arrays of a top-level object, and how many members it has; false when the
    // answer is not read that way.
    bool scan(QList<Split> &splits, int &members)
    {
        const char *p = skipSpace(m_begin);
        if (p == m_end || *p != '{')
            return false;
        ++p;
        members = 0;
        for (;;) {
            p = skipSpace(p);
            if (p == m_end || *p != '"')
                return false;
            const char *keyEnd = stringEnd(p);
            if (!keyEnd)
                return false;
            const Span key{p + 1 - m_begin, keyEnd - m_begin};
            ++members;
            p = skipSpace(keyEnd + 1);
            if (p == m_end || *p != ':')
                return false;
            p = skipSpace(p + 1);
            if (p == m_end)
                return false;
            if (*p == '[' || *p == '{') {
                QList<qsizetype> commas;
                const bool array = *p == '[';
                const char *close = closing(p, array ? &commas : nullptr);
                if (!close)
                    return false;
                // A key spelled with escapes is left to the whole object's parse.
                if (array && close - p >= m_splitBytes
                    && !std::memchr(m_begin + key.begin, '\\', size_t(key.size()))) {
                    Split split{key, p - m_begin, close - m_begin, {}};
                    if (!elements(split, commas))
                        return false;
                    if (!split.elements.isEmpty())
                        splits.append(std::move(split));
                }
                p = close + 1;
            } else if (*p == '"') {
                const char *q = stringEnd(p);
                if (!q)
                    return false;
                p = q + 1;
            } else {
                while (p < m_end && *p != ',' && *p != '}' && !isSpace(*p))
                    ++p;
            }
            p = skipSpace(p);
            if (p == m_end)
                return false;
            if (*p == '}')
                break;
            if (*p != ',')
                return false;
            ++p;
        }
        return m_depth < safeDepth;
    }

private:
    const char *skipSpace(const char *p) const
    {
        while (p < m_end && isSpace(*p))
            ++p;
        return p;
    }

    // `p` at an opening quote: its closing quote, or nullptr.
    const char *stringEnd(const char *p) const
    {
        for (const char *from = p + 1;;) {
            const auto *q = static_cast<const char *>(std::memchr(from, '"', size_t(m_end - from)));
            if (!q)
                return nullptr;
            // Escaped when an odd number of backslashes precede it; the byte before `from` is
            // a quote, so the count stops there.
            const char *b = q;
            while (b > from && b[-1] == '\\')
                --b;
            if ((q - b) % 2 == 0)
                return q;
            from = q + 1;
        }
    }

    // `p` at a member's '[' or '{': the bracket that closes it, or nullptr. `commas` gets the
    // positions of the commas between its own elements.
    const char *closing(const char *p, QList<qsizetype> *commas)
    {
        int level = 0;
        for (; p < m_end; ++p) {
            switch (*p) {
            case '"':
                p = stringEnd(p);
                if (!p)
                    return nullptr;
                break;
            case '[':
            case '{':
                // The top-level object is the first level.
                m_depth = std::max(m_depth, ++level + 1);
                break;
            case ']':
            case '}':
                if (--level == 0)
                    return p;
                break;
            case ',':
                if (level == 1 && commas)
                    commas->append(p - m_begin);
                break;
            default:
                break;
            }
        }
        return nullptr;
    }

    // The elements between the array's commas; false for an empty one between commas.
    bool elements(Split &split, const QList<qsizetype> &commas) const
    {
        split.elements.reserve(commas.size() + 1);
        qsizetype from = split.open + 1;
        for (qsizetype i = 0; i <= commas.size(); ++i) {
            const qsizetype to = i < commas.size() ? commas.at(i) : split.close;
            Span e{from, to};
            while (e.begin < e.end && isSpace(m_begin[e.begin]))
                ++e.begin;
            while (e.end > e.begin && isSpace(m_begin[e.end - 1]))
                --e.end;
            if (e.begin == e.end)
                return commas.isEmpty(); // "[ ]" has no element; "[1,]" has a missing one
            split.elements.append(e);
            from = to + 1;
        }
        return true;
    }

    const char *m_begin;
    const char *m_end;
    qsizetype m_splitBytes;
    int m_depth = 1;
};

} // namespace

// The elements of the last answer parsed in pieces: each element's value, found by two hashes
// of its text under seeds of this process's own. Keeping the text to compare would hold a
// copy of the whole answer between polls; two independent 64-bit hashes and the length make
// a mistaken match too unlikely to matter, and the seeds are unknown to whoever writes it.
struct DocumentParser::Kept
{
    struct Print
    {
        size_t hash = 0;
        size_t check = 0;
        qsizetype size = 0;
        bool operator==(const Print &) const = default;
    };
    struct Entry
    {
        Print print;
        QJsonValue value;
    };

    std::vector<Entry> entries;
    std::vector<qint32> table; // indices into entries, open addressing; -1 empty

    static Print printOf(QByteArrayView text)
    {
        static const std::pair<size_t, size_t> seeds{size_t(QRandomGenerator::system()->generate64()),
                                                     size_t(QRandomGenerator::system()->generate64())};
        return {qHash(text, seeds.first), qHash(text, seeds.second), text.size()};
    }

    void index()
    {
        size_t capacity = 16;
        while (capacity < entries.size() * 2)
            capacity *= 2;
        table.assign(capacity, -1);
        const size_t mask = capacity - 1;
        for (qsizetype i = 0; i < qsizetype(entries.size()); ++i) {
            const Print &print = entries[size_t(i)].print;
            size_t at = print.hash & mask;
            // Repeated texts are indexed once: each repeat would lengthen the same probe run,
            // and many repeats would make the index take quadratic time.
            bool repeated = false;
            while (table[at] >= 0 && !(repeated = entries[size_t(table[at])].print == print))
                at = (at + 1) & mask;
            if (!repeated)
                table[at] = qint32(i);
        }
    }

    // The value parsed from the text with this print, or nullptr.
    const QJsonValue *find(const Print &print) const
    {
        const size_t mask = table.size() - 1;
        for (size_t at = print.hash & mask;; at = (at + 1) & mask) {
            const qint32 i = table[at];
            if (i < 0)
                return nullptr;
            if (entries[size_t(i)].print == print)
                return &entries[size_t(i)].value;
        }
    }
};

namespace {

// A record without the room its parse left for more members: the parser grows each object's
// list of members as it reads them, up to twice what it needs, and a busy space keeps
// hundreds of thousands of records. A copy made while the parsed one is still held gets
// exactly its size (its text is shared, not copied); the parsed one goes with the piece.
QJsonValue tight(const QJsonValue &value)
{
    if (!value.isObject())
        return value;
    QJsonObject copy = value.toObject();
    copy.begin(); // detaches: the copy is made here
    return copy;
}

// The elements of one answer's large arrays, parsed by whichever threads take its ranges.
// Shared with the helpers, so one that starts after the work is done touches nothing gone.
struct Pieces
{
    struct Range
    {
        qsizetype split;
        qsizetype first;
        qsizetype last; // past the end
    };

    QByteArray bytes;
    std::shared_ptr<const DocumentParser::Kept> kept;
    QList<Split> splits;
    std::vector<Range> ranges;
    std::vector<std::vector<QJsonValue>> values; // per split, per element
    std::vector<std::vector<DocumentParser::Kept::Print>> prints;

    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    std::atomic<bool> failed{false};
    std::atomic<qsizetype> parsed{0};
    std::atomic<qsizetype> reused{0};
    std::atomic<int> threads{0};
    QSemaphore finished;

    void plan(qsizetype rangeBytes)
    {
        values.resize(size_t(splits.size()));
        prints.resize(size_t(splits.size()));
        for (qsizetype s = 0; s < splits.size(); ++s) {
            const QList<Span> &elements = splits.at(s).elements;
            values[size_t(s)].resize(size_t(elements.size()));
            prints[size_t(s)].resize(size_t(elements.size()));
            qsizetype first = 0;
            qsizetype bytesIn = 0;
            for (qsizetype i = 0; i < elements.size(); ++i) {
                bytesIn += elements.at(i).size();
                if (bytesIn >= rangeBytes || i + 1 == elements.size()) {
                    ranges.push_back({s, first, i + 1});
                    first = i + 1;
                    bytesIn = 0;
                }
            }
        }
    }

    // Takes ranges until none is left.
    void work()
    {
        bool counted = false;
        for (;;) {
            const qsizetype i = next.fetch_add(1);
            if (i >= qsizetype(ranges.size()))
                return;
            if (!std::exchange(counted, true))
                ++threads;
            if (!failed.load(std::memory_order_relaxed) && !run(ranges[size_t(i)]))
                failed = true;
            if (done.fetch_add(1) + 1 == qsizetype(ranges.size()))
                finished.release();
        }
    }

    void wait() { finished.acquire(); }

private:
    // Each element of the range taken from the previous answer when its text is there, the
    // others parsed in runs of neighbours: a run's text, commas and all, in brackets.
    bool run(const Range &range)
    {
        const QList<Span> &elements = splits.at(range.split).elements;
        std::vector<QJsonValue> &out = values[size_t(range.split)];
        std::vector<DocumentParser::Kept::Print> &printOut = prints[size_t(range.split)];
        qsizetype runFrom = -1;
        qsizetype taken = 0;
        const auto parseRun = [&](qsizetype to) {
            if (runFrom < 0)
                return true;
            const qsizetype begin = elements.at(runFrom).begin;
            const qsizetype end = elements.at(to - 1).end;
            QByteArray text;
            text.reserve(end - begin + 2);
            text.append('[').append(bytes.constData() + begin, end - begin).append(']');
            QJsonParseError error{};
            const QJsonArray array = QJsonDocument::fromJson(text, &error).array();
            // A comma inside an element the scan missed, or an empty element, shows here too.
            if (error.error != QJsonParseError::NoError || array.size() != to - runFrom)
                return false;
            for (qsizetype k = 0; k < array.size(); ++k)
                out[size_t(runFrom + k)] = tight(array.at(k));
            parsed += to - runFrom;
            runFrom = -1;
            return true;
        };
        for (qsizetype i = range.first; i < range.last; ++i) {
            const Span e = elements.at(i);
            printOut[size_t(i)] = DocumentParser::Kept::printOf(QByteArrayView(bytes.constData() + e.begin, e.size()));
            const QJsonValue *before = kept ? kept->find(printOut[size_t(i)]) : nullptr;
            if (!before) {
                if (runFrom < 0)
                    runFrom = i;
                continue;
            }
            if (!parseRun(i))
                return false;
            out[size_t(i)] = *before;
            ++taken;
        }
        reused += taken;
        return parseRun(range.last);
    }
};

// The answer with the insides of the split arrays left out: "[]" in their place.
QByteArray skeleton(const QByteArray &bytes, const QList<Split> &splits)
{
    qsizetype cut = 0;
    for (const Split &s : splits)
        cut += s.close - s.open - 1;
    QByteArray out;
    out.reserve(bytes.size() - cut);
    qsizetype from = 0;
    for (const Split &s : splits) {
        out.append(bytes.constData() + from, s.open + 1 - from);
        from = s.close;
    }
    out.append(bytes.constData() + from, bytes.size() - from);
    return out;
}

} // namespace

DocumentParser::DocumentParser(QThreadPool *helpers) : DocumentParser(helpers, Sizes()) {}

DocumentParser::DocumentParser(QThreadPool *helpers, Sizes sizes)
    : m_helpers(helpers ? helpers : heap::parseThreads()), m_sizes(sizes)
{
}

DocumentParser::~DocumentParser() = default;

void DocumentParser::forget()
{
    std::shared_ptr<const Kept> dropped;
    QMutexLocker lock(&m_mutex);
    dropped = std::exchange(m_kept, nullptr);
}

DocumentParser::Counts DocumentParser::lastCounts() const
{
    QMutexLocker lock(&m_mutex);
    return m_counts;
}

DocumentParser::Result DocumentParser::parse(const QByteArray &bytes)
{
    std::shared_ptr<const Kept> before;
    {
        QMutexLocker lock(&m_mutex);
        before = m_kept;
    }
    Result out;
    Counts counts;
    std::shared_ptr<const Kept> next = inPieces(bytes, std::move(before), out, counts);
    if (!next) {
        out = {};
        out.document = QJsonDocument::fromJson(bytes, &out.error);
        counts = {};
        counts.whole = true;
    }
    // The records kept before go after the lock.
    std::shared_ptr<const Kept> dropped;
    QMutexLocker lock(&m_mutex);
    dropped = std::exchange(m_kept, std::move(next));
    m_counts = counts;
    return out;
}

std::shared_ptr<const DocumentParser::Kept> DocumentParser::inPieces(const QByteArray &bytes,
                                                                    std::shared_ptr<const Kept> before, Result &out,
                                                                    Counts &counts) const
{
    auto pieces = std::make_shared<Pieces>();
    int members = 0;
    if (!Scanner(bytes, m_sizes.split).scan(pieces->splits, members) || pieces->splits.isEmpty())
        return nullptr;
    pieces->bytes = bytes;
    pieces->kept = std::move(before);
    pieces->plan(m_sizes.range);
    const qsizetype helpers = std::min<qsizetype>(m_helpers->maxThreadCount(), qsizetype(pieces->ranges.size()) - 1);
    for (qsizetype h = 0; h < helpers; ++h)
        m_helpers->start([pieces] { pieces->work(); });
    // The rest of the answer meanwhile, here.
    out.document = QJsonDocument::fromJson(skeleton(bytes, pieces->splits), &out.error);
    if (out.error.error != QJsonParseError::NoError)
        pieces->failed = true;
    pieces->work();
    pieces->wait();
    if (pieces->failed)
        return nullptr;
    QJsonObject top = out.document.object();
    // Qt keeps the last of repeated keys: with any repeated, the whole parse decides.
    if (!out.document.isObject() || top.size() != members)
        return nullptr;
    QStringList keys;
    for (const Split &s : std::as_const(pieces->splits)) {
        keys.append(QString::fromUtf8(bytes.constData() + s.key.begin, s.key.size()));
        const QJsonValue hole = top.value(keys.last());
        if (!hole.isArray() || !hole.toArray().isEmpty())
            return nullptr;
    }

    auto next = std::make_shared<Kept>();
    qsizetype total = 0;
    for (const Split &s : std::as_const(pieces->splits))
        total += s.elements.size();
    next->entries.reserve(size_t(total));
    for (qsizetype s = 0; s < pieces->splits.size(); ++s) {
        const QList<Span> &elements = pieces->splits.at(s).elements;
        QJsonArray array;
        for (qsizetype i = 0; i < elements.size(); ++i) {
            const QJsonValue &value = pieces->values[size_t(s)][size_t(i)];
            array.append(value);
            next->entries.push_back({pieces->prints[size_t(s)][size_t(i)], value});
        }
        top.insert(keys.at(s), array);
    }
    next->index();
    out.document = QJsonDocument(top);
    counts.parsed = pieces->parsed;
    counts.reused = pieces->reused;
    counts.pieces = qsizetype(pieces->ranges.size());
    counts.threads = pieces->threads;
    return next;
}
