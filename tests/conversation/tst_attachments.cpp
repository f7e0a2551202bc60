/*
 * Checks how attachments are labelled, previewed, staged into a draft and served as images, and
 * how links in text are found and opened. Each slot ending in _data fills a table, and Qt Test
 * runs the slot of the same name once per row. Label and preview tests use hand-made records,
 * while the image and staging tests go through a ChatDraft, which holds the files that staging
 * adds and the provider looks up. Staging ends some time after the call returns, so those tests
 * wait with the QTRY macros.
 */
#include "conversation/attachments.h"
#include "conversation/attachmentstaging.h"
#include "conversation/clipboard.h"
#include "conversation/links.h"
#include "core/chatdraft.h"
#include "core/session.h"
#include "taskwait.h"
#include "core/safeimage.h"
#include "filebytes.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImageWriter>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The id comes from the name, so a record called a.png is addressed as ID-a.png. The size is
// simply what the caller states and need not match the data, which lets a test claim 1.5 MB
// without building it.
Item record(const QString &name, const QString &type, qint64 size = 10, const QString &data = QStringLiteral("eA=="))
{
    return Item(QJsonObject{{"id", "ID-" + name}, {"name", name}, {"type", type}, {"size", size}, {"chars", 0}, {"data", data}});
}

// A document that counts what it was asked to load (images, style sheets).
class Watched : public QTextDocument
{
public:
    int loads = 0;
    QVariant loadResource(int type, const QUrl &name) override
    {
        // Counts the request first and then behaves like the base class, so the document under
        // test lays out as usual.
        ++loads;
        return QTextDocument::loadResource(type, name);
    }
};

// Every anchor of rich text as "text -> href".
QStringList anchors(const QString &html)
{
    // Lets Qt parse the html and then reads the character formats, so the tests depend on the
    // resulting links and not on how the tags are written. Links come out in text order, and a
    // repeated link is listed again.
    QTextDocument doc;
    doc.setHtml(html);
    QStringList out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                out << it.fragment().text() + QStringLiteral(" -> ") + it.fragment().charFormat().anchorHref();
    return out;
}

} // namespace

// Stands in for the desktop's browser or mail program. QDesktopServices calls the handler by its
// name as a string, so handle must stay a slot that takes one QUrl.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void handle(const QUrl &url) { opened.append(url); }
};

class TestAttachments : public QObject
{
    Q_OBJECT

private slots:
    // For text the label is the upper-case extension, or TXT if there is none that fits: 7
    // characters pass and 11 do not. For images the type decides and the name is ignored.
    void kind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::newRow("no extension") << "notes" << "text/plain" << "TXT";
        QTest::newRow("extension of 11") << "data.verylongext" << "text/plain" << "TXT";
        QTest::newRow("extension of 7") << "a.1234567" << "text/plain" << "1234567";
        QTest::newRow("markdown") << "README.md" << "text/plain" << "MD";
        QTest::newRow("json") << "config.json" << "text/plain" << "JSON";
        // The dot that starts a hidden file's name does not begin an extension, so the label is
        // not ENV.
        QTest::newRow("leading dot only") << ".env" << "text/plain" << "TXT";
        // The stored bytes are JPEG although the name still says gif, and the label has to follow
        // the bytes.
        QTest::newRow("re-encoded image") << "photo.gif" << "image/jpeg" << "JPEG";
        QTest::newRow("png") << "a.png" << "image/png" << "PNG";
        QTest::newRow("webp") << "Photo.webp" << "image/webp" << "WEBP";
    }

    void kind()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QCOMPARE(Attachments::kind(record(name, type)), kind);
    }

    // The rows sit on both sides of each change of unit. Kilobytes round up to whole numbers,
    // while megabytes show one decimal: 1572864 / 1048576 = 1.5.
    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        // One byte over 1 KB already counts as 2 KB.
        QTest::newRow("1025") << qint64(1025) << "2 KB";
        // 1048575 / 1024 is just under 1024 and rounds up to it. The unit is chosen from the byte
        // count, not from the rounded figure, so this stays in KB.
        QTest::newRow("1048575") << qint64(1048575) << "1024 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1572864") << qint64(1572864) << "1.5 MB";
        QTest::newRow("6291456") << qint64(6291456) << "6.0 MB";
    }

    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(Attachments::sizeText(bytes), text);
    }

    void kindLine()
    {
        Attachments a(nullptr);
        QCOMPARE(a.kindLine(QVariant::fromValue(record("shot.png", "image/png", 1572864))), QStringLiteral("PNG · 1.5 MB"));
        // QML may pass a plain object instead of an Item, and the line must come out the same way
        // from its name, type and size.
        QCOMPARE(a.kindLine(QVariantMap{{"name", "README.md"}, {"type", "text/plain"}, {"size", 1025}}),
                 QStringLiteral("MD · 2 KB"));
    }

    // Only http and https addresses with a host and no user part count as browser links.
    void browserLink_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::newRow("https") << "https://example.com/a?b=1#c" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("capital scheme") << "HTTPS://Example.com/" << true;
        QTest::newRow("mailto") << "mailto:someone@example.com" << false;
        QTest::newRow("user") << "https://user@example.com/" << false;
        // The user name is empty here, but the @ is still in the address. A check for a non-empty
        // name would let this row through.
        QTest::newRow("empty user") << "https://@example.com/" << false;
        QTest::newRow("empty password") << "https://user:@example.com/" << false;
        QTest::newRow("password only") << "https://:secret@example.com/" << false;
        // Three slashes leave the host empty, and path is only a path.
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("ftp") << "ftp://example.com/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "example.com" << false;
    }

    void browserLink()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        QCOMPARE(lvBrowserLink(QUrl(url)), ok);
        // The free function takes a QUrl and the Links method a string; both have to give the same
        // verdict.
        QCOMPARE(Links().browserLink(url), ok);
    }

    void linkedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        // The full stop after y belongs to the sentence and stays outside the link.
        QTest::newRow("http and https, not mailto or a user")
            << "see https://a.example/x and http://b.example/y.\nmail mailto:me@c.example or https://me@d.example/"
            << QStringList{"https://a.example/x -> https://a.example/x", "http://b.example/y -> http://b.example/y"};
        QTest::newRow("www") << "at www.example.com today"
                             << QStringList{"www.example.com -> http://www.example.com"};
        // A closing bracket belongs to the link only if its opening one does too. In A_(b)) the
        // first closes (b and is kept, the second closes the sentence's own bracket and is left
        // out.
        QTest::newRow("brackets") << "(see https://e.example/wiki/A_(b)) and (https://f.example)"
                                  << QStringList{"https://e.example/wiki/A_(b) -> https://e.example/wiki/A_(b)",
                                                 "https://f.example -> https://f.example"};
        // The full-width comma ends the link. The visible text keeps its characters, while the
        // target carries their UTF-8 bytes percent-encoded.
        QTest::newRow("chinese punctuation") << "链接：https://g.example/路径，谢谢"
                                             << QStringList{"https://g.example/路径 -> https://g.example/%E8%B7%AF%E5%BE%84"};
        QTest::newRow("quote ends the link") << "https://h.example/\"><script>alert(1)</script>"
                                             << QStringList{"https://h.example/ -> https://h.example/"};
        QTest::newRow("none") << "plain words" << QStringList{};
    }

    void linkedText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        // The leading colons are needed: inside this class the plain name finds the test slot,
        // which takes no arguments.
        const QString html = ::linkedText(text);
        QCOMPARE(anchors(html), links);
        QTextDocument doc;
        // Without pre-wrap, html folds runs of white space, and the newline in the first row could
        // be lost before the comparison.
        doc.setHtml(QStringLiteral("<div style=\"white-space: pre-wrap\">") + html + QStringLiteral("</div>"));
        QCOMPARE(doc.toPlainText(), text); // every character shows as written
    }

    // Markup in a text shows literally and fetches nothing.
    void markupStaysText()
    {
        // The text already contains &amp; as five typed characters. They must show as those five
        // and not turn into a single ampersand.
        const QString text = QStringLiteral("<img src=\"http://x.example/a.png\"><b>bold</b>&amp; <style>*{}</style>");
        const QString html = ::linkedText(text);
        QVERIFY(!html.contains(QLatin1String("<img")));
        QVERIFY(!html.contains(QLatin1String("<b>")));
        Watched doc;
        doc.setHtml(html);
        QCOMPARE(doc.toPlainText(), text);
        // An image or style sheet taken as markup could ask the document for a resource, so the
        // count has to stay at zero.
        QCOMPARE(doc.loads, 0);
    }

    void openChecksAgain()
    {
        // Handlers for both schemes keep the test from starting real programs. With mailto caught
        // as well, a refused address that got through anyway would show up in the list.
        Receiver receiver;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &receiver, "handle");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &receiver, "handle");
        Links links;
        QVERIFY(links.open(QStringLiteral("https://a.example/")));
        QVERIFY(!links.open(QStringLiteral("https://user@a.example/")));
        QVERIFY(!links.open(QStringLiteral("mailto:me@a.example")));
        // Comparing the whole list shows that the refused addresses were never handed on, beyond
        // open() returning false.
        QCOMPARE(receiver.opened, QList<QUrl>{QUrl(QStringLiteral("https://a.example/"))});
        // Handlers are registered for the whole process, while the receiver ends with this
        // function.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }

    void copyTextIsPlain()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Html is put on the clipboard first, so the test can tell whether copyText replaces
        // everything or only the text part. The clipboard takes ownership of the mime data, so it
        // is not deleted here.
        auto *rich = new QMimeData;
        rich->setHtml(QStringLiteral("<b>old</b>"));
        clipboard->setMimeData(rich);
        Clipboard().copyText(QStringLiteral("new <b>text</b> 中文"));
        QCOMPARE(clipboard->text(), QStringLiteral("new <b>text</b> 中文"));
        QVERIFY(!clipboard->mimeData()->hasHtml());
    }

    void previewEntry_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shows"); // plain text of the html, or the image address
        QTest::newRow("text with a link") << "text/plain" << QString::fromLatin1(QByteArray("go https://a.example/").toBase64())
                                          << "text" << "go https://a.example/";
        // In UTF-8 the byte E9 opens a three-byte sequence, but an exclamation mark follows. The
        // broken byte becomes one replacement character and the rest of the text survives.
        QTest::newRow("invalid utf-8") << "text/plain" << QString::fromLatin1(QByteArray("caf\xE9!").toBase64()) << "text"
                                       << QStringLiteral("caf\uFFFD!");
        QTest::newRow("not base64") << "text/plain" << "@@@" << "none" << "";
        // Differs from the image row only in the missing == at the end, so padding alone decides
        // between none and image.
        QTest::newRow("unpadded base64") << "image/png" << "YQ" << "none" << "";
        // The data decodes to the single letter a, which is no picture. The entry still gets an
        // image address, so decoding the pixels is left to whoever loads that address.
        QTest::newRow("image") << "image/png" << "YQ==" << "image" << "image://lvattach/full/ID-a";
    }

    void previewEntry()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, kind);
        QFETCH(QString, shows);
        const QVariantMap entry = Attachments(nullptr).entry(QVariant::fromValue(record(QStringLiteral("a"), type, 3, data)), Qt::blue);
        QCOMPARE(entry.value("kind").toString(), kind);
        // Only the visible text is compared, so the colour and markup of the html may change
        // freely. Rows of kind none are done after the kind check.
        if (kind == QLatin1String("text")) {
            QTextDocument doc;
            doc.setHtml(entry.value("html").toString());
            QCOMPARE(doc.toPlainText(), shows);
        } else if (kind == QLatin1String("image")) {
            QCOMPARE(entry.value("image").toString(), shows);
        }
    }

    void previewRecords()
    {
        const Item a = record("a.txt", "text/plain");
        const Item b = record("b.png", "image/png");
        // Both files sit in the item's files array, and records() has to return them in that
        // order.
        const QJsonObject item{{"id", a.id()}, {"files", QJsonArray{a.fields(), b.fields()}}};
        const QVariantList list = Attachments(nullptr).records(QVariant::fromValue(Item(item)));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).value<Item>().id(), b.id());
        QCOMPARE(Attachments(nullptr).records(item.toVariantMap()).size(), 2); // a plain JS object works too
    }

    void thumbnailAddress()
    {
        Attachments a(nullptr);
        QCOMPARE(a.thumbnail(QVariant::fromValue(record("a.png", "image/png"))), QStringLiteral("image://lvattach/thumb/ID-a.png"));
        // A text file has no thumbnail, and the empty string says so.
        QCOMPARE(a.thumbnail(QVariant::fromValue(record("a.txt", "text/plain"))), QString());
    }

    // The provider serves only records a draft holds, decoded scaled.
    void provider()
    {
        ChatDraft draft;
        const Item wide = ChatDraft::material(filebytes::image("png", 400, 100), QStringLiteral("wide.png"), {}, true);
        const Item big = ChatDraft::material(filebytes::image("jpeg", 640, 480), QStringLiteral("big.jpg"), {}, true);
        // YWJj is valid base64 for abc, so this record fails at image decoding and not earlier.
        const Item broken = record("broken.png", "image/png", 3, QStringLiteral("YWJj"));
        draft.setFiles({wide, big, broken});
        // The provider is not given the draft. Holding the records in a live draft is enough for
        // it to find them by id.
        AttachmentImages images;
        QSize size;

        const QImage thumb = images.requestImage(QStringLiteral("thumb/") + wide.id(), &size, QSize(88, 88));
        QCOMPARE(thumb.size(), QSize(22, 22)); // 400 x 100 within 88, cut square
        QCOMPARE(size, thumb.size());
        QCOMPARE(qAlpha(thumb.pixel(0, 0)), 0);   // rounded corner
        QCOMPARE(qAlpha(thumb.pixel(11, 11)), 255);

        // A height of 0 leaves that side free: the width halves from 640 to 320, and 480 follows
        // to 240.
        QCOMPARE(images.requestImage(QStringLiteral("full/") + big.id(), &size, QSize(320, 0)).size(), QSize(320, 240));
        // An invalid size means no bound at all, so the picture comes back at full size.
        QCOMPARE(images.requestImage(QStringLiteral("full/") + big.id(), &size, QSize()).size(), QSize(640, 480));
        QVERIFY(images.requestImage(QStringLiteral("thumb/") + broken.id(), &size, {}).isNull());
        QVERIFY(images.requestImage(QStringLiteral("thumb/NO-SUCH-ID"), &size, {}).isNull());

        // The same id was served a moment ago, so a null image now shows that nothing is kept once
        // the draft lets the record go.
        draft.setFiles({});
        QVERIFY(images.requestImage(QStringLiteral("full/") + big.id(), &size, {}).isNull());
    }

    // The orientation a JPEG carries is applied, and the bound holds for the turned image.
    void orientationApplied()
    {
        QByteArray data;
        {
            // The inner block destroys the writer and closes the buffer before the bytes are read
            // back.
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setTransformation(QImageIOHandler::TransformationRotate90);
            QVERIFY(writer.write(filebytes::picture(400, 100)));
        }
        QCOMPARE(safeimage::decode(data).size(), QSize(100, 400));
        // The turned image is 100 x 400, and 88 / 400 = 0.22 brings 100 down to 22.
        QCOMPARE(safeimage::decode(data, QSize(88, 88)).size(), QSize(22, 88));
        // This is the case that shows which image is bounded. Turned first, 100 x 400 becomes 50 x
        // 200; bounding the stored 400 x 100 to a width of 50 would leave a far smaller picture.
        QCOMPARE(safeimage::decode(data, QSize(50, 0)).size(), QSize(50, 200));
    }

    // What the composer's importer and drop target call: any failure is the "file" notice.
    void stagingReports_data()
    {
        QTest::addColumn<QString>("content"); // "" for a missing file, "-" for no file at all
        QTest::addColumn<bool>("withDraft");
        QTest::addColumn<bool>("added");
        QTest::newRow("a text") << "hello" << true << true;
        QTest::newRow("missing file") << "" << true << false;
        QTest::newRow("no files") << "-" << true << false;
        QTest::newRow("no draft") << "hello" << false << false;
    }

    void stagingReports()
    {
        QFETCH(QString, content);
        QFETCH(bool, withDraft);
        QFETCH(bool, added);
        Session s;
        // The notice is compared as English text below, so the language must not depend on the
        // machine.
        s.setLang(QStringLiteral("en"));
        ChatDraft draft;
        AttachmentStaging staging(&s, nullptr);
        if (withDraft)
            staging.setDraft(&draft);
        QTemporaryDir dir;
        QList<QUrl> urls;
        if (content != QLatin1String("-")) {
            const QString path = dir.filePath(QStringLiteral("a.txt"));
            // An empty content leaves the file unwritten, but its address is still staged, which
            // makes the missing file case.
            if (!content.isEmpty()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(content.toUtf8());
            }
            urls.append(QUrl::fromLocalFile(path));
        }
        // The spy is attached before stage() so that a signal sent during the call itself is
        // counted too.
        QSignalSpy finished(&staging, &AttachmentStaging::finished);
        staging.stage(urls, false);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), added);
        // In the row without a draft, this local one was never handed to staging and so has to
        // stay empty.
        QCOMPARE(draft.files().size(), added ? 1 : 0);
        QCOMPARE(s.notice(), added ? QString() : QStringLiteral("Up to 5 images or text files • 6 MB total"));
    }

    // The limit of five covers what is already staged plus what is coming: 3 + 2 is admitted, 3 +
    // 3 is not. Zero files are refused, and so is anything while the draft is being sent.
    void admits_data()
    {
        QTest::addColumn<int>("staged");
        QTest::addColumn<bool>("sending");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ok");
        QTest::newRow("five into none") << 0 << false << 5 << true;
        QTest::newRow("six into none") << 0 << false << 6 << false;
        QTest::newRow("two into three") << 3 << false << 2 << true;
        QTest::newRow("three into three") << 3 << false << 3 << false;
        QTest::newRow("nothing") << 0 << false << 0 << false;
        QTest::newRow("while sending") << 0 << true << 1 << false;
    }

    void admits()
    {
        QFETCH(int, staged);
        QFETCH(bool, sending);
        QFETCH(int, count);
        QFETCH(bool, ok);
        Session s;
        ChatDraft draft;
        Items records;
        for (int i = 0; i < staged; ++i)
            records.append(ChatDraft::material("x", QStringLiteral("x.txt"), {}, false));
        draft.setFiles(records);
        draft.setSending(sending);
        AttachmentStaging staging(&s, nullptr);
        // Asked before setDraft(), so even one file has nowhere to go.
        QVERIFY(!staging.admits(1)); // no draft yet
        staging.setDraft(&draft);
        QCOMPARE(staging.admits(count), ok);
    }

    // A staging that outlives its controller still lands in the draft, and tells nobody.
    void controllerGoneWhileStaging()
    {
        Session s;
        ChatDraft draft;
        auto *staging = new AttachmentStaging(&s, nullptr);
        staging->setDraft(&draft);
        // Large enough that the worker is still busy when stage() returns.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("scan.bmp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(filebytes::image("bmp", 1600, 1200));
        // Closing writes out buffered bytes, so the worker finds the whole picture.
        file.close();
        staging->stage({QUrl::fromLocalFile(file.fileName())}, true);
        // The busy state is kept in the draft, which is why it can still be watched after the
        // controller is deleted.
        QVERIFY(draft.staging());
        // No event loop has run since stage(), and the draft still reports work in progress, so
        // the controller goes away in the middle of the job.
        delete staging;
        QTRY_VERIFY(!draft.staging());
        QCOMPARE(draft.files().size(), 1);
        // The file arrived, but the session got no message, as the controller that would report
        // was gone.
        QCOMPARE(s.notice(), QString());
    }
};

// Creates the application object that the clipboard and the timed waits rely on. The moc include
// after it is needed because classes with Q_OBJECT are declared in this source file and not in a
// header.
QTEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
