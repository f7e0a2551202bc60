/*
 * Exercises the path a chosen file takes into a chat draft: URLs go to the draft's stage call,
 * which reads and checks the files, turns each into a record and publishes the records together or
 * not at all. Many cases are rows of one table that put real files in a temporary folder and
 * compare the draft before and after. Smaller tests call the parts directly, such as record
 * making, strict UTF-8, name splitting and bounded reading. Others change, send or delete the
 * draft during a staging, so they need the task to be still in flight when the call returns.
 */
#include "core/attachment.h"
#include "core/chatdraft.h"
#include "core/safeimage.h"
#include "core/stagedfiles.h"
#include "core/stager.h"
#include "filebytes.h"
#include "taskwait.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <system_error>

#include <sys/stat.h>
#include <sys/types.h>

using namespace filebytes;

namespace {

// Markers in the contents column for paths that are no regular file.
const QByteArray folderMark = "<folder>";
// Opening a fifo for reading blocks while it has no writer, so a reader that opens first and
// checks later would hang on this one.
const QByteArray fifoMark = "<fifo>";
const QByteArray missingMark = "<missing>";
const QByteArray webMark = "<web>";

// The length includes the suffix, which must not be longer than the total: 180 with .txt gives 176
// letters and four more characters. Suffixes are ASCII, so string length and scalars agree.
QString nameOf(qsizetype scalars, const QString &suffix)
{
    return QString(scalars - suffix.size(), QLatin1Char('n')) + suffix;
}

QByteArray repeated(const char *utf8, qsizetype times)
{
    return QByteArray(utf8).repeated(times);
}

// A record as staging makes it, for drafts that already hold some.
Item textRecord(int n)
{
    // n makes names and contents differ, so that tests can tell the records apart, as by e2.txt.
    return attachment::material(QByteArray("earlier ") + QByteArray::number(n), QStringLiteral("e%1.txt").arg(n),
                                {}, false);
}

QList<QJsonObject> fieldsOf(const Items &items)
{
    QList<QJsonObject> out;
    for (const Item &item : items)
        out.append(item.fields());
    return out;
}

QString errorOf(const std::exception_ptr &error)
{
    // No error gives an empty string, which is what the table's error column holds for rows that
    // must succeed.
    if (!error)
        return {};
    try {
        // The type can only be found by throwing again. A system error becomes one fixed word,
        // since its text varies by platform; the rest goes to errorName, with results such as
        // fault:file and cancelled.
        std::rethrow_exception(error);
    } catch (const std::system_error &) {
        return QStringLiteral("platform");
    } catch (...) {
        return errorName(error);
    }
}

// Half of the bytes keep the file's header, so the format is still recognised while the picture
// data ends early.
QByteArray jpegCut() { const QByteArray j = image("jpeg", 200, 160); return j.left(j.size() / 2); }
QByteArray bmpCut() { const QByteArray b = image("bmp", 200, 160); return b.left(b.size() / 2); }

} // namespace

class TestStaging : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    int serial = 0;

    // Writes each file into a fresh folder and returns its URL.
    QList<QUrl> place(const QStringList &names, const QList<QByteArray> &contents)
    {
        // A new number for each call keeps files of the same name from different calls or rows
        // apart.
        const QString folder = dir.filePath(QString::number(++serial));
        QDir().mkpath(folder);
        QList<QUrl> urls;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString path = folder + QLatin1Char('/') + names[i];
            const QByteArray &content = contents[i];
            if (content == webMark) {
                urls.append(QUrl(QStringLiteral("https://example.invalid/") + names[i]));
                continue;
            }
            if (content == folderMark) {
                QDir().mkpath(path);
            } else if (content == fifoMark) {
                ::mkfifo(QFile::encodeName(path).constData(), 0600);
            } else if (content != missingMark) {
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
                    qWarning("cannot write %s", qPrintable(path));
            }
            // Missing files get a URL too, although nothing was created at the path.
            urls.append(QUrl::fromLocalFile(path));
        }
        return urls;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void stage_data()
    {
        // existing is the number of records already in the draft, images whether pictures are
        // allowed. An empty error means success; stored then holds two entries per new file, and
        // is empty for a refusal.
        QTest::addColumn<int>("existing");
        QTest::addColumn<bool>("images");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("contents");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("stored"); // name and type of each new record
        using B = QList<QByteArray>;
        using S = QStringList;
        const QByteArray text = "# Notes\n中文 and emoji 🙂\n";
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>\n";

        QTest::newRow("a text") << 0 << false << S{"README.md"} << B{text} << "" << S{"README.md", "text/plain"};
        // 3 + 3 is over the limit of five. The files do not exist, so a read before the count
        // check would end in platform instead of fault:file.
        QTest::newRow("count checked before any read") << 3 << true << S{"a", "b", "c"}
                                                        << B{missingMark, missingMark, missingMark} << "fault:file" << S{};
        QTest::newRow("fills up to five") << 3 << false << S{"a.txt", "b.txt"} << B{text, text} << ""
                                          << S{"a.txt", "text/plain", "b.txt", "text/plain"};
        QTest::newRow("folder third of four") << 0 << false << S{"a.txt", "b.txt", "folder", "d.txt"}
                                              << B{text, text, folderMark, text} << "fault:file" << S{};
        // 6291456 bytes are 6 x 1024 x 1024, and a file of exactly that size still passes.
        QTest::newRow("png at the byte limit") << 0 << true << S{"big.png"} << B{pngOfLength(6291456)} << ""
                                               << S{"big.png", "image/png"};
        QTest::newRow("png one byte over") << 0 << true << S{"big.png"} << B{pngOfLength(6291457)} << "fault:file" << S{};
        // Each file is well under the limit on its own, but 2 x 3145729 = 6291458 bytes, two over
        // the total.
        QTest::newRow("two images over the total") << 0 << true << S{"a.png", "b.png"}
                                                   << B{pngOfLength(3145729), pngOfLength(3145729)} << "fault:file" << S{};
        // 36000 + 36000 scalars are exactly the limit, though the bytes are 36000 + 108000 =
        // 144000.
        QTest::newRow("texts at 72,000 scalars") << 0 << false << S{"a.txt", "b.txt"}
                                                 << B{repeated("a", 36000), repeated("中", 36000)} << ""
                                                 << S{"a.txt", "text/plain", "b.txt", "text/plain"};
        QTest::newRow("texts one scalar over") << 0 << false << S{"a.txt", "b.txt"}
                                               << B{repeated("a", 36000), repeated("🙂", 36001)} << "fault:file" << S{};
        // 2000000 x 3 bytes = 6000000, under the byte limit of 6291456, so it is the limit on
        // scalars that refuses the file.
        QTest::newRow("two million three-byte characters") << 0 << true << S{"wide.txt"}
                                                           << B{repeated("中", 2000000)} << "fault:file" << S{};
        QTest::newRow("name of 180 scalars") << 0 << false << S{nameOf(180, ".txt")} << B{text} << ""
                                             << S{nameOf(180, ".txt"), "text/plain"};
        QTest::newRow("name of 181 scalars") << 0 << false << S{nameOf(181, ".txt")} << B{text} << "fault:file" << S{};
        // The name is short enough as given, but the conversion appends .jpg: 178 + 4 = 182, over
        // 180.
        QTest::newRow("bmp named 178 scalars without extension")
            << 0 << true << S{nameOf(178, "")} << B{image("bmp")} << "fault:file" << S{};
        // The explicit length is needed because the constructor would otherwise stop at the zero
        // byte. Allowing images changes nothing: the bytes are neither text nor a picture.
        QTest::newRow("zero byte, images off") << 0 << false << S{"z.txt"} << B{QByteArray("ab\0cd", 5)} << "fault:file" << S{};
        QTest::newRow("zero byte, images on") << 0 << true << S{"z.txt"} << B{QByteArray("ab\0cd", 5)} << "fault:file" << S{};
        QTest::newRow("svg is text, images off") << 0 << false << S{"logo.svg"} << B{svg} << "" << S{"logo.svg", "text/plain"};
        QTest::newRow("svg is text, images on") << 0 << true << S{"logo.svg"} << B{svg} << "" << S{"logo.svg", "text/plain"};
        // GIF, BMP and TIFF pictures are re-encoded as JPEG, and the last extension is replaced to
        // match.
        QTest::newRow("gif becomes jpeg") << 0 << true << S{"picture.gif"} << B{image("gif")} << ""
                                          << S{"picture.jpg", "image/jpeg"};
        QTest::newRow("only the last extension goes") << 0 << true << S{"archive.tar.gz"} << B{image("gif")} << ""
                                                      << S{"archive.tar.jpg", "image/jpeg"};
        QTest::newRow("bmp becomes jpeg") << 0 << true << S{"scan.bmp"} << B{image("bmp")} << ""
                                          << S{"scan.jpg", "image/jpeg"};
        QTest::newRow("tiff becomes jpeg") << 0 << true << S{"scan.tiff"} << B{image("tiff")} << ""
                                           << S{"scan.jpg", "image/jpeg"};
        QTest::newRow("no extension gets one") << 0 << true << S{"scan"} << B{image("bmp")} << ""
                                               << S{"scan.jpg", "image/jpeg"};
        // Photo.jpg, with the capital P, gets the extension of its real format; photo.jpg below
        // keeps its name, although its type is still taken from the contents.
        QTest::newRow("png named Photo.jpg") << 0 << true << S{"Photo.jpg"} << B{image("png")} << ""
                                             << S{"Photo.png", "image/png"};
        QTest::newRow("webp named Photo.jpg") << 0 << true << S{"Photo.jpg"} << B{image("webp")} << ""
                                              << S{"Photo.webp", "image/webp"};
        QTest::newRow("jpeg named Photo.jpg") << 0 << true << S{"Photo.jpg"} << B{image("jpeg")} << ""
                                              << S{"Photo.jpg", "image/jpeg"};
        QTest::newRow("png named photo.jpg keeps it") << 0 << true << S{"photo.jpg"} << B{image("png")} << ""
                                                      << S{"photo.jpg", "image/png"};
        QTest::newRow("image while images are off") << 0 << false << S{"a.png"} << B{image("png")} << "fault:file" << S{};
        QTest::newRow("empty file") << 0 << true << S{"empty.txt"} << B{QByteArray()} << "fault:file" << S{};
        QTest::newRow("not a file URL") << 0 << false << S{"a.txt"} << B{webMark} << "fault:file" << S{};
        // One file passes the count check, so here the read itself fails and a system error
        // reaches the caller instead of a Fault.
        QTest::newRow("missing file: the platform's error") << 0 << false << S{"gone.txt"} << B{missingMark}
                                                            << "platform" << S{};
        // Inputs Qt's reader would take although they must be refused.
        QTest::newRow("fifo") << 0 << true << S{"pipe"} << B{fifoMark} << "fault:file" << S{};
        QTest::newRow("jpeg cut in half") << 0 << true << S{"cut.jpg"} << B{jpegCut()} << "fault:file" << S{};
        QTest::newRow("bmp cut in half") << 0 << true << S{"cut.bmp"} << B{bmpCut()} << "fault:file" << S{};
        // 400 million pixels, or 1.6 GB at four bytes each, so the size has to be judged before
        // the picture is decoded.
        QTest::newRow("20000 x 20000 png") << 0 << true << S{"huge.png"} << B{pngClaiming(20000, 20000)} << "fault:file" << S{};
        // Gzip data is not valid UTF-8, and it must not be unpacked and drawn as a picture either.
        QTest::newRow("svgz") << 0 << true << S{"logo.svgz"} << B{gzip(svg)} << "fault:file" << S{};
    }

    void stage()
    {
        QFETCH(int, existing);
        QFETCH(bool, images);
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        QFETCH(QString, error);
        QFETCH(QStringList, stored);

        ChatDraft draft;
        Items before;
        for (int i = 0; i < existing; ++i)
            before.append(textRecord(i));
        draft.setFiles(before);
        draft.setRequestID(QStringLiteral("REQ-1"));
        QSignalSpy files(&draft, &ChatDraft::filesChanged);

        const auto out = waitDone(draft.stage(place(names, contents), images));
        QVERIFY(out.done);
        QCOMPARE(errorOf(out.error), error);
        QVERIFY(!draft.staging());
        // All or nothing: a refusal leaves the files, their order and the request ID as they were
        // and sends no signal.
        if (!error.isEmpty()) {
            QCOMPARE(files.count(), 0);
            QCOMPARE(fieldsOf(draft.files()), fieldsOf(before));
            QCOMPARE(draft.requestID(), QStringLiteral("REQ-1"));
            return;
        }
        QCOMPARE(files.count(), 1); // published once
        // New files clear the request ID, whereas the refusal above keeps it.
        QCOMPARE(draft.requestID(), QString());
        QCOMPARE(draft.files().size(), existing + names.size());
        QCOMPARE(fieldsOf(draft.files().mid(0, existing)), fieldsOf(before));
        for (qsizetype i = 0; i < names.size(); ++i) {
            const Item record = draft.files().at(existing + i);
            // stored is flat: file i has its name at 2 * i and its type at 2 * i + 1.
            QCOMPARE(record[QStringLiteral("name")], stored.at(2 * i));
            QCOMPARE(record[QStringLiteral("type")], stored.at(2 * i + 1));
            const auto data = attachment::strictBase64(record[QStringLiteral("data")]);
            QVERIFY(data.has_value());
            QCOMPARE(record.num(QStringLiteral("size")), qint64(data->size()));
            // FF D8 FF opens a JPEG file. A record of type image/jpeg whose input began otherwise
            // was therefore converted, and only then may its bytes differ from the file's.
            const bool reencoded = stored.at(2 * i + 1) == QLatin1String("image/jpeg")
                && !contents.at(i).startsWith("\xFF\xD8\xFF");
            if (!reencoded)
                QCOMPARE(*data, contents.at(i)); // kept byte for byte
            else
                QVERIFY(!safeimage::decode(*data).isNull()); // a re-encoded, readable JPEG
        }
    }

    void recordHasExactlySixKeys()
    {
        // Eight scalars in 12 bytes: é takes two bytes, the emoji four and the other six
        // characters one each.
        const QByteArray text = "héllo 🙂\n";
        const Item record = ChatDraft::material(text, QStringLiteral("hi.txt"), {}, false);
        QStringList keys = record.fields().keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"chars", "data", "id", "name", "size", "type"}));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(record.id()).hasMatch());
        QCOMPARE(record.num(QStringLiteral("chars")), 8);
        QCOMPARE(record.num(QStringLiteral("size")), qint64(text.size()));
        QCOMPARE(record[QStringLiteral("data")], QString::fromLatin1(text.toBase64()));
        QVERIFY(record.fields().value(QStringLiteral("size")).isDouble());
        const Item image = ChatDraft::material(filebytes::image("gif"), QStringLiteral("a.gif"), {}, true);
        // A picture counts as zero text scalars.
        QCOMPARE(image.num(QStringLiteral("chars")), 0);
        QVERIFY(image.id() != record.id());
    }

    // JPEG keeps no transparency: a transparent picture is re-encoded over white, not black.
    void transparencyBecomesWhite()
    {
        QImage clear(40, 30, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        // TIFF is used because it gets converted; a PNG would be stored byte for byte,
        // transparency and all.
        const Item record = ChatDraft::material(encoded(clear, "tiff"), QStringLiteral("clear.tiff"), {}, true);
        QCOMPARE(record[QStringLiteral("name")], QStringLiteral("clear.jpg"));
        const QImage back = safeimage::decode(*attachment::strictBase64(record[QStringLiteral("data")]));
        // Lossy coding may shift white slightly, so the middle pixel needs only to be nearly
        // white.
        QVERIFY2(back.pixelColor(20, 15).lightness() > 245, qPrintable(back.pixelColor(20, 15).name()));
    }

    // Names count Unicode scalars, not UTF-16 units or bytes.
    void nameLimitCountsScalars_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("images");
        QTest::addColumn<bool>("ok");
        const QString emoji = QStringLiteral("🙂");
        // 180 emoji are 360 UTF-16 units and 720 bytes, so only a count of scalars accepts this
        // row.
        QTest::newRow("180 emoji") << emoji.repeated(180) << false << true;
        QTest::newRow("181 emoji") << emoji.repeated(181) << false << false;
        // 176 + 4 = 180 before and after, as .jpg is as long as .gif. The next name has no
        // extension to replace, so it grows from 178 to 182.
        QTest::newRow("gif renamed within 180") << emoji.repeated(176) + QStringLiteral(".gif") << true << true;
        QTest::newRow("gif whose new name is 182") << emoji.repeated(178) << true << false;
    }

    void nameLimitCountsScalars()
    {
        QFETCH(QString, name);
        QFETCH(bool, images);
        QFETCH(bool, ok);
        const QByteArray data = images ? filebytes::image("gif") : QByteArray("text");
        bool accepted = true;
        try {
            ChatDraft::material(data, name, {}, images);
        } catch (const Fault &fault) {
            QCOMPARE(fault.key, QStringLiteral("file"));
            accepted = false;
        }
        QCOMPARE(accepted, ok);
    }

    void materialRefusesASixth()
    {
        Items five;
        for (int i = 0; i < 5; ++i)
            five.append(textRecord(i));
        // The count is also checked when a single record is made, from the list of earlier records
        // passed in.
        QVERIFY_THROWS_EXCEPTION(Fault, ChatDraft::material("x", QStringLiteral("x.txt"), five, false));
    }

    void strictUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("scalars"); // -1: not text
        QTest::newRow("ascii") << QByteArray("abc") << qint64(3);
        QTest::newRow("three-byte") << QByteArray("中文") << qint64(2);
        QTest::newRow("four-byte") << QByteArray("🙂") << qint64(1);
        QTest::newRow("byte order mark counts") << QByteArray("\xEF\xBB\xBFx") << qint64(2);
        QTest::newRow("zero byte") << QByteArray("a\0b", 3) << qint64(-1);
        // C0 AF and the E0 80 AF in the next row both spell the slash, U+002F, in more bytes than
        // it needs, which strict UTF-8 forbids.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << qint64(-1);
        QTest::newRow("overlong three-byte") << QByteArray("\xE0\x80\xAF") << qint64(-1);
        // ED A0 80 would be U+D800, half of a UTF-16 pair and no scalar.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << qint64(-1);
        // F4 90 80 80 would be U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << qint64(-1);
        // E4 B8 starts a three-byte character whose last byte never comes.
        QTest::newRow("cut-off tail") << QByteArray("ok\xE4\xB8") << qint64(-1);
        QTest::newRow("stray continuation") << QByteArray("\x80") << qint64(-1);
        // E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence, and nothing follows.
        QTest::newRow("latin-1") << QByteArray("caf\xE9") << qint64(-1);
    }

    void strictUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, scalars);
        // No value means not text, which the table writes as -1.
        QCOMPARE(attachment::textScalars(bytes).value_or(-1), scalars);
    }

    void nameParts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("stem");
        QTest::newRow("plain") << "picture.gif" << "gif" << "picture";
        QTest::newRow("two dots") << "archive.tar.gz" << "gz" << "archive.tar";
        QTest::newRow("none") << "notes" << "" << "notes";
        // A dot at the very start or end splits nothing off: the extension is empty and the stem
        // is the whole name.
        QTest::newRow("leading dot") << ".bashrc" << "" << ".bashrc";
        QTest::newRow("trailing dot") << "odd." << "" << "odd.";
        QTest::newRow("long") << "data.verylongext" << "verylongext" << "data";
    }

    void nameParts()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, stem);
        QCOMPARE(attachment::extension(name), extension);
        QCOMPARE(attachment::withoutExtension(name), stem);
    }

    void refusedWhileSending()
    {
        ChatDraft draft;
        // A draft that is being sent takes no files, and its request ID has to survive the
        // refusal.
        draft.setSending(true);
        draft.setRequestID(QStringLiteral("REQ"));
        const auto out = waitDone(draft.stage(place({"a.txt"}, {"hi"}), false));
        QCOMPARE(errorOf(out.error), QStringLiteral("fault:file"));
        QVERIFY(draft.files().isEmpty());
        QCOMPARE(draft.requestID(), QStringLiteral("REQ"));
    }

    // The files are read aside: the call returns to the event loop at once, a second
    // staging is refused meanwhile, and the first one still lands whole.
    void secondStagingRefusedWhileOneRuns()
    {
        ChatDraft draft;
        QSignalSpy staging(&draft, &ChatDraft::stagingChanged);
        // Large pictures keep the first staging busy, and its task is held rather than awaited so
        // that the second can be tried beside it.
        auto first = draft.stage(place({"a.png", "b.bmp"}, {image("png", 900, 700), image("bmp", 1600, 1200)}), true);
        QVERIFY(draft.staging());
        QVERIFY(draft.files().isEmpty());
        const auto second = waitDone(draft.stage(place({"c.txt"}, {"c"}), false));
        QCOMPARE(errorOf(second.error), QStringLiteral("fault:file"));
        const auto out = waitDone(std::move(first));
        QCOMPARE(errorOf(out.error), QString());
        QCOMPARE(draft.files().size(), 2);
        QVERIFY(!draft.staging());
        // On and off once for the first staging; the refused call adds no change of its own.
        QCOMPARE(staging.count(), 2);
    }

    // A record removed while a staging runs stays removed; a send that starts meanwhile
    // refuses the late records.
    void changesWhileStaging()
    {
        ChatDraft draft;
        draft.setFiles({textRecord(1), textRecord(2)});
        auto task = draft.stage(place({"a.bmp"}, {image("bmp", 1600, 1200)}), true);
        // Drops e1 while the staging is in flight. The result is e2 plus the new picture, so the
        // records must be added to the list as it is at the end, not to a copy from the start.
        draft.setFiles({draft.files().at(1)});
        const auto out = waitDone(std::move(task));
        QCOMPARE(errorOf(out.error), QString());
        QCOMPARE(draft.files().size(), 2);
        QCOMPARE(draft.files().at(0)[QStringLiteral("name")], QStringLiteral("e2.txt"));

        auto late = draft.stage(place({"b.bmp"}, {image("bmp", 1600, 1200)}), true);
        // Sending was off when the staging began, so the draft has to look again before it
        // publishes.
        draft.setSending(true);
        const auto refused = waitDone(std::move(late));
        QCOMPARE(errorOf(refused.error), QStringLiteral("fault:file"));
        QCOMPARE(draft.files().size(), 2);
    }

    void draftGoneWhileStaging()
    {
        auto *draft = new ChatDraft;
        // The task is held by the test and outlives the draft. It must still finish, with the
        // cancelled error, instead of hanging.
        auto task = draft->stage(place({"a.bmp"}, {image("bmp", 1600, 1200)}), true);
        delete draft;
        const auto out = waitDone(std::move(task));
        QVERIFY(out.done);
        QCOMPARE(errorOf(out.error), QStringLiteral("cancelled"));
    }

    // Each field notifies its own signal, once per change and never for an equal value.
    void fieldsNotify_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QVariant>("value");
        for (const char *name : {"text", "agentID", "modelID", "effort", "ref", "skill", "requestID"})
            QTest::newRow(name) << QByteArray(name) << QVariant(QStringLiteral("v"));
        QTest::newRow("shared") << QByteArray("shared") << QVariant(true);
        QTest::newRow("sending") << QByteArray("sending") << QVariant(true);
        QTest::newRow("files") << QByteArray("files") << QVariant(toVariantList({textRecord(1)}));
    }

    void fieldsNotify()
    {
        QFETCH(QByteArray, field);
        QFETCH(QVariant, value);
        ChatDraft draft;
        const QMetaObject *meta = draft.metaObject();
        // One spy for each property, so a write that also announces some other field is caught.
        // They are held by shared pointer because a QSignalSpy cannot be copied.
        QList<std::pair<QByteArray, std::shared_ptr<QSignalSpy>>> spies;
        // Starting at propertyOffset leaves out what base classes declare, such as objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            QVERIFY2(p.hasNotifySignal(), p.name());
            spies.append({p.name(), std::make_shared<QSignalSpy>(&draft, p.notifySignal())});
        }
        QVERIFY(draft.setProperty(field, value));
        // The second write sets an equal value: it succeeds but must not signal, which keeps the
        // count at 1.
        QVERIFY(draft.setProperty(field, value));
        for (const auto &[name, spy] : spies)
            QCOMPARE(spy->count(), name == field ? 1 : 0);
        if (field == "files")
            QCOMPARE(draft.files().at(0)[QStringLiteral("name")], QStringLiteral("e1.txt"));
    }

    // Views find a record's content by id while some draft holds it.
    void contentFoundById()
    {
        const Item record = textRecord(7);
        auto first = std::make_unique<ChatDraft>();
        ChatDraft second;
        first->setFiles({record});
        second.setFiles({record}); // copied from one draft to another
        QCOMPARE(StagedFiles::find(record.id())[QStringLiteral("name")], QStringLiteral("e7.txt"));
        // The second draft still holds the record, so the lookup must survive the end of the
        // first.
        first.reset();
        QCOMPARE(StagedFiles::find(record.id()).id(), record.id());
        second.setFiles({});
        // With the last holder gone, the lookup gives an empty item.
        QVERIFY(StagedFiles::find(record.id()).isEmpty());
    }

    // A file whose size looked fine but that reads longer (it grew, or its size is not
    // known ahead, as for files under /proc) is refused at the first byte past the limit.
    void fileLongerThanItsSize()
    {
        // The case needs a path that passes for a regular file; otherwise the refusal below would
        // prove nothing about length.
        QVERIFY(QFileInfo(QStringLiteral("/proc/self/maps")).isFile());
        QVERIFY_THROWS_EXCEPTION(Fault, Stager::readFile(QStringLiteral("/proc/self/maps"), 16));
        // With room for 1 << 20 bytes, 1 MiB, the same file is read, so the refusal above came
        // from the limit of 16.
        QVERIFY(!Stager::readFile(QStringLiteral("/proc/self/maps"), 1 << 20).isEmpty());
        // A device is no regular file: refused before it is opened, so it never blocks.
        QVERIFY_THROWS_EXCEPTION(Fault, Stager::readFile(QStringLiteral("/dev/zero"), 16));
    }
};

QTEST_MAIN(TestStaging)
#include "tst_staging.moc"
