// Mivonel — lines that wrap at word boundaries or inside a long word: the same lines as Qt's own
// layout in that mode.
#include "platform/widgets/textlayout.h"
#include "testsupport.h"

#include <QApplication>
#include <QTest>

namespace {

// Breaks each text twice, once with platform::breakLines and once with a plain QTextLayout loop,
// and compares the resulting lines by start, length and natural width. Both sides use the same
// font and wrap option, so a difference can only come from the breaking itself. The further tests
// need no reference: they check that a long word is covered without gaps, that the callback can
// end the layout early, and that other wrap modes keep their usual line counts.
struct Line
{
    int start;
    int length;
    qreal width;
    bool operator==(const Line&) const = default;
};

// Works only on a finished layout. The width read is what the text takes up, not the width the
// line was given, so it also shows a difference in measuring where the breaks agree.
QList<Line> linesOf(QTextLayout& layout)
{
    QList<Line> lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines.append({line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    return lines;
}

// Breaks between words where it can, and inside a word only when that word alone is too wide for a
// line.
QTextOption mixedWrap()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Qt's own lines in the mode: the reference.
QList<Line> qtLines(const QString& text, qreal width)
{
    QTextLayout layout(text, QApplication::font());
    layout.setTextOption(mixedWrap());
    layout.beginLayout();
    // createLine gives an invalid line once the text is used up. The width has to be set before
    // the next createLine, because it decides where this line ends and so where the next one
    // starts.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
    }
    layout.endLayout();
    return linesOf(layout);
}

// Counts the callback's calls apart from the lines left in the layout, so that a caller can
// compare the two; placed may be null.
QList<Line> ourLines(const QString& text, qreal width, int* placed = nullptr)
{
    QTextLayout layout(text, QApplication::font());
    layout.setTextOption(mixedWrap());
    int count = 0;
    // The layout is neither begun nor ended here: breakLines gets it with only font and option
    // set, and its lines are read straight afterwards.
    platform::breakLines(layout, text, width, [&count](QTextLine& line) {
        line.setPosition(QPointF(0, count));
        ++count;
        return true;
    });
    if (placed)
        *placed = count;
    return linesOf(layout);
}

// Lines of 45 and 43 characters come out as "0+45 45+43". Widths are left out, so two equal lists
// in a failure message mean that only the widths differ.
QString describe(const QList<Line>& lines)
{
    QStringList parts;
    for (const Line& l : lines)
        parts << QStringLiteral("%1+%2").arg(l.start).arg(l.length);
    return parts.join(u' ');
}

} // namespace

class tst_TextLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameLinesAsQt_data()
    {
        QTest::addColumn<QString>("text");
        // Starts and lengths count UTF-16 units, not visible characters: the 300 accented letters
        // are 600 units, and the 200 repeated characters outside the basic plane are 400.
        const QList<std::pair<const char*, QString>> texts{
            {"words", QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(20)},
            {"a word wider than a line", QString(700, u'x')},
            {"words, a long word, words", QStringLiteral("short words ") + QString(600, u'w') +
                                              QStringLiteral(" and more words after it")},
            {"a long word right after the first word",
             QStringLiteral("a ") + QString(900, u'm') + QStringLiteral(" b")},
            {"a word that just about fits",
             QStringLiteral("iiii ").repeated(3) + QString(18, u'n') + QStringLiteral(" ii")},
            {"a run of blanks between words",
             QStringLiteral("a") + QString(300, u' ') + QStringLiteral("b")},
            {"leading blanks, then a long word", QString(40, u' ') + QString(500, u'k')},
            {"tabs", QStringLiteral("\tx\tyy\tzzz ").repeated(15)},
            {"hyphens inside long pieces", (QString(90, u'y') + u'-').repeated(8)},
            {"ideographs", QString(400, QChar(0x4E2D))},
            {"no-break spaces",
             (QStringLiteral("word") + QChar(QChar::Nbsp)).repeated(60) + QStringLiteral("end")},
            {"combining accents", (QStringLiteral("e") + QChar(0x301)).repeated(300)},
            {"characters outside the basic plane",
             QStringLiteral("\U0001D400\U0001D401 ").repeated(40) +
                 QStringLiteral("\U0001D402").repeated(200)},
            {"line separators", QStringLiteral("abc") + QChar(QChar::LineSeparator) +
                                    QString(400, u'x') + QChar(QChar::LineSeparator) +
                                    QStringLiteral("def")},
            {"a long path", QStringLiteral("/home/") +
                                (QString(70, u'd') + QStringLiteral("/")).repeated(6) +
                                QStringLiteral("file.cfg")},
            {"right to left",
             QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644"
                            "\u0645 ")
                 .repeated(20)},
            {"narrow and wide letters", QStringLiteral("iiii WWWW ").repeated(30)},
            {"empty", QString()},
        };
        for (const auto& [name, text] : texts)
            QTest::newRow(name) << text;
    }
    void sameLinesAsQt()
    {
        QFETCH(QString, text);
        // The 18 texts at five widths make 90 comparisons. At width 1 a line has to take something
        // that does not fit, or the layout would never move on.
        for (qreal width : {1.0, 37.5, 100.0, 333.0, 5000.0}) {
            int placed = 0;
            const QList<Line> ours = ourLines(text, width, &placed);
            const QList<Line> qt = qtLines(text, width);
            QVERIFY2(ours == qt, qPrintable(QStringLiteral("width %1:\n ours %2\n   Qt %3")
                                                .arg(width)
                                                .arg(describe(ours), describe(qt))));
            // Equal lines alone would not show a callback that ran twice for one line, or for a
            // line dropped later. The cast is there because QCOMPARE wants both sides of one type.
            QCOMPARE(placed, int(qt.size()));
        }
    }

    // Every character of a long word is on some line, none wider than the width.
    void longWordIsBrokenInside()
    {
        const QString word(5000, u'=');
        const QList<Line> lines = ourLines(word, 200);
        QVERIFY(lines.size() > 10);
        // Each line must start where the one before ended, so a gap or an overlap fails at once;
        // ending at 5000 then proves that the tail is there too.
        int next = 0;
        for (const Line& line : lines) {
            QCOMPARE(line.start, next);
            QVERIFY(line.width <= 200);
            next = line.start + line.length;
        }
        QCOMPARE(next, 5000);
    }

    void placeStopsTheLines()
    {
        QTextLayout layout(QString(2000, u'x'), QApplication::font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        int placed = 0;
        platform::breakLines(layout, layout.text(), 50,
                             [&placed](QTextLine&) { return ++placed < 3; });
        QCOMPARE(layout.lineCount(), 3);
    }

    void otherWrapModesAreQts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("lines");
        QTest::newRow("no wrap") << int(QTextOption::NoWrap) << 1;
        // The three lines are "one ", the 300 letters with the blank after them, and "two". The
        // long word stays whole although it is wider than 100.
        QTest::newRow("word wrap: the long word overflows one line")
            << int(QTextOption::WordWrap) << 3;
    }
    void otherWrapModesAreQts()
    {
        QFETCH(int, mode);
        QFETCH(int, lines);
        QTextLayout layout(QStringLiteral("one ") + QString(300, u'x') + QStringLiteral(" two"),
                           QApplication::font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapMode(mode));
        layout.setTextOption(option);
        platform::breakLines(layout, layout.text(), 100, [](QTextLine&) { return true; });
        QCOMPARE(layout.lineCount(), lines);
        // The caller's wrap mode must still be set afterwards, whatever breakLines does to the
        // layout's option while it works.
        QCOMPARE(layout.textOption().wrapMode(), QTextOption::WrapMode(mode));
    }
};

// The moc include below belongs to this: the Q_OBJECT class is declared in a .cpp file, so its
// generated code has to be compiled in here.
MIVONEL_TEST_MAIN(tst_TextLayout)

#include "tst_textlayout.moc"
