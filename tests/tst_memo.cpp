// Mivonel — the memo: its text with CR LF line breaks, kept exactly at any size, and its lines
// wrapped as a plain Qt editor wraps them.
#include "platform/core/memotext.h"
#include "platform/widgets/memo.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using platform::Memo;

namespace {

constexpr QSize kMemoSize(225, 121);

// The lines of the memo's document as the view lays them out: start and length in the document.
QList<std::pair<int, int>> laidOutLines(QPlainTextEdit& edit)
{
    QList<std::pair<int, int>> lines;
    QAbstractTextDocumentLayout* layout = edit.document()->documentLayout();
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block);
        const QTextLayout* textLayout = block.layout();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            lines.append({block.position() + line.textStart(), line.textLength()});
        }
    }
    return lines;
}

QImage picture(QPlainTextEdit& edit)
{
    return edit.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first and the last line in view. (Where lines share a block, the view may stand a pixel
// off a plain editor's, which adds up the fractional heights of one-line blocks.)
std::pair<QString, QString> shownLines(QPlainTextEdit& edit)
{
    const auto lineAt = [&edit](QPoint point) {
        QTextCursor cursor = edit.cursorForPosition(point);
        cursor.select(QTextCursor::LineUnderCursor);
        return cursor.selectedText();
    };
    return {lineAt(QPoint(1, 1)), lineAt(QPoint(1, edit.viewport()->height() - 2))};
}

// A stock Qt editor set up as the memo is: the reference for how lines wrap and show.
void likeTheMemo(QPlainTextEdit& edit)
{
    edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.resize(kMemoSize);
}

// Numbered lines ended by CR LF, as the memo's text holds them, and the same text as Qt's plain
// editor is given it (LF).
struct NumberedLines
{
    QString text;
    QString plain;
};
NumberedLines numberedLines(int count)
{
    NumberedLines lines;
    for (int i = 0; i < count; ++i)
        lines.text += QStringLiteral("line %1\r\n").arg(i);
    lines.plain = lines.text;
    lines.plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return lines;
}

} // namespace

class tst_Memo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    void keepsTheText_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one line") << "Lunch"
                                  << "Lunch";
        QTest::newRow("CR LF line breaks") << "a\r\nb\r\n"
                                           << "a\r\nb\r\n";
        QTest::newRow("a lone LF is a line break") << "a\nb"
                                                   << "a\r\nb";
        QTest::newRow("a lone CR is a line break") << "a\rb"
                                                   << "a\r\nb";
        QTest::newRow("CR before CR LF") << "a\r\r\nb"
                                         << "a\r\n\r\nb";
        QTest::newRow("Unicode's separators stay")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\u2028b\u2029c");
        QTest::newRow("the document's frame marks stay")
            << QStringLiteral("a\uFDD0b\uFDD1c") << QStringLiteral("a\uFDD0b\uFDD1c");
        QTest::newRow("unpaired surrogates stay") << QString(QChar(0xDC00)) + u'a' + QChar(0xD800)
                                                  << QString(QChar(0xDC00)) + u'a' + QChar(0xD800);
        QTest::newRow("no-break space")
            << QStringLiteral("10\u00A0km") << QStringLiteral("10\u00A0km");
        QTest::newRow("tabs, carets and markup") << "\tx^y <b>&amp;"
                                                 << "\tx^y <b>&amp;";
        QTest::newRow("5,000 empty lines")
            << QStringLiteral("\r\n").repeated(5000) << QStringLiteral("\r\n").repeated(5000);
        QTest::newRow("20,000 lines of words")
            << QStringLiteral("Line of the message\r\n").repeated(20'000)
            << QStringLiteral("Line of the message\r\n").repeated(20'000);
        QTest::newRow("10,000 lines ended by LF")
            << QStringLiteral("x\n").repeated(10'000) << QStringLiteral("x\r\n").repeated(10'000);
        QTest::newRow("many lines ended by Unicode line separators")
            << QStringLiteral("a\u2028").repeated(6000) << QStringLiteral("a\u2028").repeated(6000);
        QTest::newRow("many lines ended by frame marks")
            << QStringLiteral("x\uFDD0y\uFDD1").repeated(4000)
            << QStringLiteral("x\uFDD0y\uFDD1").repeated(4000);
        QTest::newRow("no-break spaces in many lines")
            << QStringLiteral("1\u00A02\r\n").repeated(6000)
            << QStringLiteral("1\u00A02\r\n").repeated(6000);
        QTest::newRow("a long line, then many empty ones")
            << QString(9000, u'y') + QStringLiteral("\r\n").repeated(5000)
            << QString(9000, u'y') + QStringLiteral("\r\n").repeated(5000);
        QTest::newRow("a word of a megabyte") << QString(1 << 20, u'w') << QString(1 << 20, u'w');
        QTest::newRow("lines of words beyond a megabyte")
            << QStringLiteral("Line of the message\r\n").repeated(60'000)
            << QStringLiteral("Line of the message\r\n").repeated(60'000);
        QTest::newRow("surrogate pairs beyond a megabyte, after an odd start")
            << QStringLiteral("x") + QStringLiteral("\U0001F600").repeated(600'000)
            << QStringLiteral("x") + QStringLiteral("\U0001F600").repeated(600'000);
        QTest::newRow("lone CR and LF beyond a megabyte")
            << QStringLiteral("ab\rcd\n").repeated(200'000)
            << QStringLiteral("ab\r\ncd\r\n").repeated(200'000);
    }
    void keepsTheText()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        Memo memo;
        memo.resize(kMemoSize);
        memo.setText(given);
        QCOMPARE(memo.text(), expected);
        // What the editor's state takes the memo to hold.
        QCOMPARE(platform::memoText(given), expected);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        QCOMPARE(memo.text(), expected);
    }

    // Once edited, the memo holds what it shows: each separator is a line break.
    void anEditMakesSeparatorsLineBreaks_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected"); // after "!" is typed at the end
        QTest::newRow("Unicode's separators and the frame marks")
            << QStringLiteral("a\u2028b\u2029c\uFDD0d\uFDD1e") << "a\r\nb\r\nc\r\nd\r\ne!";
        QTest::newRow("many lines ended by Unicode line separators")
            << QStringLiteral("a\u2028").repeated(6000)
            << QStringLiteral("a\r\n").repeated(6000) + u'!';
        QTest::newRow("many lines ended by frame marks")
            << QStringLiteral("x\uFDD0y\uFDD1").repeated(4000)
            << QStringLiteral("x\r\ny\r\n").repeated(4000) + u'!';
        QTest::newRow("a lone LF among CR LF") << "a\nb\r\nc"
                                               << "a\r\nb\r\nc!";
    }
    void anEditMakesSeparatorsLineBreaks()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        Memo memo;
        memo.resize(kMemoSize);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memo.setText(given);
        memo.setFocus();
        QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(&memo, QStringLiteral("!"));
        QCOMPARE(memo.text(), expected);
        // Undone, the text is still what the memo shows.
        memo.undo();
        QCOMPARE(memo.text() + u'!', expected);
    }

    // However a text is held, every line break starts a line of its own on the screen.
    void everyLineShowsOnItsOwn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("three lines") << "one\r\ntwo\r\nthree" << 3;
        QTest::newRow("6,000 short lines") << QStringLiteral("ab\r\n").repeated(6000) << 6001;
        QTest::newRow("5,000 empty lines") << QStringLiteral("\r\n").repeated(5000) << 5001;
        QTest::newRow("separators and frame marks")
            << QStringLiteral("a\u2028b\u2029c\uFDD0d\uFDD1e") << 5;
        QTest::newRow("6,000 line separators") << QStringLiteral("a\u2028").repeated(6000) << 6001;
    }
    void everyLineShowsOnItsOwn()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        Memo memo;
        memo.resize(kMemoSize);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memo.setText(text);
        QCOMPARE(int(laidOutLines(memo).size()), lines);
    }

    // Editing a big text works on its lines as on those of a small one.
    void editingABigText_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString rest = QStringLiteral("line\r\n").repeated(4998);
        QTest::newRow("Backspace at a line's start joins it to the one before")
            << QList<int>{Qt::Key_Down, Qt::Key_Backspace} << QString()
            << QStringLiteral("lineline\r\n") + rest;
        QTest::newRow("End stays before the line break")
            << QList<int>{Qt::Key_End} << "Z" << QStringLiteral("lineZ\r\nline\r\n") + rest;
        QTest::newRow("Enter splits a line")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} << QString()
            << QStringLiteral("li\r\nne\r\nline\r\n") + rest;
        QTest::newRow("Delete at a line's end joins the next line")
            << QList<int>{Qt::Key_Down, Qt::Key_End, Qt::Key_Delete} << QString()
            << QStringLiteral("line\r\nlineline\r\n") + QStringLiteral("line\r\n").repeated(4997);
    }
    void editingABigText()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Memo memo;
        memo.resize(kMemoSize);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memo.setText(QStringLiteral("line\r\n").repeated(5000));
        memo.setFocus();
        for (int key : keys)
            QTest::keyClick(&memo, Qt::Key(key));
        QTest::keyClicks(&memo, typed);
        QCOMPARE(memo.text(), expected);
    }

    // The memo's own line breaking must not change where lines wrap or what is drawn.
    void wrapsAsQtDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::newRow("words")
            << QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(6)
            << "more words";
        QTest::newRow("a long word among words")
            << QStringLiteral("short words ") + QString(400, u'w') + QStringLiteral(" and more")
            << "x";
        QTest::newRow("lines and tabs") << "first\r\n\tsecond line\r\nthird"
                                        << "\t4";
        QTest::newRow("a word at the start") << QString(300, u'=') << " done";
        QTest::newRow("empty") << QString() << "typed into an empty memo";
    }
    void wrapsAsQtDoes()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        Memo memo;
        memo.resize(kMemoSize);
        QPlainTextEdit stock;
        likeTheMemo(stock);
        memo.show();
        stock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        QVERIFY(QTest::qWaitForWindowExposed(&stock));
        memo.setText(text);
        QString plain = text;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        stock.setPlainText(plain);
        QCOMPARE(laidOutLines(memo), laidOutLines(stock));
        QCOMPARE(picture(memo), picture(stock));

        memo.setFocus();
        stock.setFocus();
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&memo), &stock}) {
            edit->moveCursor(QTextCursor::End);
            QTest::keyClicks(edit, typed);
        }
        QCOMPARE(laidOutLines(memo), laidOutLines(stock));
        QTRY_COMPARE(picture(memo), picture(stock));
    }

    // A big text scrolls as in a plain Qt editor that holds each line in a block of its own: the
    // scroll bar counts lines, and the cursor's end of the text comes into view.
    void scrollsAsQtDoes_data()
    {
        QTest::addColumn<bool>("setBeforeShow");
        QTest::addColumn<int>("widthAfter"); // 0: not resized
        QTest::newRow("set into the shown memo") << false << 0;
        QTest::newRow("set before it is shown") << true << 0;
        QTest::newRow("narrowed after it is set") << false << 150;
    }
    void scrollsAsQtDoes()
    {
        QFETCH(bool, setBeforeShow);
        QFETCH(int, widthAfter);
        const auto [text, plain] = numberedLines(6000);
        Memo memo;
        memo.resize(kMemoSize);
        QPlainTextEdit stock;
        likeTheMemo(stock);
        if (setBeforeShow) {
            memo.setText(text);
            stock.setPlainText(plain);
        }
        memo.show();
        stock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        QVERIFY(QTest::qWaitForWindowExposed(&stock));
        if (!setBeforeShow) {
            memo.setText(text);
            stock.setPlainText(plain);
        }
        if (widthAfter) {
            memo.resize(widthAfter, kMemoSize.height());
            stock.resize(widthAfter, kMemoSize.height());
        }
        QScrollBar* memoBar = memo.verticalScrollBar();
        QScrollBar* stockBar = stock.verticalScrollBar();
        QTRY_COMPARE(memoBar->maximum(), stockBar->maximum());

        memo.moveCursor(QTextCursor::End);
        stock.moveCursor(QTextCursor::End);
        QCOMPARE(memoBar->value(), stockBar->value());
        QCOMPARE(shownLines(memo), shownLines(stock));

        memoBar->setValue(memoBar->maximum() / 2);
        stockBar->setValue(stockBar->maximum() / 2);
        QCOMPARE(shownLines(memo), shownLines(stock));
    }

    // A big text goes into the document in parts; the memo then stands as a plain editor stands
    // after setPlainText: at the start, in view of the first lines, with nothing to undo.
    void bigTextStandsAsAfterSetPlainText_data()
    {
        QTest::addColumn<bool>("setBeforeShow");
        QTest::newRow("set into the shown memo") << false;
        QTest::newRow("set before it is shown") << true;
    }
    void bigTextStandsAsAfterSetPlainText()
    {
        QFETCH(bool, setBeforeShow);
        const NumberedLines lines = numberedLines(110'000);
        const QString& text = lines.text;
        const QString& plain = lines.plain;
        Memo memo;
        memo.resize(kMemoSize);
        QPlainTextEdit stock;
        likeTheMemo(stock);
        const auto set = [&] {
            memo.setText(text);
            stock.setPlainText(plain);
        };
        if (setBeforeShow)
            set();
        memo.show();
        stock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        QVERIFY(QTest::qWaitForWindowExposed(&stock));
        if (!setBeforeShow) {
            // Something typed before, which the new text leaves nothing to undo of.
            memo.setFocus();
            QTest::keyClicks(&memo, "typed");
            QVERIFY(memo.document()->isUndoAvailable());
            set();
        }
        QCOMPARE(memo.text(), text);
        QCOMPARE(memo.textCursor().position(), 0);
        QVERIFY(!memo.document()->isUndoAvailable());
        QVERIFY(!memo.document()->isModified());
        QScrollBar* memoBar = memo.verticalScrollBar();
        QScrollBar* stockBar = stock.verticalScrollBar();
        QTRY_COMPARE(memoBar->maximum(), stockBar->maximum());
        QCOMPARE(memoBar->value(), 0);
        QCOMPARE(shownLines(memo), shownLines(stock));
        memo.setFocus();
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.text(), text);
    }

    // Pasted text goes in where the cursor is, its line breaks as setText takes them.
    void pasteInsertsAtTheCursor_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a word") << "word"
                                << "beforewordafter";
        QTest::newRow("lines ended by LF") << "one\ntwo\n"
                                           << "beforeone\r\ntwo\r\nafter";
        QTest::newRow("7,000 lines")
            << QStringLiteral("pasted line\r\n").repeated(7000)
            << QStringLiteral("before") + QStringLiteral("pasted line\r\n").repeated(7000) +
                   QStringLiteral("after");
        QTest::newRow("7,000 lines ended by LF")
            << QStringLiteral("x\n").repeated(7000)
            << QStringLiteral("before") + QStringLiteral("x\r\n").repeated(7000) +
                   QStringLiteral("after");
    }
    void pasteInsertsAtTheCursor()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        Memo memo;
        memo.resize(kMemoSize);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memo.setText(QStringLiteral("beforeafter"));
        memo.setFocus();
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(&memo, Qt::Key_Right);
        QApplication::clipboard()->setText(pasted);
        memo.paste();
        QCOMPARE(memo.text(), expected);
        // The cursor stands after what was pasted.
        QTest::keyClicks(&memo, QStringLiteral("|"));
        QCOMPARE(memo.text(),
                 QString(expected).insert(expected.size() - 5, u'|')); // before "after"
        // One undo takes the typing back, the next one the paste.
        memo.undo();
        memo.undo();
        QCOMPARE(memo.text(), QStringLiteral("beforeafter"));
        QApplication::clipboard()->clear();
    }

    // A pasted word wider than the memo is broken inside: every character is on some line, and
    // no line is wider than the memo.
    void pastedLongWordWrapsInside()
    {
        Memo memo;
        memo.resize(kMemoSize);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        const QString word(1 << 20, u'x');
        QApplication::clipboard()->setText(word);
        memo.setFocus();
        memo.paste();
        QCOMPARE(memo.text(), word);
        const QList<std::pair<int, int>> lines = laidOutLines(memo);
        QVERIFY(lines.size() > 1000);
        int next = 0;
        for (const auto& [start, length] : lines) {
            QCOMPARE(start, next);
            next = start + length;
        }
        QCOMPARE(next, 1 << 20);
        const QTextLayout* layout = memo.document()->firstBlock().layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            QVERIFY(layout->lineAt(i).naturalTextWidth() <= memo.viewport()->width());
        QApplication::clipboard()->clear();
    }
};

MIVONEL_TEST_MAIN(tst_Memo)

#include "tst_memo.moc"
