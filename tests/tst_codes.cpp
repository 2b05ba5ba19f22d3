// Mivonel — button keywords and the caret encoding.
#include "definition/codes.h"
#include "testcore.h"

#include <QTest>

using namespace definition;

class tst_Codes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows circle around one trap: IGNORE contains the letters NO. A NO counts when it lies
    // outside an IGNORE, so IGNORENO holds one and plain IGNORE does not.
    void containsKeyword_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("expected");
        QTest::newRow("NO inside IGNORE does not count") << "IGNORE"
                                                         << "NO" << false;
        QTest::newRow("NO before IGNORE counts") << "NOIGNORE"
                                                 << "NO" << true;
        QTest::newRow("NO after IGNORE counts") << "IGNORENO"
                                                << "NO" << true;
        QTest::newRow("case matters") << "yesno"
                                      << "YES" << false;
        // A longer keyword is not satisfied by its own beginning: the value stops after ALL, so
        // ALLBTN is absent.
        QTest::newRow("ALLBTN is not ALL") << "ALL"
                                           << "ALLBTN" << false;
        QTest::newRow("substring anywhere") << "xxOKxx"
                                            << "OK" << true;
        QTest::newRow("IGNORE in IGNORE") << "IGNORE"
                                          << "IGNORE" << true;
        QTest::newRow("NO in CANCEL? no") << "CANCEL"
                                          << "NO" << false;
        // NO occurs three times here, twice within an IGNORE; the third, at the end, is free and
        // decides the result.
        QTest::newRow("NO in two IGNOREs and one free") << "IGNOREIGNORENO"
                                                        << "NO" << true;
    }
    void containsKeyword()
    {
        QFETCH(QString, value);
        QFETCH(QString, keyword);
        QFETCH(bool, expected);
        // The qualification is needed: inside the class the bare name finds this slot, which takes
        // no arguments and hides the function brought in by the using directive.
        QCOMPARE(definition::containsKeyword(value, keyword), expected);
    }

    void everyWrittenSetReadsBack()
    {
        // All 512 choices of the nine boxes survive keywords -> value -> keywords.
        for (unsigned mask = 0; mask < 512; ++mask) {
            std::array<bool, 9> checked{};
            // Bit i of the mask ticks box i, so mask 5 ticks boxes 0 and 2, and mask 0 covers the
            // empty set.
            for (unsigned i = 0; i < 9; ++i)
                checked[i] = (mask >> i) & 1u;
            const QString value = buttonsKeywords(checked);
            // A mismatch returns from the slot at once, so the masks after the first failing one
            // are not tried.
            QCOMPARE(keywordsInValue(value), checked);
        }
    }

    // A caret stands for the pair CR LF; either character without its partner passes through
    // unchanged.
    void carets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("two lines") << "Disk is almost full\r\nPlease tidy up"
                                   << "Disk is almost full^Please tidy up";
        QTest::newRow("lone LF stays") << "a\nb"
                                       << "a\nb";
        QTest::newRow("lone CR stays") << "a\rb"
                                       << "a\rb";
        // The first CR is followed by another CR, not by LF, so it stays; the second one forms the
        // pair.
        QTest::newRow("CR CR LF") << "a\r\r\nb"
                                  << "a\r^b";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("empty lines") << "\r\n\r\n"
                                     << "^^";
    }
    void carets()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(lineBreaksToCarets(text), encoded);
    }

    void caretsToLineBreaks_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("text");
        QTest::newRow("carets, one after another") << "a^b^^"
                                                   << "a\r\nb\r\n\r\n";
        QTest::newRow("only a caret") << "^"
                                      << "\r\n";
        QTest::newRow("lone CR and LF stay") << "a\rb\nc"
                                             << "a\rb\nc";
        // A real line break already in the value is left alone, so it is not doubled.
        QTest::newRow("CR LF stays") << "a\r\nb"
                                     << "a\r\nb";
        QTest::newRow("empty") << ""
                               << "";
    }
    void caretsToLineBreaks()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, text);
        QCOMPARE(definition::caretsToLineBreaks(encoded), text);
    }

    // Not an exact inverse: a caret typed into the text is saved as it is and read back as a
    // line break.
    void caretTypedComesBackAsLineBreak()
    {
        const QString saved = lineBreaksToCarets(QStringLiteral("x^y\r\nz"));
        QCOMPARE(saved, QStringLiteral("x^y^z"));
        // Two lines went in and three come out: once saved, the typed caret and the one made from
        // CR LF look the same.
        QCOMPARE(definition::caretsToLineBreaks(saved), QStringLiteral("x\r\ny\r\nz"));
    }
};

MIVONEL_TEST_APPLESS_MAIN(tst_Codes)
#include "tst_codes.moc"
