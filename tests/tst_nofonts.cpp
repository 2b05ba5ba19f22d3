// Mivonel — a machine without any font: the message is drawn in the faces that come with the
// program, whether the editor was built or not, so that Preview shows what the message shows.
#include "editorfixture.h"
#include "platform/widgets/messagedialog.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using platform::DialogButton;
using platform::DialogButtonSet;
using platform::DialogKind;
using platform::MessageDialog;

namespace {

QFont messageFont()
{
    return QApplication::font("QMessageBox");
}

// The dialog as its window shows it, once it is active (the default button drawn as it is then).
QImage shown(MessageDialog& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    if (!QTest::qWaitForWindowActive(&dialog))
        return {};
    return dialog.grab().toImage();
}

} // namespace

Q_DECLARE_METATYPE(platform::DialogKind)

class tst_NoFonts : public QObject
{
    Q_OBJECT
public:
    static void initMain() { testsupport::seeOnlyFonts(QByteArray()); }

private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    // The fixture itself: the system's message font draws nothing here.
    void theMachineHasNoFonts()
    {
        testsupport::AppFixture fixture;
        const QFontMetrics fm(messageFont());
        for (const char16_t c : {u'a', u'O', u'K'})
            QVERIFY(!fm.inFont(QChar(c)));
    }

    void messageLooksAsPreviewed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<quint16>("buttons");
        QTest::newRow("a line, OK") << "Lunch is ready" << DialogKind::Information
                                    << DialogButtonSet{DialogButton::OK}.bits();
        QTest::newRow("two lines and an access key, Yes and No")
            << "&Lunch\r\nis ready" << DialogKind::Confirmation
            << DialogButtonSet{DialogButton::Yes, DialogButton::No}.bits();
        QTest::newRow("accents and Cyrillic, all nine buttons")
            << QStringLiteral("Café für Жанна") << DialogKind::Warning
            << DialogButtonSet::allNine().bits();
        QTest::newRow("no text: the captions")
            << "" << DialogKind::Error << DialogButtonSet{DialogButton::Retry}.bits();
    }
    void messageLooksAsPreviewed()
    {
        QFETCH(QString, text);
        QFETCH(DialogKind, kind);
        QFETCH(quint16, buttons);
        QImage delivered;
        {
            // As on the command line, without a window of the program; the first row runs before
            // any window was built, so before the faces came in.
            testsupport::AppFixture fixture;
            MessageDialog dialog(text, kind, DialogButtonSet(buttons));
            dialog.setArrival(platform::Arrival::Unasked);
            delivered = shown(dialog);
            QVERIFY(!delivered.isNull());
            QString drawn = platform::displayedText(text);
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                drawn += platform::displayedText(button->text());
            auto* area = dialog.findChild<QLabel*>(QStringLiteral("text"));
            QVERIFY(area);
            const QFontMetrics fm(area->font());
            for (const QChar c : drawn)
                if (c.isPrint() && !c.isSpace())
                    QVERIFY2(fm.inFont(c), qPrintable(QString(c)));
            QCOMPARE(QFontInfo(area->font()).family(), QStringLiteral("Liberation Sans"));
        }
        QImage previewed;
        {
            testsupport::Editor e;
            MessageDialog dialog(text, kind, DialogButtonSet(buttons), &e.form);
            previewed = shown(dialog);
            QVERIFY(!previewed.isNull());
        }
        QCOMPARE(delivered, previewed);
    }
};

MIVONEL_TEST_MAIN(tst_NoFonts)

#include "tst_nofonts.moc"
