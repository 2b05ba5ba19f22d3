// Mivonel — saving and loading message definitions through the editor's controls, on real files.
#include "definition/commandline.h"
#include "editorfixture.h"
#include "platform/core/paths.h"
#include "platform/core/timeformat.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using Type = testsupport::DialogRecorder::Type;

namespace {

// Adds to the shared fixture of the same name what these tests repeat: loading given bytes from a
// file, and reading the controls back as object names that compare directly with the strings in
// the data rows.
struct Editor : testsupport::Editor
{
    Editor() : testsupport::Editor(Show::No) {}

    // Writes the bytes as they are, then loads them the way a user's file would be. A failed
    // QVERIFY returns from this helper alone, not from the test that called it, so the load is
    // then skipped while the calling test runs on, already marked as failed.
    void loadContent(const QByteArray& content)
    {
        QVERIFY(testsupport::writeAll(inFile(), content));
        load(inFile());
    }
    // One fixed name for input, so that a test can load a file, save over the same path and
    // compare the bytes.
    QString inFile() const { return file(QStringLiteral("in.cfg")); }
    // Goes through the form's message definition rather than the check boxes, so it also reflects
    // the mode: Show ALL gives "ALL", where nine separate boxes would give their keywords one
    // after another.
    QString buttonsText() { return definition::buttonsText(form.messageDefinition().buttons); }
    // Object name of the selected message kind. With none selected the result is an empty string,
    // which equals no row's expected kind, so a lost selection fails the comparison.
    QString checkedKind() const
    {
        for (QRadioButton* r :
             {u->rbtnError, u->rbtnWarning, u->rbtnInformational, u->rbtnConfirmation})
            if (r->isChecked())
                return r->objectName();
        return QString();
    }
    QString buttonMode() const
    {
        for (QRadioButton* r : {u->rbtnNoButtons, u->rbtnDisplayButtons, u->rbtnShowAll})
            if (r->isChecked())
                return r->objectName();
        return QString();
    }
};

// A config file at path that exists but cannot be read as kind says; false when it cannot be made.
bool makeUnreadable(const QString& path, const QString& kind)
{
    // A valid definition, with values that differ from what the editor test sets up (text
    // "composed", Confirmation, 9 minutes). If a load did read it, the controls would show it.
    const QByteArray content("[Message1]\nText=new\nType=1\nTime=5\n");
    const QByteArray name = QFile::encodeName(path);
    // The FIFO is made and returned before the QFile below is opened, because opening a FIFO for
    // writing blocks until a reader appears.
    if (kind == "fifo")
        return ::mkfifo(name.constData(), 0644) == 0;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (kind == "oversized") {
        // A hole, then the content: 32 MiB and one byte.
        const qint64 head = 33554433 - content.size();
        // The content is 34 bytes, so the hole is 33554433 - 34 = 33554399 bytes and the file ends
        // one byte past 32 MiB. Where the file system supports holes, almost none of that takes up
        // disk space.
        return file.resize(head) && file.seek(head) && file.write(content) == content.size();
    }
    // Any other kind, in practice "mode 000", ends here. The mode is removed after the file is
    // open: permission is checked on opening, so bytes still buffered in the QFile reach the disk
    // when it closes.
    return file.write(content) == content.size() && ::chmod(name.constData(), 0) == 0;
}

// A file of the five keys as Save writes them, with the given Text, in an encoding: "UTF-8", or
// "UTF-16LE" and "UTF-16BE" behind their byte-order mark.
QByteArray savedFile(const QString& text, const QString& encoding)
{
    // Text goes in unescaped, and the lines end in CR LF, unlike those of a file Save creates. The
    // other values are fixed, so a test that compares a save with this must set Information, 5
    // minutes and the OK box, or load them first.
    const QString content = QStringLiteral("[Message1]\r\nText=") + text +
                            QStringLiteral("\r\nType=2\r\nDelay=TRUE\r\nTime=5\r\nButtons=OK\r\n");
    if (encoding == u"UTF-8")
        return content.toUtf8();
    // Any name other than "UTF-8" and "UTF-16BE" is written as little-endian.
    const bool bigEndian = encoding == u"UTF-16BE";
    QByteArray bytes;
    // Works on single UTF-16 units instead of using a text encoder, so an unpaired surrogate is
    // written as it stands and not replaced. The mark comes first: U+FEFF becomes the bytes FE FF
    // in big-endian order and FF FE in little-endian.
    for (const QChar c : QChar(0xFEFF) + content) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

// Tells whether a text has a UTF-16 unit that UTF-8 cannot express. An empty text has none.
bool holdsLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate directly followed by a low one is a valid pair, and the extra step
        // skips its second half. A surrogate reached otherwise is unpaired: in DC00 D800 x the
        // first unit is already a low one with nothing before it. The size check keeps a high
        // surrogate at the end from reading past the text.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// Rows shared by the editor test and the command-line test. The kind is the word makeUnreadable
// acts on, and "mode 000" is also what the two tests compare with before skipping as root. The
// reason is the end of the expected text "Unable to read <path>: <reason>."
void readErrorRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no read permission") << "mode 000"
                                        << "Permission denied";
    QTest::newRow("FIFO without a writer") << "fifo"
                                           << "not a regular file";
    QTest::newRow("over the size limit") << "oversized"
                                         << "larger than 32 MiB";
}

} // namespace

// Data columns keep their values in a QVariant, which needs these types registered with Qt's
// meta-type system. The macro specialises a Qt template, so it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Type)
Q_DECLARE_METATYPE(platform::DialogKind)

class tst_Config : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot after each test function and after each of its data rows, so a
    // failure here is reported against the row that has just run.
    void cleanup() { testsupport::checkNoWindowLeft(); }

    // Sets the controls as a user would and compares the whole file. No button mode is chosen:
    // checking Yes and No is enough to get YESNO, the keywords joined without a separator. A
    // position other than 0 gives Delay=TRUE.
    void writesTheDocumentedExample()
    {
        Editor e;
        e.u->rbtnWarning->setChecked(true);
        // The memo's text uses CR LF between lines. In the file a value has to stay on one line,
        // so the break is expected as a caret.
        e.u->Memo1->setText(QStringLiteral("Disk is almost full\r\nPlease tidy up"));
        e.u->chkYes->setChecked(true);
        e.u->chkNo->setChecked(true);
        e.u->TrackBar1->setPosition(5);
        e.save(e.file(QStringLiteral("msg.cfg")));
        QCOMPARE(testsupport::readAll(e.file(QStringLiteral("msg.cfg"))),
                 QByteArray("[Message1]\nText=Disk is almost full^Please tidy up\nType=1\n"
                            "Delay=TRUE\nTime=5\nButtons=YESNO\n"));
    }

    // Qt Test runs saveThenLoad once for each row added here, pairing the two by the _data suffix.
    // The names in the rows are object names, which the test looks up in the form.
    void saveThenLoad_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("minutes");     // -1: time mode
        QTest::addColumn<QString>("label");   // after loading a minutes delay
        QTest::addColumn<bool>("messageOn");  // chkMessage after loading
        QTest::addColumn<quint16>("buttons"); // the dialog's buttons from the loaded controls
        // The button values are bit sets. Yes and No give 0x3 here, while No and Ignore give 0x42
        // in the last row, so No is 0x2, Yes 0x1 and Ignore 0x40.
        QTest::newRow("warning, two lines, Yes No, 5 min")
            << "rbtnWarning"
            << "first\r\nsecond"
            << "rbtnDisplayButtons" << QStringList{"chkYes", "chkNo"} << 5 << "5 minutes" << true
            << quint16(0x3);
        QTest::newRow("information, no buttons, time")
            << "rbtnInformational"
            << "at noon"
            << "rbtnNoButtons" << QStringList{} << -1 << QString() << true << quint16(0);
        // Show ALL gives 0x4FF: bits 0 to 7 and bit 10, nine bits for the nine boxes. Position 0
        // stands for no delay.
        QTest::newRow("confirmation, all buttons, no delay")
            << "rbtnConfirmation"
            << "x"
            << "rbtnShowAll" << testsupport::allButtonBoxes() << 0 << "0 minutes" << true
            << quint16(0x4FF);
        // An empty text is saved as an empty Text value and loads as "no message": the check box
        // is cleared and the memo disabled. 60 is the top of the track bar, as the clamped 75 in
        // loadValues shows.
        QTest::newRow("error, No and Ignore, 60 min")
            << "rbtnError"
            << ""
            << "rbtnDisplayButtons" << QStringList{"chkNo", "chkIgnore"} << 60 << "60 minutes"
            << false << quint16(0x42);
    }
    void saveThenLoad()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, mode);
        QFETCH(QStringList, boxes);
        QFETCH(int, minutes);
        QFETCH(QString, label);
        QFETCH(bool, messageOn);
        QFETCH(quint16, buttons);
        // The first Editor is destroyed before the second one loads, so the file lies in the
        // system's temporary folder and not in an Editor's own. The process id keeps test runs
        // going on at the same time apart.
        const QString path = QDir::temp().filePath(
            QStringLiteral("mivonel-roundtrip-%1.cfg").arg(QCoreApplication::applicationPid()));
        // Dates are counted in days with the time of day as the fraction, so .5 is noon.
        const platform::DateTimeValue noon = 46000.5;
        {
            Editor e;
            // The lookup gives null for an unknown name and the result is used at once, so the
            // names in the rows must match controls of the form.
            e.form.findChild<QRadioButton*>(kind)->setChecked(true);
            e.u->Memo1->setText(text);
            e.form.findChild<QRadioButton*>(mode)->setChecked(true);
            for (const QString& b : boxes)
                e.form.findChild<QCheckBox*>(b)->setChecked(true);
            if (minutes < 0) {
                e.u->rbtnTime->setChecked(true);
                e.u->txtTime->setDateTime(noon);
            } else {
                e.u->TrackBar1->setPosition(minutes);
            }
            e.save(path);
        }
        Editor e;
        // Puts another day and another time, 6:00, in the picker before the load. The expected
        // 46100.5 can then come about only by joining this day with the noon from the file.
        e.u->txtTime->setDateTime(46100.25);
        e.load(path);
        // Removed before the first comparison, because a failed one returns from the function and
        // would leave the file in the shared temporary folder.
        QFile::remove(path);
        // No recorded dialog means that neither an error box nor a question appeared during the
        // load.
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        QCOMPARE(e.checkedKind(), kind);
        QCOMPARE(e.u->Memo1->text(), text);
        QCOMPARE(e.u->chkMessage->isChecked(), messageOn);
        QCOMPARE(e.u->Memo1->isEnabled(), messageOn);
        QCOMPARE(e.buttonMode(), mode);
        // Goes through all the boxes of the group and not just the expected ones, so that a box
        // wrongly checked by the load fails too.
        for (QCheckBox* b : e.u->GroupBox3->findChildren<QCheckBox*>())
            QCOMPARE(b->isChecked(), boxes.contains(b->objectName()));
        if (minutes < 0) {
            QVERIFY(e.u->rbtnTime->isChecked());
            QCOMPARE(e.u->txtTime->dateTime(), 46100.5); // the time of day, the date kept
            QCOMPARE(e.u->lblminutes->text(), QStringLiteral("minutes")); // left as it was
        } else {
            QVERIFY(e.u->rbtnMinutes->isChecked());
            QCOMPARE(e.u->TrackBar1->position(), minutes);
            QCOMPARE(e.u->lblminutes->text(), label);
            QCOMPARE(e.u->txtMinutes->text(), QStringLiteral("0")); // stays as it was
        }
        // Checks the loaded controls once more through the preview, where the boxes and the mode
        // together decide the buttons of the dialog shown.
        QCOMPARE(e.preview().buttons.bits(), buttons);
    }

    // What Save writes, byte for byte: a new file, and an existing one whose other sections, keys
    // and lines stay as they were.
    void saveWrites_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("messageOn");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("minutes");       // -1: time mode at 15:45:00
        QTest::addColumn<QByteArray>("before"); // empty: no such file
        QTest::addColumn<QByteArray>("expected");
        // Position 0 is saved as Delay=FALSE together with Time=0, so the Time key is present even
        // without a delay.
        QTest::newRow("no delay")
            << "rbtnError"
            << "hello" << true << "rbtnDisplayButtons" << QStringList{"chkOK"} << 0 << QByteArray()
            << QByteArray("[Message1]\nText=hello\nType=0\nDelay=FALSE\nTime=0\nButtons=OK\n");
        // Yes is checked but the buttons are hidden, so the Buttons value is empty: the mode
        // outweighs the boxes. The time of day takes the place of the minutes in the same Time
        // key.
        QTest::newRow("a time of day, buttons hidden")
            << "rbtnInformational"
            << "at\r\nnoon" << true << "rbtnNoButtons" << QStringList{"chkYes"} << -1
            << QByteArray()
            << QByteArray(
                   "[Message1]\nText=at^noon\nType=2\nDelay=TRUE\nTime=15:45:00\nButtons=\n");
        // Show ALL is saved as the single word ALL, although the row checks no box itself.
        QTest::newRow("all buttons, an hour, no text")
            << "rbtnConfirmation"
            << "" << true << "rbtnShowAll" << QStringList{} << 60 << QByteArray()
            << QByteArray("[Message1]\nText=\nType=3\nDelay=TRUE\nTime=60\nButtons=ALL\n");
        // The box for the All button has the keyword ALLBTN, which keeps it apart from ALL, the
        // word for the mode that shows all the buttons.
        QTest::newRow("the text is saved with its check box clear")
            << "rbtnWarning"
            << "kept" << false << "rbtnDisplayButtons" << QStringList{"chkHelp", "chkAll"} << 1
            << QByteArray()
            << QByteArray(
                   "[Message1]\nText=kept\nType=1\nDelay=TRUE\nTime=1\nButtons=HELPALLBTN\n");
        // The section and its keys are found whatever their case, and they keep their spelling and
        // place. The keys that were missing follow the section's last key, before the blank line,
        // in the order Type, Delay, Time. CR LF line ends stay, and the Text and Type of [Other]
        // are not touched.
        QTest::newRow("into a file with other sections and keys")
            << "rbtnWarning"
            << "new" << true << "rbtnDisplayButtons" << QStringList{"chkYes", "chkNo"} << 5
            << QByteArray("; written by hand\r\n[Other]\r\nText=keep\r\nType=9\r\n\r\n"
                          "[message1]\r\ntext=old\r\nTitle=mine\r\nbuttons=OK\r\n\r\n"
                          "[Last]\r\nX=1\r\n")
            << QByteArray("; written by hand\r\n[Other]\r\nText=keep\r\nType=9\r\n\r\n"
                          "[message1]\r\ntext=new\r\nTitle=mine\r\nbuttons=YESNO\r\nType=1\r\n"
                          "Delay=TRUE\r\nTime=5\r\n\r\n[Last]\r\nX=1\r\n");
        // The old values must not show through: the time of day becomes 0 and ALL becomes empty,
        // because the Display mode with no box checked names no button.
        QTest::newRow("over a saved definition")
            << "rbtnError"
            << "second" << true << "rbtnDisplayButtons" << QStringList{} << 0
            << QByteArray("[Message1]\nText=first\nType=2\nDelay=TRUE\nTime=15:45:00\n"
                          "Buttons=ALL\n")
            << QByteArray("[Message1]\nText=second\nType=0\nDelay=FALSE\nTime=0\nButtons=\n");
    }
    void saveWrites()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, messageOn);
        QFETCH(QString, mode);
        QFETCH(QStringList, boxes);
        QFETCH(int, minutes);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, expected);
        Editor e;
        e.form.findChild<QRadioButton*>(kind)->setChecked(true);
        e.u->Memo1->setText(text);
        e.u->chkMessage->setChecked(messageOn);
        for (const QString& b : boxes)
            e.form.findChild<QCheckBox*>(b)->setChecked(true);
        // The mode is chosen after the boxes, the other way round from saveThenLoad, so the row
        // that hides the buttons does so with Yes already checked.
        e.form.findChild<QRadioButton*>(mode)->setChecked(true);
        if (minutes < 0) {
            e.u->rbtnTime->setChecked(true);
            // 15:45 is 56700 seconds, and 56700 / 86400 = 0.65625 of a day.
            e.u->txtTime->setDateTime(46000.0 + (15 * 3600 + 45 * 60) / 86400.0);
        } else {
            e.u->TrackBar1->setPosition(minutes);
        }
        const QString path = e.file(QStringLiteral("msg.cfg"));
        // Without earlier content the file is not created at all, so that Save has to make it.
        if (!before.isEmpty())
            QVERIFY(testsupport::writeAll(path, before));
        // Through the Save command, its file dialog answered with the path.
        e.fixture.recorder.fileAnswers = {path};
        QTest::mouseClick(e.u->btnSave, Qt::LeftButton);
        // A single entry, the file dialog itself: the save raised no error box and asked nothing
        // further.
        QCOMPARE(e.fixture.recorder.entries.size(), 1);
        QCOMPARE(e.fixture.recorder.entries[0].type, Type::SaveFile);
        QCOMPARE(testsupport::readAll(path), expected);
    }

    void loadValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("buttons"); // ButtonsText after loading
        QTest::addColumn<QString>("mode");
        // Names of sections and keys match in any case, but the Delay value does not: "true" is
        // not TRUE, so the 30 minutes are ignored and the position is 0.
        QTest::newRow("lower-case delay is no delay")
            << QByteArray("[Message1]\nType=1\nDelay=true\nTime=30\nButtons=OK\n") << "rbtnWarning"
            << 0 << "0 minutes"
            << "OK"
            << "rbtnDisplayButtons";
        // The position stops at 60 while the label shows the number from the file. There is no
        // Delay key either, and the Time value still counts, so a missing Delay is not read as
        // FALSE.
        QTest::newRow("75 minutes clamps")
            << QByteArray("[Message1]\nType=0\nTime=75\n") << "rbtnError" << 60 << "75 minutes"
            << ""
            << "rbtnNoButtons"; // no Buttons: the editor's own, none, is read
        // -5 is a valid integer and raises no error: the position is held at 0 and the label keeps
        // -5. The word IGNORE contains the letters NO, and the expected buttons show that this
        // must not check the No box.
        QTest::newRow("negative minutes")
            << QByteArray("[Message1]\nType=2\nTime=-5\nButtons=IGNORE\n") << "rbtnInformational"
            << 0 << "-5 minutes"
            << "IGNORE"
            << "rbtnDisplayButtons";
        // Numbers may be hexadecimal, written with 0x or $. $1E is 30 for the track bar, while the
        // label repeats the text of the file. In NOIGNORE the leading NO is a keyword of its own,
        // so both boxes are checked.
        QTest::newRow("hexadecimal minutes and type")
            << QByteArray("[message1]\ntype=0x3\ntime=$1E\nbuttons=NOIGNORE\n")
            << "rbtnConfirmation" << 30 << "$1E minutes"
            << "NOIGNORE"
            << "rbtnDisplayButtons";
        // 7 is a number, so it is not reported as a Type error, but it belongs to no kind. The
        // kind stays at Error, the one selected before the load.
        QTest::newRow("Type 7 changes no kind")
            << QByteArray("[Message1]\nType=7\nTime=1\n") << "rbtnError" << 1 << "1 minutes"
            << ""
            << "rbtnNoButtons";
        QTest::newRow("empty Buttons hides them")
            << QByteArray("[Message1]\nType=1\nTime=2\nButtons=\n") << "rbtnWarning" << 2
            << "2 minutes"
            << ""
            << "rbtnNoButtons";
        // Keywords are matched in upper case only. A value that is not empty but names nothing
        // leaves the Display mode with no box checked, whereas an empty value switches to Hide
        // Buttons.
        QTest::newRow("lower-case all names nothing")
            << QByteArray("[Message1]\nType=1\nTime=2\nButtons=all\n") << "rbtnWarning" << 2
            << "2 minutes"
            << ""
            << "rbtnDisplayButtons";
        QTest::newRow("ALL selects Show ALL")
            << QByteArray("[Message1]\nType=1\nTime=2\nButtons=ALL\n") << "rbtnWarning" << 2
            << "2 minutes"
            << "ALL"
            << "rbtnShowAll";
        // The value ends in ALLBTN and so contains the letters ALL, yet it must select single
        // boxes in the Display mode and not Show ALL.
        QTest::newRow("every keyword")
            << QByteArray("[Message1]\nType=1\nTime=2\n"
                          "Buttons=YESNOOKCANCELHELPABORTRETRYIGNOREALLBTN\n")
            << "rbtnWarning" << 2 << "2 minutes"
            << "YESNOOKCANCELHELPABORTRETRYIGNOREALLBTN"
            << "rbtnDisplayButtons";
        // The mark before the section name and the spaces around 4 are not part of the values. In
        // the literal, the hexadecimal escape \xBF ends at the bracket, which is no hexadecimal
        // digit.
        QTest::newRow("byte-order mark and CR LF")
            << QByteArray("\xEF\xBB\xBF[Message1]\r\nType=3\r\nTime= 4 \r\nButtons=HELP\r\n")
            << "rbtnConfirmation" << 4 << "4 minutes"
            << "HELP"
            << "rbtnDisplayButtons";
    }
    void loadValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(int, position);
        QFETCH(QString, label);
        QFETCH(QString, buttons);
        QFETCH(QString, mode);
        Editor e;
        e.loadContent(content);
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        QCOMPARE(e.checkedKind(), kind);
        QCOMPARE(e.u->TrackBar1->position(), position);
        QCOMPARE(e.u->lblminutes->text(), label);
        // The minutes field and the tool tip keep their starting values: a load moves the track
        // bar and writes the label, but leaves these two alone.
        QCOMPARE(e.u->txtMinutes->text(), QStringLiteral("0"));
        QCOMPARE(e.u->TrackBar1->toolTip(), QStringLiteral("0 minutes"));
        QCOMPARE(e.buttonsText(), buttons);
        QCOMPARE(e.buttonMode(), mode);
        QVERIFY(!e.u->chkMessage->isChecked()); // no Text: cleared
    }

    // A load over boxes the user had checked: the text and the buttons it leaves.
    void loadOverTheEditorsState_data()
    {
        QTest::addColumn<QStringList>("checkedBefore");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("messageOn");
        QTest::addColumn<QString>("buttons"); // ButtonsText after loading
        // The boxes are checked as Retry, then OK, but the text comes out as OKRETRY: the order of
        // the keywords is fixed and does not follow the clicks.
        QTest::newRow("no Buttons key keeps the editor's buttons")
            << QStringList{"chkRetry", "chkOK"}
            << QByteArray("[Message1]\nText=t\nType=1\nTime=3\n") << "t" << true << "OKRETRY";
        QTest::newRow("a caret becomes a line break")
            << QStringList{} << QByteArray("[Message1]\nText=a^b\nType=1\nTime=1\n") << "a\r\nb"
            << true << "";
        // The two missing keys act differently: without Text the memo is emptied and its check box
        // cleared, but without Buttons the Yes checked by the user stays.
        QTest::newRow("no Text clears the message check box")
            << QStringList{"chkYes"} << QByteArray("[Message1]\nType=1\nTime=1\n") << "" << false
            << "YES";
        QTest::newRow("Buttons replace the editor's")
            << QStringList{"chkYes", "chkAll"}
            << QByteArray("[Message1]\nText=t\nType=1\nTime=1\nButtons=CANCEL\n") << "t" << true
            << "CANCEL";
    }
    void loadOverTheEditorsState()
    {
        QFETCH(QStringList, checkedBefore);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        QFETCH(bool, messageOn);
        QFETCH(QString, buttons);
        Editor e;
        for (const QString& b : checkedBefore)
            e.form.findChild<QCheckBox*>(b)->setChecked(true);
        e.loadContent(content);
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        QCOMPARE(e.u->Memo1->text(), text);
        QCOMPARE(e.u->chkMessage->isChecked(), messageOn);
        QCOMPARE(e.buttonsText(), buttons);
    }

    // A load over a button mode the user chose: the first box it clears leaves Show ALL, then the
    // Buttons value decides, a keyword choosing Display also over Hide Buttons.
    void loadOverAButtonMode_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QByteArray>("buttons");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("boxes");
        const QStringList nine = testsupport::allButtonBoxes();
        QTest::newRow("Show ALL, no keyword") << "rbtnShowAll" << QByteArray("Buttons=all\n")
                                              << "rbtnDisplayButtons" << QStringList{};
        QTest::newRow("Show ALL, one keyword") << "rbtnShowAll" << QByteArray("Buttons=CANCEL\n")
                                               << "rbtnDisplayButtons" << QStringList{"chkCancel"};
        QTest::newRow("Show ALL, ALL")
            << "rbtnShowAll" << QByteArray("Buttons=ALL\n") << "rbtnShowAll" << nine;
        QTest::newRow("Show ALL, empty")
            << "rbtnShowAll" << QByteArray("Buttons=\n") << "rbtnNoButtons" << QStringList{};
        // With no Buttons key, the editor's own value is used in its place. That value is ALL
        // here, so the load ends where it started, in Show ALL with the nine boxes checked.
        QTest::newRow("Show ALL, no Buttons key: read back")
            << "rbtnShowAll" << QByteArray() << "rbtnShowAll" << nine;
        QTest::newRow("Hide Buttons, one keyword") << "rbtnNoButtons" << QByteArray("Buttons=OK\n")
                                                   << "rbtnDisplayButtons" << QStringList{"chkOK"};
        // "ok" in lower case is no keyword, so nothing switches the mode to Display and the
        // buttons stay hidden.
        QTest::newRow("Hide Buttons, no keyword")
            << "rbtnNoButtons" << QByteArray("Buttons=ok\n") << "rbtnNoButtons" << QStringList{};
    }
    void loadOverAButtonMode()
    {
        QFETCH(QString, before);
        QFETCH(QByteArray, buttons);
        QFETCH(QString, mode);
        QFETCH(QStringList, boxes);
        Editor e;
        e.form.findChild<QRadioButton*>(before)->setChecked(true);
        // The row's Buttons line comes last. An empty one leaves the key out altogether, which is
        // not the same as "Buttons=" with no value.
        e.loadContent("[Message1]\nText=t\nType=1\nTime=3\n" + buttons);
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        QCOMPARE(e.buttonMode(), mode);
        for (QCheckBox* b : e.u->GroupBox3->findChildren<QCheckBox*>()) {
            // Names the box in the failure message, since the same line checks all the boxes of
            // the group.
            QVERIFY2(b->isChecked() == boxes.contains(b->objectName()),
                     qPrintable(b->objectName()));
            // The boxes are disabled under Hide Buttons and enabled in the other two modes, Show
            // ALL included.
            QCOMPARE(b->isEnabled(), mode != u"rbtnNoButtons");
        }
    }

    void editorLoadIsAllOrNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no such file
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("then"); // the exception box after it, if any
        const QString typeError =
            QStringLiteral("Type Of message is incorrect. Never modify the config file manually!");
        // The path is known only once the test has its folder, so %1 marks its place until then.
        QTest::newRow("no such file")
            << QByteArray() << Type::Message << "File %1 does not exist." << QString();
        QTest::newRow("no Type") << QByteArray("[Message1]\nText=new\nTime=5\n") << Type::Message
                                 << typeError << QString();
        QTest::newRow("Type not a number") << QByteArray("[Message1]\nText=new\nType=x\nTime=5\n")
                                           << Type::Message << typeError << QString();
        QTest::newRow("bad minutes")
            << QByteArray("[Message1]\nText=new\nType=1\nTime=5x\n") << Type::Exception
            << "'5x' is not a valid integer value." << QString();
        // A value in the form of a time gets its own message, whereas "5x" and "bad" are reported
        // as wrong integers.
        QTest::newRow("bad time") << QByteArray("[Message1]\nText=new\nType=1\nTime=25:00:00\n")
                                  << Type::Exception << "'25:00:00' is not a valid time."
                                  << QString();
        // Two errors in one file: the Type message does not stop the load, which goes on to Time
        // and reports that as well. Even so, none of the file's values may reach the controls.
        QTest::newRow("Type reported before Time")
            << QByteArray("[Message1]\nText=new\nType=q\nTime=bad\n") << Type::Message << typeError
            << "'bad' is not a valid integer value.";
    }
    void editorLoadIsAllOrNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(Type, type);
        QFETCH(QString, message);
        QFETCH(QString, then);
        Editor e;
        // Text, kind, button mode and position are all set to values that the rows' files do not
        // hold, so a load that applied part of a file before failing would show in the checks at
        // the end.
        e.u->Memo1->setText(QStringLiteral("composed"));
        e.u->rbtnConfirmation->setChecked(true);
        e.u->rbtnShowAll->setChecked(true);
        e.u->TrackBar1->setPosition(9);
        const QString path = e.file(QStringLiteral("in.cfg"));
        if (content.isEmpty())
            e.load(path);
        else
            e.loadContent(content);
        QCOMPARE(e.fixture.recorder.entries.size(), then.isEmpty() ? 1 : 2);
        const auto entry = e.fixture.recorder.entries[0];
        QCOMPARE(entry.type, type);
        // Filled in only where there is a place marker, because QString::arg prints a warning when
        // it finds none.
        QCOMPARE(entry.text, message.contains(QStringLiteral("%1")) ? message.arg(path) : message);
        if (entry.type == Type::Message) {
            QCOMPARE(entry.kind, platform::DialogKind::Error);
            QCOMPARE(entry.buttons.bits(), quint16(0x4)); // OK alone
        }
        if (!then.isEmpty()) {
            QCOMPARE(e.fixture.recorder.entries[1].type, Type::Exception);
            QCOMPARE(e.fixture.recorder.entries[1].text, then);
        }
        // In the editor a failed load leaves the program running. The same kinds of error on the
        // command line end it with status 1, as the tests further down check.
        QVERIFY(!e.fixture.app().terminated());
        QCOMPARE(e.u->Memo1->text(), QStringLiteral("composed"));
        QVERIFY(e.u->rbtnConfirmation->isChecked());
        QVERIFY(e.u->rbtnShowAll->isChecked());
        QCOMPARE(e.u->TrackBar1->position(), 9);
        // Moving the track bar from code leaves the label at "minutes", so any other text here
        // would have come from the failed load.
        QCOMPARE(e.u->lblminutes->text(), QStringLiteral("minutes"));
    }

    void editorLoadKeepsTheStateOnReadErrors_data() { readErrorRows(); }
    void editorLoadKeepsTheStateOnReadErrors()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Permission bits do not stop root from reading, so the expected error would not occur.
        if (kind == "mode 000" && ::geteuid() == 0)
            QSKIP("root reads a file without read permission");
        Editor e;
        e.u->Memo1->setText(QStringLiteral("composed"));
        e.u->rbtnConfirmation->setChecked(true);
        e.u->TrackBar1->setPosition(9);
        const QString path = e.file(QStringLiteral("in.cfg"));
        QVERIFY(makeUnreadable(path, kind));
        e.load(path);
        const auto& entries = e.fixture.recorder.entries;
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].type, Type::Exception);
        QCOMPARE(entries[0].text, "Unable to read " + path + ": " + reason + ".");
        QVERIFY(!e.fixture.app().terminated());
        QCOMPARE(e.u->Memo1->text(), QStringLiteral("composed"));
        // Setting the text above also checked this box, and a failed load must not clear it the
        // way a file without Text does.
        QVERIFY(e.u->chkMessage->isChecked());
        QVERIFY(e.u->rbtnConfirmation->isChecked());
        QCOMPARE(e.u->TrackBar1->position(), 9);
        QCOMPARE(e.u->lblminutes->text(), QStringLiteral("minutes"));
    }

    void commandLineReadErrorEndsWithStatus1_data() { readErrorRows(); }
    void commandLineReadErrorEndsWithStatus1()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind == "mode 000" && ::geteuid() == 0)
            QSKIP("root reads a file without read permission");
        // The folder can be removed even with the mode 000 file in it, because deleting a file
        // needs permission on the folder and not on the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("msg.cfg"));
        QVERIFY(makeUnreadable(path, kind));
        // The path follows /c directly, without a space, as one argument. The fixture comes before
        // the form, so that the application state it sets up is there when the form is built and
        // outlives it.
        testsupport::AppFixture fixture({"/c" + path});
        TfrmMain form;
        platform::runGuarded([&] { form.startUp(); });
        const auto& entries = fixture.recorder.entries;
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].type, Type::Exception);
        QCOMPARE(entries[0].text, "Unable to read " + path + ": " + reason + ".");
        // The read error has to end the program, not just be shown: a command-line start has no
        // user at the controls to choose another file.
        QVERIFY(fixture.app().terminated());
        QCOMPARE(fixture.app().exitStatus(), 1);
    }

    // A Type error in command-line mode ends the program without the configured message, also
    // when the load goes on to start the timer.
    void commandLineTypeError_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("shown"); // "message: text" or "exception: text", in order
        QTest::addColumn<bool>("timerStarted");
        const QString typeError = QStringLiteral(
            "message: Type Of message is incorrect. Never modify the config file manually!");
        // The file has no Type key and a wrong Time. Both errors are reported in that order, and
        // the load fails before it reaches the timer.
        QTest::newRow("a bad Time after it still reports its own error")
            << QByteArray("[Message1]\nText=hello\nTime=zz\n")
            << QStringList{typeError, "exception: 'zz' is not a valid integer value."} << false;
        // Time=0 is valid, so apart from the missing Type the load succeeds and starts the timer.
        // The one entry expected shows that "hello" is not delivered.
        QTest::newRow("the request to end wins over the timer")
            << QByteArray("[Message1]\nText=hello\nTime=0\n") << QStringList{typeError} << true;
    }
    void commandLineTypeError()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, shown);
        QFETCH(bool, timerStarted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.cfg"));
        QVERIFY(testsupport::writeAll(path, content));
        testsupport::AppFixture fixture({"/c" + path});
        TfrmMain form;
        // Looked up before startUp, so that the test can tell whether the load started it and wait
        // for it to stop.
        auto* timer = form.findChild<platform::MessageTimer*>(QStringLiteral("Timer2"));
        QVERIFY(timer);
        platform::runGuarded([&] { form.startUp(); });
        QVERIFY(fixture.app().terminated());
        QCOMPARE(fixture.app().exitStatus(), 1);
        QCOMPARE(timer->enabled(), timerStarted);
        // A started timer stops on its first tick, which finds the program ending; only then is
        // it certain that the tick delivered nothing.
        QTRY_VERIFY(!timer->enabled());
        // Collected after the timer has stopped, so a message wrongly delivered by its tick would
        // appear as an extra entry and fail the comparison.
        QStringList seen;
        for (const auto& entry : fixture.recorder.entries)
            seen << (entry.type == Type::Exception ? QStringLiteral("exception: ")
                                                   : QStringLiteral("message: ")) +
                        entry.text;
        QCOMPARE(seen, shown);
    }

    // The command line shows what it loaded, once the timer has ticked, and ends with status 0.
    void commandLineDelivers_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<platform::DialogKind>("kind");
        QTest::addColumn<quint16>("buttons");
        // 0xC is OK, 0x4, and Cancel, 0x8. Delay=FALSE makes the Time key unnecessary.
        QTest::newRow("a caret is a line break; OK and Cancel")
            << QByteArray("[Message1]\nText=Lunch^now\nType=2\nDelay=FALSE\nButtons=OKCANCEL\n")
            << "Lunch\r\nnow" << platform::DialogKind::Information << quint16(0xC);
        // 1279 is 255 + 1024, the same nine bits as 0x4FF above. Without Text the dialog is still
        // shown, with an empty message.
        QTest::newRow("ALL is the nine buttons; no Text, no message")
            << QByteArray("[Message1]\nType=0\nDelay=FALSE\nButtons=ALL\n") << ""
            << platform::DialogKind::Error << quint16(1279);
        QTest::newRow("NO before IGNORE counts")
            << QByteArray("[Message1]\nText=x\nType=1\nDelay=FALSE\nButtons=NOIGNORE\n") << "x"
            << platform::DialogKind::Warning << quint16(0x42);
        QTest::newRow("empty Buttons: none")
            << QByteArray("[Message1]\nText=x\nType=3\nDelay=FALSE\nButtons=\n") << "x"
            << platform::DialogKind::Confirmation << quint16(0);
    }
    void commandLineDelivers()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        QFETCH(platform::DialogKind, kind);
        QFETCH(quint16, buttons);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.cfg"));
        QVERIFY(testsupport::writeAll(path, content));
        testsupport::AppFixture fixture({"/c" + path});
        TfrmMain form;
        platform::runGuarded([&] { form.startUp(); });
        QVERIFY(fixture.recorder.entries.isEmpty()); // not before the timer's tick
        // Runs the event loop until the timer has ticked and the message is recorded, or the wait
        // times out. The next line then makes sure that nothing else was shown beside it.
        QTRY_COMPARE(fixture.recorder.ofType(Type::Message).size(), 1);
        QCOMPARE(fixture.recorder.entries.size(), 1);
        const auto shown = fixture.recorder.entries[0];
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.kind, kind);
        QCOMPARE(shown.buttons.bits(), buttons);
        QVERIFY(fixture.app().terminated());
        QCOMPARE(fixture.app().exitStatus(), 0);
    }

    void timeOfDayInTheUsersFormat_data()
    {
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("24-hour") << false << QByteArray("Time=15:45:00");
        // The hour has no leading zero here, while the en_US row further down expects 03. The
        // format in force decides, not a fixed layout.
        QTest::newRow("12-hour") << true << QByteArray("Time=3:45:00 PM");
    }
    void timeOfDayInTheUsersFormat()
    {
        QFETCH(bool, twelveHour);
        QFETCH(QByteArray, stored);
        const platform::TimeFormat format = twelveHour ? platform::TimeFormat::twelveHourUs()
                                                       : platform::TimeFormat::twentyFourHour();
        Editor e;
        testsupport::ScopedTimeFormat pinned(format);
        e.u->rbtnTime->setChecked(true);
        e.u->txtTime->setDateTime(46000.0 + (15 * 3600 + 45 * 60) / 86400.0);
        const QString path = e.file(QStringLiteral("at.cfg"));
        e.save(path);
        // The line end is part of the search, so the stored value must end there and cannot be the
        // start of a longer one.
        QVERIFY(testsupport::readAll(path).contains(stored + '\n'));

        // Back to minutes, with another day at 6:00 in the picker, so the load has to restore both
        // the mode and the time of day.
        e.u->rbtnMinutes->setChecked(true);
        e.u->txtTime->setDateTime(46001.25);
        e.load(path);
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        QVERIFY(e.u->rbtnTime->isChecked());
        // Compared in whole seconds, since a fraction of a day in floating point need not be
        // exact. 56700 seconds is 15:45, counted from the start of the picker's own day, 46001.
        QCOMPARE(qRound64(e.u->txtTime->dateTime() * 86400.0), qRound64(46001.0 * 86400) + 56700);
    }

    // Saved where the separator is not a colon, a time of day reads back as itself, in the
    // editor and as the command line reads it.
    void timeOfDayRoundTripInLocales_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("stored"); // 15:45:07 as the locale writes it
        QTest::newRow("C") << QByteArray("C.UTF-8") << QByteArray("Time=15:45:07");
        QTest::newRow("en_US") << QByteArray("en_US") << QByteArray("Time=03:45:07 PM");
        QTest::newRow("de_DE") << QByteArray("de_DE") << QByteArray("Time=15:45:07");
        // Here the parts are separated by dots, so a stored time of day cannot be told from
        // minutes by a colon alone.
        QTest::newRow("fi_FI") << QByteArray("fi_FI") << QByteArray("Time=15.45.07");
        // The file is expected to hold plain colons, without the units named in the row's title.
        QTest::newRow("ko_KR, units after each part")
            << QByteArray("ko_KR") << QByteArray("Time=15:45:07");
    }
    void timeOfDayRoundTripInLocales()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, stored);
        const auto format = testsupport::timeFormatOfLocale(locale);
        // Checked before the format is used below: without it there is nothing to pin, and the row
        // fails with this reason.
        QVERIFY2(format, "localedef cannot build the locale");
        Editor e;
        testsupport::ScopedTimeFormat pinned(*format);
        e.u->rbtnTime->setChecked(true);
        e.u->txtTime->setDateTime(46000.0 + (15 * 3600 + 45 * 60 + 7) / 86400.0);
        const QString path = e.file(QStringLiteral("at.cfg"));
        e.save(path);
        // The second argument prints the whole file on failure, which shows how the time was
        // really written.
        QVERIFY2(testsupport::readAll(path).contains(stored + '\n'),
                 testsupport::readAll(path).constData());

        // 54000 + 2700 + 7 = 56707 seconds. Unlike 15:45 exactly, this is no exact binary fraction
        // of a day, hence the rounding in the comparisons.
        const qint64 ofDay = 15 * 3600 + 45 * 60 + 7;
        e.u->rbtnMinutes->setChecked(true);
        e.u->txtTime->setDateTime(46001.25);
        e.load(path);
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        QVERIFY(e.u->rbtnTime->isChecked());
        QCOMPARE(qRound64(e.u->txtTime->dateTime() * 86400.0), qRound64(46001.0 * 86400) + ofDay);

        // The command line keeps the stored date of the value it starts from.
        testsupport::AppFixture commandLine({"/c" + path});
        TfrmMain form;
        platform::runGuarded([&] { form.startUp(); });
        QVERIFY(commandLine.recorder.entries.isEmpty());
        // Read straight after startUp, without running the event loop, so the values are those the
        // command line took from the file, before any timer tick.
        const definition::EditorState read = form.messageDefinition();
        QCOMPARE(read.delayMode, definition::DelayMode::Time);
        // A default EditorState supplies the date: rounding its value down drops the time of day,
        // and the 56707 seconds from the file are added.
        QCOMPARE(qRound64(read.displayTime * 86400.0),
                 qRound64(std::floor(definition::EditorState().displayTime) * 86400) + ofDay);
    }

    // Load, then Save with no edit: the file comes back byte for byte, the Text with every
    // character that the memo shows as a line break, and UTF-16 units that pair with none. (UTF-8
    // has no form for an unpaired surrogate.)
    void loadThenSaveKeepsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");
        const auto units = [](std::initializer_list<char16_t> list) {
            QString s;
            for (const char16_t c : list)
                s.append(QChar(c));
            return s;
        };
        // U+2028, U+2029, U+FDD0 and U+FDD1 are characters that QTextDocument gives a meaning of
        // its own, the last two marking the borders of frames. The carets beside them check that a
        // caret and such a character remain distinct. In the last text, D83D and DE00 would form
        // one character if the separator between them were lost.
        const std::pair<const char*, QString> texts[] = {
            {"line separator", QStringLiteral("a\u2028b")},
            {"paragraph separator", QStringLiteral("a\u2029b")},
            {"noncharacters FDD0 and FDD1", QStringLiteral("\uFDD0a\uFDD1")},
            {"separators beside carets", QStringLiteral("^\u2028^x\u2029\u2029^")},
            {"6,000 line separators", QStringLiteral("x\u2028").repeated(6000)},
            {"NUL, object replacement, U+FEFF, no-break space, tab",
             QStringView(u"a\0b\uFFFCc\uFEFFd\u00A0e\tf", 12).toString()},
            {"a character outside the first plane", QStringLiteral("\U0001F600 ok")},
            {"lone high surrogate", units({u'a', 0xD800, u'b'})},
            {"lone low surrogate at the end", units({u'a', 0xDC00})},
            {"low before high", units({0xDC00, 0xD800, u'x'})},
            {"lone surrogates beside separators", units({0xD83D, 0x2028, 0xDE00, 0xFDD0})},
        };
        for (const QString encoding : {"UTF-8", "UTF-16LE", "UTF-16BE"}) {
            for (const auto& [name, text] : texts) {
                // Leaves out the four texts with unpaired surrogates. Of the eleven texts UTF-8
                // gets seven, including the one outside the first plane, which is a proper pair,
                // and each UTF-16 form gets all eleven: 29 rows.
                if (encoding == u"UTF-8" && holdsLoneSurrogate(text))
                    continue;
                QTest::addRow("%s, %s", qPrintable(encoding), name) << text << encoding;
            }
        }
    }
    void loadThenSaveKeepsTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        const QByteArray file = savedFile(text, encoding);
        Editor e;
        e.loadContent(file);
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        e.save(e.inFile());
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        // Compares the whole file, so the encoding, the byte-order mark, the line ends and the
        // other four keys must come back as well as the text.
        QCOMPARE(testsupport::readAll(e.inFile()), file);
    }

    // Once the user edits the text, the memo holds what it shows: each of those characters is a
    // line break, saved as a caret.
    void anEditedTextSavesWhatTheMemoShows()
    {
        Editor e;
        e.loadContent(savedFile(QStringLiteral("a\u2028b\uFDD0c"), QStringLiteral("UTF-8")));
        // Works on the memo's document as typing does, rather than replacing the whole text.
        QTextCursor cursor(e.u->Memo1->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("!"));
        e.save(e.inFile());
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        // The edit adds one character at the end, yet the two separators before it become carets
        // as well: after an edit the text is saved from the memo as a whole and no longer as it
        // was loaded.
        QCOMPARE(testsupport::readAll(e.inFile()),
                 savedFile(QStringLiteral("a^b^c!"), QStringLiteral("UTF-8")));
    }

    // Qt's own file dialog shows a name that is not UTF-8 with U+FFFD; the file chosen under that
    // name is the one loaded, and the one saved over.
    void fileDialogsOpenTheFileChosen_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Load") << false;
        QTest::newRow("Save") << true;
    }
    void fileDialogsOpenTheFileChosen()
    {
        QFETCH(bool, save);
        Editor e;
        // The path is kept as bytes. The lone byte E9 in the file name is not valid UTF-8, so a
        // QString could not carry the name to the disk and back.
        const QByteArray folder = QFile::encodeName(e.dir.path()) + '/';
        // Declared after the Editor and therefore destroyed before it, while the folder still
        // exists.
        const testsupport::FolderEmptier emptier(folder);
        const QByteArray name = folder + "latin\xe9.cfg";
        QVERIFY(testsupport::writeRaw(
            name, savedFile(QStringLiteral("from the file"), QStringLiteral("UTF-8"))));
        // Takes the recorder out of the way, so that the buttons open real dialogs, which the
        // timer below operates.
        platform::DialogService::setCurrent(nullptr);
        const QString shown = e.dir.path() + QStringLiteral("/latin\uFFFD.cfg");
        bool chosen = false;
        QString unexpected; // the title of any other dialog, which is closed
        int tries = 0;
        QTimer timer;
        // The click further down does not return while a dialog is open. This handler therefore
        // runs inside the dialog's own event loop and has to see to it that every dialog gets
        // closed, or the test would hang.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // Closes a modal window that is no file dialog, and also anything that opens after the
            // choice was made, such as a question about replacing the file. Its title makes the
            // test fail at the end.
            if (!dialog || chosen) {
                unexpected = modal->windowTitle();
                modal->close();
                return;
            }
            // The name goes where a click on the file in the list puts it. The dialog selects its
            // first name once it has read the folder: until the name chosen holds, it is put
            // there again.
            if (dialog->selectedFiles().value(0) != shown) {
                // At one try every 10 ms, this gives up after roughly five seconds and rejects the
                // dialog, so that the click returns and the test can fail.
                if (++tries > 500) {
                    unexpected = QStringLiteral("a file dialog that does not take the name");
                    dialog->reject();
                    return;
                }
                dialog->setDirectory(e.dir.path());
                // This is the object name of the name field in Qt's own file dialog. Where it is
                // not found nothing is entered, and the tries run out.
                if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(QStringLiteral("latin\uFFFD.cfg"));
                // Does not accept at once: the next tick checks first that the dialog still holds
                // the name.
                return;
            }
            // Set before accepting, because accepting may itself open a further dialog, which the
            // next tick must treat as unexpected.
            chosen = true;
            // QFileDialog declares accept as protected, but in QDialog it is public. The function
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
        });
        timer.start(10);
        if (save) {
            // These values match the fixed keys of savedFile: Type=2, Buttons=OK and Time=5. The
            // CR LF line ends come from the file being saved over.
            e.u->Memo1->setText(QStringLiteral("saved"));
            e.u->rbtnInformational->setChecked(true);
            e.u->chkOK->setChecked(true);
            e.u->TrackBar1->setPosition(5);
            e.u->btnSave->click();
        } else {
            e.u->btnLoad->click();
        }
        timer.stop();
        QVERIFY(chosen);
        QCOMPARE(unexpected, QString());
        if (save)
            QCOMPARE(testsupport::readRaw(name),
                     savedFile(QStringLiteral("saved"), QStringLiteral("UTF-8")));
        else
            QCOMPARE(e.u->Memo1->text(), QStringLiteral("from the file"));
        // The folder must hold this one name, byte for byte. A save under the name as displayed
        // would have left a second file, with U+FFFD in its name.
        QCOMPARE(testsupport::rawEntries(folder), QList<QByteArray>{"latin\xe9.cfg"});
    }

    void saveFailureKeepsTheFile()
    {
        Editor e;
        const QString path = e.file(QStringLiteral("ro.cfg"));
        QVERIFY(testsupport::writeAll(path, "[Message1]\nText=old\n"));
        QFile::setPermissions(path, QFile::ReadOwner);
        // Asks whether this process can really write instead of looking at the user id. For root
        // the answer is yes despite the mode, and the save would succeed.
        if (QFileInfo(path).isWritable())
            QSKIP("running as root: permissions do not stop writes");
        e.save(path);
        QCOMPARE(e.fixture.recorder.entries.size(), 1);
        QCOMPARE(e.fixture.recorder.entries[0].text,
                 QStringLiteral("Unable to write to ") + path + u'.');
        // The old content must be whole after the failure, neither emptied nor partly overwritten.
        QCOMPARE(testsupport::readAll(path), QByteArray("[Message1]\nText=old\n"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after it
// in the same file, or the test slots would have no meta-object code to link with.
MIVONEL_TEST_MAIN(tst_Config)
#include "tst_config.moc"
