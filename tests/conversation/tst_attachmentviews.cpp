/*
 * Shows attachment chips and their preview in test windows, dark and light, English and Chinese,
 * and checks what the user sees and what clicks and keys report. One set-up step builds four
 * staged records, the last an image whose bytes cannot be read, and the tests hand them to QML
 * through the scene's `records` property. Each test sets theme and language on the shared session
 * before it opens a window. Views load in their own time, so results that take time are polled
 * for, then sizes, texts, accessible names and signal counts are compared.
 */
#include "core/chatdraft.h"
#include "core/session.h"
#include "filebytes.h"
#include "shots.h"

#include <QAccessible>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// A window painted like the app's, dark or light, holding `body`; `records` is set by the
// test to the staged records.
QString scene(const QString &body, bool dark)
{
    // The colours bring their own quotes because they land in QML source, where a string literal
    // is needed. One arg() call with all three values fills the places in a single pass, so a "%1"
    // inside `body` would stay as it is; chained calls would replace it.
    return QStringLiteral(R"(import QtQuick
import Lumvark.Core
import Lumvark.Design
import Lumvark.Conversation
Rectangle {
    id: root
    property var records: []
    color: %1
    palette.window: %1
    palette.windowText: %2
    palette.highlight: "#FF7961"
    %3
})").arg(dark ? "\"#0E0E12\"" : "\"#F7F7FA\"", dark ? "\"#FFFFFF\"" : "\"#000000\"", body);
}

QString accessibleName(QQuickItem *item)
{
    // A missing accessible interface gives an empty name, so it shows up as a failed comparison
    // and not as a crash on a null pointer.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    return visibleNamed(root, name);
}

QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

// The session and the records are made once and reused, so a test must not rely on the theme or
// language the previous row left behind. The session and the draft have this object as parent,
// which deletes them.
class TestAttachmentViews : public QObject
{
    Q_OBJECT

    Session *s = nullptr;
    ChatDraft *draft = nullptr;
    Item text, photo, broken, wide;

    void setLook(bool dark, const QString &lang)
    {
        s->setLang(lang);
        s->setPrefs(Item(QJsonObject{{"theme", dark ? "dark" : "light"}}));
    }

private slots:
    void initTestCase()
    {
        s = new Session(this);
        Session::setInstance(s);
        initQmlModules();
        QByteArray notes = "# Release notes\n\nSee https://example.com/releases and http://docs.example.org/guide.\n"
                           "Write to mailto:team@example.com — or https://user@example.com/ (not linked).\n"
                           "<b>Markup stays text</b> <img src=\"http://example.com/x.png\">\n中文说明：https://例子.example/路径，谢谢 🙂\n";
        // Padding brings the text to 1025 bytes, one more than 1024, so the chip must round up to
        // show 2 KB. The size counts bytes, and the notes must stay shorter than 1025 of them.
        text = ChatDraft::material(notes + QByteArray(1025 - notes.size(), '.'), QStringLiteral("README.md"), {}, false);
        QImage picture = filebytes::picture(640, 400);
        // The bytes are PNG although the name says jpg. The chip is later expected to show
        // Photo.png, so the extension has to follow the content.
        photo = ChatDraft::material(filebytes::encoded(picture, "png"), QStringLiteral("Photo.jpg"), {}, true);
        wide = ChatDraft::material(filebytes::image("jpeg", 300, 120), QStringLiteral("a very long screenshot name from yesterday.jpg"),
                                   {}, true);
        // An image record whose bytes no reader takes.
        QJsonObject fields = photo.fields();
        // The copied fields keep the photo's image type, so the record still counts as a picture.
        // The id is replaced because the copied one already belongs to the photo.
        fields.insert("id", "BROKEN-0000");
        fields.insert("name", "damaged.png");
        fields.insert("data", QString::fromLatin1(QByteArray("not an image at all").toBase64()));
        broken = Item(fields);
        draft = new ChatDraft(this);
        draft->setFiles({text, photo, wide, broken});
    }

    void chips_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        QTest::newRow("dark en") << true << "en";
        QTest::newRow("dark zh") << true << "zh";
        QTest::newRow("light en") << false << "en";
        QTest::newRow("light zh") << false << "zh";
    }

    void chips()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        setLook(dark, lang);
        ShotWindow w(scene(R"(Row {
            x: 12; y: 12; spacing: 8
            DraftMaterial { objectName: "textChip"; file: root.records[0] }
            DraftMaterial { objectName: "imageChip"; file: root.records[1] }
            DraftMaterial { objectName: "wideChip"; file: root.records[2] }
            DraftMaterial { objectName: "brokenChip"; file: root.records[3] }
        })", dark), QSize(760, 70));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        // Until this assignment `root.records[0]` is undefined; setting the property makes the
        // chips' bindings run again with real data.
        w.root()->setProperty("records", toVariantList({text, photo, wide, broken}));

        QQuickItem *textChip = w.find("textChip");
        QQuickItem *imageChip = w.find("imageChip");
        QQuickItem *wideChip = w.find("wideChip");
        QQuickItem *brokenChip = w.find("brokenChip");
        QTRY_VERIFY(imageChip->property("hasThumb").toBool());
        QTRY_VERIFY(wideChip->property("hasThumb").toBool());
        QVERIFY(!textChip->property("hasThumb").toBool());
        // A thumbnail that should not come cannot be waited for. The pause gives a wrong one time
        // to appear, so the check does not pass merely because loading is unfinished.
        QTest::qWait(100);
        QVERIFY(!brokenChip->property("hasThumb").toBool()); // the document symbol instead

        QCOMPARE(textChip->height(), 46.0);
        QCOMPARE(textChip->findChild<QQuickItem *>("materialKind")->property("text").toString(), QStringLiteral("MD · 2 KB"));
        QCOMPARE(imageChip->property("name").toString(), QStringLiteral("Photo.png"));
        QCOMPARE(imageChip->findChild<QQuickItem *>("materialKind")->property("text").toString().left(6), QStringLiteral("PNG · "));
        // The widest layout adds up to 191, and the 0.5 leaves room for a fractional width.
        QVERIFY(wideChip->width() <= 5 + 34 + 8 + 112 + 3 + 24 + 5 + 0.5); // the name column stops at 112
        const bool zh = lang == QLatin1String("zh");
        QCOMPARE(accessibleName(textChip->findChild<QQuickItem *>("materialOpen")),
                 QString(zh ? "预览 README.md" : "Preview README.md"));
        QCOMPARE(accessibleName(textChip->findChild<QQuickItem *>("materialRemove")),
                 QString(zh ? "移除 README.md" : "Remove README.md"));

        // The frame is brighter (dark) or darker (light) under the pointer.
        const QImage resting = w.window()->grabWindow();
        QTest::mouseMove(w.window(), centre(imageChip));
        QTRY_VERIFY(imageChip->property("hover").toBool());
        QVERIFY(!textChip->property("hover").toBool());
        const QString shot = w.grab(QStringLiteral("chips-%1-%2").arg(dark ? "dark" : "light", lang));
        QVERIFY(!shot.isEmpty());
        const QImage hovered = QImage(shot);
        // The sample is the middle of the chip's top edge, where the frame is. Lightness runs from
        // 0 to 255 and must move by more than 20: a dark frame at 60 has to reach 81, a light one
        // at 200 has to drop to 179.
        const QPoint edge = imageChip->mapToScene(QPointF(imageChip->width() / 2, 0)).toPoint();
        const int before = resting.pixelColor(edge).lightness();
        const int after = hovered.pixelColor(edge).lightness();
        QVERIFY2(dark ? after > before + 20 : after < before - 20, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));

        QSignalSpy opened(textChip, SIGNAL(open()));
        QSignalSpy removed(textChip, SIGNAL(remove()));
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centre(textChip->findChild<QQuickItem *>("materialOpen")));
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centre(textChip->findChild<QQuickItem *>("materialRemove")));
        // Both clicks are done before counting, so a click on the remove button that also opened
        // the preview would make this 2.
        QCOMPARE(opened.count(), 1);
        QCOMPARE(removed.count(), 1);
    }

    void preview_data() { chips_data(); }

    void preview()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        setLook(dark, lang);
        // The preview sits 1 inside a 642 x 502 frame, which leaves the border visible around its
        // 640 x 500. A margin of 20 on each side gives the 682 x 542 window.
        const QString body = QStringLiteral(R"(Rectangle {
            x: 20; y: 20; width: 642; height: 502
            radius: 14
            color: %1
            border.width: 1
            border.color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.1)
            Preview { objectName: "sheet"; x: 1; y: 1; width: 640; height: 500; file: ({ id: "x", files: root.records }) }
        })").arg(dark ? "\"#1B1B21\"" : "\"#FFFFFF\"");
        const QString tag = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", lang);

        {
            ShotWindow w(scene(body, dark), QSize(682, 542));
            QVERIFY2(w.ok(), qPrintable(w.errors()));
            w.root()->setProperty("records", toVariantList({text, broken}));
            QQuickItem *sheet = w.find("sheet");
            QCOMPARE(sheet->implicitWidth(), 640.0);
            QCOMPARE(sheet->implicitHeight(), 500.0);
            QQuickItem *unavailable = nullptr;
            // The assignment is part of the polled condition, so the lookup is repeated on each
            // try; the item may not exist until the new records have taken effect.
            QTRY_VERIFY((unavailable = findItem(sheet, "previewUnavailable")));
            QCOMPARE(unavailable->property("text").toString(),
                     QString(lang == QLatin1String("zh") ? "无法预览" : "Preview unavailable"));
            QQuickItem *textView = findItem(sheet, "previewText");
            QVERIFY(textView->isVisible());
            QVERIFY(textView->property("text").toString().contains(QLatin1String("href=\"https://example.com/releases\"")));
            QVERIFY(w.grab(QStringLiteral("preview-text-") + tag).size() > 0);

            // Escape and the close button both dismiss.
            QSignalSpy dismissed(sheet, SIGNAL(dismiss()));
            // Nothing in this scene reacts to the signal, so the sheet stays up after Escape and
            // the close button can be tried on it too.
            QTest::keyClick(w.window(), Qt::Key_Escape);
            QCOMPARE(dismissed.count(), 1);
            QQuickItem *close = sheet->findChild<QQuickItem *>("previewClose");
            QCOMPARE(accessibleName(close), QString(lang == QLatin1String("zh") ? "关闭" : "Close"));
            QTest::mouseClick(w.window(), Qt::LeftButton, {}, centre(close));
            QCOMPARE(dismissed.count(), 2);
        }
        {
            ShotWindow w(scene(body, dark), QSize(682, 542));
            QVERIFY2(w.ok(), qPrintable(w.errors()));
            w.root()->setProperty("records", toVariantList({photo}));
            QQuickItem *sheet = w.find("sheet");
            QQuickItem *image = nullptr;
            QTRY_VERIFY((image = findItem(sheet, "previewImage")));
            // The width allows a scale of 640 / 640 = 1 and the height 500 / 400 = 1.25; the
            // smaller one wins, so 100 of the height stays free.
            QCOMPARE(image->width(), 640.0);
            QCOMPARE(image->height(), 400.0); // 640 x 400, fitted to the width
            QVERIFY(w.grab(QStringLiteral("preview-image-") + tag).size() > 0);
        }
    }

    // The sheet the composer hosts: 640 x 500 over the window, closed by Escape.
    void previewSheet()
    {
        setLook(true, QStringLiteral("en"));
        ShotWindow w(scene(R"(PreviewSheet { objectName: "sheet"; palette.base: '#1B1B21'; file: ({ id: "x", files: root.records }) })", true),
                     QSize(800, 600));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        w.root()->setProperty("records", toVariantList({text}));
        QObject *sheet = w.root()->findChild<QObject *>("sheet");
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QCOMPARE(sheet->property("width").toReal(), 640.0);
        QCOMPARE(sheet->property("height").toReal(), 500.0);
        QSignalSpy closed(sheet, SIGNAL(closed()));
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!sheet->property("visible").toBool());
    }
};

QTEST_MAIN(TestAttachmentViews)
#include "tst_attachmentviews.moc"
