// Mivonel — faults the fuzz targets found, kept as regular cases.
#include "platform/core/inifile.h"
#include "testsupport.h"

#include <QTest>

using namespace platform;

class tst_Found : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A value or a name that begins with U+FEFF lost that character on reading, so the key written
    // could not be found again and the value read back shorter than written.
    void leadingByteOrderMarkInsideTheFile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString bom(QChar(0xFEFF));
        QTest::newRow("value") << QStringLiteral("Text") << bom + QStringLiteral("x");
        QTest::newRow("key") << bom + QStringLiteral("Text") << QStringLiteral("x");
    }
    void leadingByteOrderMarkInsideTheFile()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray content("[Message1]\nType=1\n");
        const QByteArray updated =
            ini::updateValues(content, QStringLiteral("Message1"), {{key, value}});
        const auto raw = ini::findValue(updated, QStringLiteral("Message1"), key);
        QVERIFY2(raw.has_value(), updated.constData());
        QCOMPARE(ini::decodeValue(*raw), value);
        QCOMPARE(ini::findValue(updated, QStringLiteral("Message1"), QStringLiteral("Type")),
                 std::optional<QByteArray>("1"));
    }

    // Once a Save replaced only the value, a value with blanks at its edges grew by them on every
    // identical write, as the blanks beside the old value stayed.
    void blanksAtTheEdgesOfAValue()
    {
        const QString section = QStringLiteral("Message1");
        const IniEntries entries{{QStringLiteral("Text"), QStringLiteral("  padded\t")},
                                 {QStringLiteral("Type"), QStringLiteral("2 ")}};
        const QByteArray once = ini::updateValues(
            "\xef\xbb\xbf[Other]\nText=x\n[Message1]\nText = old \nType=  1\n", section, entries);
        QCOMPARE(once, QByteArray("\xef\xbb\xbf[Other]\nText=x\n[Message1]\nText =  padded\t\n"
                                  "Type=  2 \n"));
        QCOMPARE(ini::updateValues(once, section, entries), once);
        QCOMPARE(ini::findValue(once, section, QStringLiteral("Text")),
                 std::optional<QByteArray>("padded"));
    }
};

MIVONEL_TEST_APPLESS_MAIN(tst_Found)
#include "tst_found.moc"
