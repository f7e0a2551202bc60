/*
 * Checks that Texts picks the Chinese or the English wording by the language passed with the call,
 * and that a count is joined to its unit in that language's way.
 */
#include "core/texts.h"

#include <QTest>

// The views' text lookups: the language comes in as an argument.
class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void lookups_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quantity");
        // The count is a double but prints without decimals, and the Chinese unit takes no plural.
        QTest::newRow("zh") << "zh" << 3.0 << "设置" << "3 台";
        QTest::newRow("en, many") << "en" << 3.0 << "Settings" << "3 Macs";
        QTest::newRow("en, one") << "en" << 1.0 << "Settings" << "1 Mac";
        // Only a count of 1 drops the plural s; 0 takes it.
        QTest::newRow("en, none") << "en" << 0.0 << "Settings" << "0 Macs";
        QTest::newRow("another language reads English") << "fr" << 2.0 << "Settings" << "2 Macs";
        QTest::newRow("no language yet") << "" << 2.0 << "Settings" << "2 Macs";
        // The match is case-sensitive, so ZH falls back to English.
        QTest::newRow("ZH is not zh") << "ZH" << 1.0 << "Settings" << "1 Mac";
    }
    void lookups()
    {
        QFETCH(QString, lang);
        QFETCH(double, count);
        QFETCH(QString, text);
        QFETCH(QString, quantity);
        Texts texts;
        QCOMPARE(texts.l(lang, "设置", "Settings"), text);
        QCOMPARE(texts.quantity(lang, count, "台", "Mac"), quantity);
    }
};

QTEST_APPLESS_MAIN(TestTexts)
#include "tst_texts.moc"
