// A large answer parsed in pieces gives the document a whole parse gives, or the same
// failure at the same offset; elements repeated from the previous answer are taken from it.
#include "core/documentparser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThreadPool>

namespace {

using Sizes = DocumentParser::Sizes;

// JSON with ' for ", so the cases read as they are sent.
QByteArray q(const char *text) { return QByteArray(text).replace('\'', '"'); }

// Every array splits; each element is a range of its own, or runs of a few share one.
const Sizes single{1, 1};
const Sizes runs{1, 40};

// Compares a parse in pieces with a whole parse of the same bytes.
void compareWithWhole(DocumentParser &parser, const QByteArray &bytes, const char *what = "")
{
    QJsonParseError wholeError{};
    const QJsonDocument whole = QJsonDocument::fromJson(bytes, &wholeError);
    const DocumentParser::Result pieces = parser.parse(bytes);
    const QByteArray context = QByteArray(what) + " " + bytes.left(160);
    QVERIFY2(pieces.error.error == wholeError.error, context);
    QVERIFY2(pieces.error.offset == wholeError.offset, context);
    QVERIFY2(pieces.document == whole, context);
    QVERIFY2(pieces.document.isNull() == whole.isNull(), context);
}

// Random JSON text, with random whitespace and random but valid spellings of characters.
class Writer
{
public:
    explicit Writer(quint32 seed) : m_random(seed) {}

    int below(int n) { return int(m_random.bounded(n)); }

    QByteArray space()
    {
        static const char spaces[] = " \t\n\r";
        QByteArray out;
        for (int n = below(4) == 0 ? below(3) : 0; n > 0; --n)
            out += spaces[below(4)];
        return out;
    }

    QByteArray string()
    {
        static const QStringList pieces{QStringLiteral("a"),  QStringLiteral("\""), QStringLiteral("\\"),
                                        QStringLiteral("\\\""), QStringLiteral("["), QStringLiteral("]"),
                                        QStringLiteral("{"),  QStringLiteral("}"), QStringLiteral(","),
                                        QStringLiteral(":"),  QStringLiteral("/"), QStringLiteral("\n"),
                                        QStringLiteral("\t"), QStringLiteral("é"), QStringLiteral("中文"),
                                        QStringLiteral("🚀"), QStringLiteral("\x01"), QStringLiteral(" ")};
        QString text;
        for (int n = below(8); n > 0; --n)
            text += pieces.at(below(int(pieces.size())));
        QByteArray out = "\"";
        for (const QChar c : std::as_const(text)) {
            const char16_t u = c.unicode();
            if (u == '"' || u == '\\')
                out += '\\' + QByteArray(1, char(u));
            else if (u < 0x20 || below(6) == 0)
                out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
            else if (u == '/' && below(2) == 0)
                out += "\\/";
            else
                out += QString(c).toUtf8();
        }
        return out + '"';
    }

    QByteArray value(int depth)
    {
        switch (below(depth > 3 ? 5 : 7)) {
        case 0:
            return string();
        case 1:
            return QByteArray::number(qint64(m_random.generate64() >> below(64)) * (below(2) ? 1 : -1));
        case 2:
            return QByteArray::number(m_random.generateDouble() * 1e6, 'g', 17);
        case 3:
            return QByteArrayList{"true", "false", "null", "-0", "1e300", "0.5e-3"}.at(below(6));
        case 4:
            return string();
        case 5:
            return array(depth + 1, below(5));
        default:
            return object(depth + 1, below(5));
        }
    }

    QByteArray array(int depth, int size)
    {
        QByteArrayList items;
        for (int i = 0; i < size; ++i)
            items.append(space() + value(depth) + space());
        return '[' + space() + items.join(',') + ']';
    }

    QByteArray object(int depth, int size)
    {
        static const QByteArrayList keys{"\"id\"", "\"t\"", "\"threads\"", "\"a\"", "\"\\u0061\"", "\"中\""};
        QByteArrayList members;
        for (int i = 0; i < size; ++i)
            members.append(space() + keys.at(below(int(keys.size()))) + space() + ':' + space() + value(depth) + space());
        return '{' + space() + members.join(',') + '}';
    }

    // A top-level object with large arrays made of `threads` and `messages`.
    QByteArray document(const QByteArrayList &threads, const QByteArrayList &messages)
    {
        const auto list = [this](const QByteArrayList &items) {
            QByteArrayList spaced;
            for (const QByteArray &item : items)
                spaced.append(space() + item + space());
            return '[' + spaced.join(',') + ']';
        };
        return space() + "{" + space() + "\"s\":" + string() + ",\"threads\"" + space() + ':' + list(threads)
            + ",\"user\":" + object(1, 2) + ",\"messages\":" + list(messages) + space() + "}" + space();
    }

    QByteArrayList elements(int n)
    {
        QByteArrayList out;
        for (int i = 0; i < n; ++i)
            out.append(below(3) ? object(2, 1 + below(4)) : value(2));
        return out;
    }

private:
    QRandomGenerator m_random;
};

} // namespace

class TestDocumentParser : public QObject
{
    Q_OBJECT

private slots:
    void sameAsWholeParse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("split"); // parsed in pieces, not whole
        QTest::newRow("records") << q("{'s':'sp1','threads':[{'id':'c1','n':1},{'id':'c2','n':2}],'messages':[{'q':'hi'}]}") << true;
        QTest::newRow("escaped quotes and backslashes")
            << q("{'threads':[{'t':'a\\'b'},{'t':'c\\\\'},{'t':'\\\\\\''},'\\\\\\\\',{'t':'\\'\\\\\\'\\\\'}]}") << true;
        QTest::newRow("brackets and commas in strings")
            << q("{'threads':['[,]{', '}', 'a,b', {'k,]':'}{'}], 'x':'],['}") << true;
        QTest::newRow("nested arrays") << q("{'threads':[[1,[2,[3,[]]]],[],[[]],[{'a':[{}]}]]}") << true;
        QTest::newRow("empty arrays") << q("{'threads':[],'messages':[ ],'m':[ 1 ]}") << true;
        QTest::newRow("unicode escapes")
            << q("{'threads':['\\u00e9\\ud83d\\ude80',{'\\u0074':1},'\\u4e2d','\\ud800']}") << true;
        QTest::newRow("whitespace everywhere") << QByteArray(" \n{ \"threads\" :\t[ 1 ,\r\n 2 ,\n 3 ] , \"a\" : [ ] }\n ") << true;
        QTest::newRow("numbers") << q("{'threads':[0,-0,1.5,-2e3,1E+2,9223372036854775807,12345678901234567890]}") << true;
        QTest::newRow("number out of range") << q("{'threads':[1,1e400]}") << false;
        QTest::newRow("literals") << q("{'threads':[true,false,null,{'a':null}]}") << true;
        QTest::newRow("repeated keys in an element") << q("{'threads':[{'a':1,'a':2,'b':3,'a':4}]}") << true;
        QTest::newRow("repeated top-level key") << q("{'threads':[1,2],'threads':[3]}") << false;
        QTest::newRow("same key spelled twice") << q("{'threads':[1,2],'thr\\u0065ads':[3]}") << false;
        QTest::newRow("escaped key") << q("{'thr\\u0065ads':[1,2,3]}") << false;
        QTest::newRow("top-level array") << q("[{'a':1},{'a':2}]") << false;
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{\"threads\":[1,2]}") << false;
        QTest::newRow("truncated in a string") << q("{'threads':[{'t':'abc") << false;
        QTest::newRow("truncated in the array") << q("{'threads':[{'t':'abc'},{'t'") << false;
        QTest::newRow("truncated after a comma") << q("{'threads':[1,2,") << false;
        QTest::newRow("truncated after the array") << q("{'threads':[1,2]") << false;
        QTest::newRow("truncated number") << q("{'threads':[1,23") << false;
        QTest::newRow("trailing garbage") << q("{'threads':[1,2]} x") << false;
        QTest::newRow("second object") << q("{'threads':[1]}{'a':1}") << false;
        QTest::newRow("missing element") << q("{'threads':[1,,2]}") << false;
        QTest::newRow("leading comma") << q("{'threads':[,1]}") << false;
        QTest::newRow("trailing comma") << q("{'threads':[1,2,]}") << false;
        QTest::newRow("missing comma") << q("{'threads':[1 2,3]}") << false;
        QTest::newRow("mismatched brackets") << q("{'threads':[1,{'a':2]},3]}") << false;
        QTest::newRow("closed by a brace") << q("{'threads':[1,2}}") << false;
        QTest::newRow("bad element") << q("{'threads':[1,tru,3]}") << false;
        QTest::newRow("bad escape elsewhere") << q("{'threads':[1,2],'x':'\\u12'}") << false;
        QTest::newRow("invalid UTF-8") << QByteArray("{\"threads\":[\"a\",\"\xc3\x28\"]}") << false;
        QTest::newRow("unquoted key") << QByteArray("{threads:[1,2]}") << false;
        QTest::newRow("missing colon") << q("{'threads' [1,2]}") << false;
        QTest::newRow("empty object") << QByteArray("{}") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // Qt fails past 1024 levels; a piece sits a level higher than in the whole answer.
        for (int depth : {1023, 1024, 1025}) {
            const QByteArray inner = QByteArray(depth - 2, '[') + QByteArray(depth - 2, ']');
            QTest::addRow("nested %d deep", depth) << "{\"threads\":[1," + inner + "]}" << false;
        }
        QTest::newRow("nested shallow enough") << "{\"threads\":[1," + QByteArray(990, '[') + QByteArray(990, ']') + "]}" << true;
    }
    void sameAsWholeParse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, split);
        for (const Sizes &sizes : {single, runs}) {
            DocumentParser parser(nullptr, sizes);
            compareWithWhole(parser, bytes);
            QCOMPARE(!parser.lastCounts().whole, split);
            // Again, now with every element known from before.
            compareWithWhole(parser, bytes);
            const DocumentParser::Counts again = parser.lastCounts();
            QCOMPARE(!again.whole, split);
            if (split)
                QCOMPARE(again.parsed, 0);
        }
    }

    // Random documents, then the same cut short, with a byte gone or a stray one put in.
    void randomDocumentsAsWhole()
    {
        int split = 0;
        for (quint32 seed = 1; seed <= 300; ++seed) {
            Writer w(seed);
            const QByteArray bytes = w.document(w.elements(w.below(12)), w.elements(w.below(12)));
            DocumentParser parser(nullptr, seed % 2 ? single : runs);
            compareWithWhole(parser, bytes, "valid");
            if (QTest::currentTestFailed())
                return;
            split += parser.lastCounts().whole ? 0 : 1;
            for (int m = 0; m < 12; ++m) {
                QByteArray broken = bytes;
                const int at = w.below(int(bytes.size()));
                switch (m % 3) {
                case 0: broken.truncate(at); break;
                case 1: broken.remove(at, 1); break;
                default: broken.insert(at, "\"\\[]{},: 0x"[w.below(11)]); break;
                }
                compareWithWhole(parser, broken, "changed");
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // Nearly all valid documents went the split way (the rest had no element to split).
        QVERIFY2(split > 250, qPrintable(QString::number(split)));
    }

    // A poll's answer repeats most of the last one: elements with the same text are taken from
    // it, the others parsed, in whatever order they now come.
    void reusesRepeatedElements()
    {
        Writer w(77);
        QByteArrayList threads = w.elements(60);
        QByteArrayList messages = w.elements(40);
        DocumentParser parser(nullptr, runs);
        compareWithWhole(parser, w.document(threads, messages));
        for (int round = 0; round < 30; ++round) {
            QSet<QByteArray> before(threads.cbegin(), threads.cend());
            before.unite(QSet<QByteArray>(messages.cbegin(), messages.cend()));
            // Some change, some go, some come, some move.
            for (QByteArrayList *list : {&threads, &messages}) {
                for (int n = w.below(4); n > 0 && !list->isEmpty(); --n)
                    (*list)[w.below(int(list->size()))] = w.elements(1).first();
                for (int n = w.below(3); n > 0 && !list->isEmpty(); --n)
                    list->removeAt(w.below(int(list->size())));
                for (int n = w.below(3); n > 0; --n)
                    list->insert(w.below(int(list->size()) + 1), w.elements(1).first());
                if (list->size() > 2)
                    list->move(w.below(int(list->size())), w.below(int(list->size())));
            }
            qsizetype repeated = 0;
            for (const QByteArrayList *list : {&threads, &messages})
                for (const QByteArray &e : *list)
                    repeated += before.contains(e) ? 1 : 0;
            compareWithWhole(parser, w.document(threads, messages));
            const DocumentParser::Counts counts = parser.lastCounts();
            QVERIFY(!counts.whole);
            QCOMPARE(counts.reused, repeated);
            QCOMPARE(counts.parsed + counts.reused, threads.size() + messages.size());
        }
        // A failed parse keeps nothing: the next one parses every element again.
        QVERIFY(parser.parse("{\"threads\":[1,2,").error.error != QJsonParseError::NoError);
        compareWithWhole(parser, w.document(threads, messages));
        QCOMPARE(parser.lastCounts().reused, 0);
        // Nor after forget().
        parser.forget();
        compareWithWhole(parser, w.document(threads, messages));
        QCOMPARE(parser.lastCounts().reused, 0);
    }

    // Pieces go to the helper threads; the calling thread takes them too, so helpers busy
    // with something else never hold a parse up.
    void piecesGoToHelpers()
    {
        Writer w(5);
        const QByteArray bytes = w.document(w.elements(3000), w.elements(3000));
        QThreadPool helpers;
        helpers.setMaxThreadCount(3);
        bool shared = false;
        for (int attempt = 0; attempt < 50 && !shared; ++attempt) {
            DocumentParser parser(&helpers, {1, 2048});
            compareWithWhole(parser, bytes);
            const DocumentParser::Counts counts = parser.lastCounts();
            QVERIFY(counts.pieces > 20);
            QVERIFY(counts.threads >= 1 && counts.threads <= 4);
            shared = counts.threads > 1;
        }
        QVERIFY(shared);
    }
    void busyHelpersHoldNothingUp()
    {
        Writer w(6);
        const QByteArray bytes = w.document(w.elements(2000), w.elements(500));
        QThreadPool helpers;
        helpers.setMaxThreadCount(1);
        QSemaphore started;
        QSemaphore release;
        helpers.start([&] {
            started.release();
            release.acquire();
        });
        started.acquire();
        const auto done = qScopeGuard([&] {
            release.release();
            helpers.waitForDone();
        });
        DocumentParser parser(&helpers, {1, 2048});
        compareWithWhole(parser, bytes);
        QCOMPARE(parser.lastCounts().threads, 1);
    }
};

QTEST_GUILESS_MAIN(TestDocumentParser)
#include "tst_documentparser.moc"
