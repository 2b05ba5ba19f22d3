// Mivonel — Qt's own texts in the user's language, from Debian's Qt catalogues
// (qt6-translations-l10n).
#include "platform/widgets/translations.h"
#include "testsupport.h"

#include <QApplication>
#include <QTest>

// Loads a catalogue through platform::loadQtTranslations and then asks QCoreApplication::translate
// for texts that Qt itself uses, so both the returned flag and the real effect are checked.
// Translators belong to the whole application and outlive a test function, which is why cleanup
// loads the C locale after each one. The last test also shows a window, to see that the layout
// direction stays left to right under a right-to-left catalogue.
class tst_Translations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void qtTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("fileName"); // QFileDialog's "File &name:"
        QTest::addColumn<QString>("open");     // QFileDialog's "&Open"
        QTest::addColumn<QString>("cancel");   // the standard Cancel button
        // QTest turns the plain literals into QString as UTF-8, which the Ö relies on.
        QTest::newRow("German") << "de_DE" << true << "Datei&name:"
                                << "&Öffnen"
                                << "Abbrechen";
        QTest::newRow("French") << "fr_FR" << true << "&Nom de fichier :"
                                << "&Ouvrir"
                                << "Annuler";
        QTest::newRow("catalogue of a country") << "pt_BR" << true << "&Nome do arquivo:"
                                                << "&Abrir"
                                                << "Cancelar";
        // The texts equal those of the rows without a catalogue; only the flag tells English apart
        // from a language that was not found.
        QTest::newRow("English") << "en_US" << true << "File &name:"
                                 << "&Open"
                                 << "Cancel";
        QTest::newRow("no catalogue, English stays") << "sw_KE" << false << "File &name:"
                                                     << "&Open"
                                                     << "Cancel";
        QTest::newRow("C locale") << "C" << false << "File &name:"
                                  << "&Open"
                                  << "Cancel";
    }
    void qtTexts()
    {
        QFETCH(QString, locale);
        QFETCH(bool, found);
        QFETCH(QString, fileName);
        QFETCH(QString, open);
        QFETCH(QString, cancel);
        QCOMPARE(platform::loadQtTranslations(QLocale(locale)), found);
        // Context and source text together are the key, the & included. A key that matches nothing
        // comes back as the source text, so a misspelt one would look like missing German, not
        // like an error.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), fileName);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), open);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    }

    // A second load replaces the first, even when it finds nothing.
    void replacesTheOneBefore()
    {
        QVERIFY(platform::loadQtTranslations(QLocale(QStringLiteral("de_DE"))));
        // Proves that German was really in place; otherwise the English text at the end would also
        // pass if nothing had ever been loaded.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Suchen in:"));
        QVERIFY(!platform::loadQtTranslations(QLocale(QStringLiteral("sw_KE"))));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Look in:"));
    }

    // The program's windows are laid out for English texts: a right-to-left catalogue turns Qt's
    // texts but mirrors no window.
    void rightToLeftLanguageKeepsTheLayout_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("Arabic") << "ar_EG";
        QTest::newRow("Hebrew") << "he_IL";
    }
    void rightToLeftLanguageKeepsTheLayout()
    {
        QFETCH(QString, locale);
        QVERIFY(platform::loadQtTranslations(QLocale(locale)));
        // The catalogue does ask for right to left.
        QCOMPARE(QCoreApplication::translate(
                     "QGuiApplication", "QT_LAYOUT_DIRECTION",
                     "Translate this string to the string 'LTR' in left-to-right languages or to "
                     "'RTL' in right-to-left languages (such as Hebrew and Arabic) to get proper "
                     "widget layout."),
                 QStringLiteral("RTL"));
        // Created after the catalogue is loaded, so it would take over a mirrored direction from
        // the application.
        QWidget window;
        window.show();
        // Changes of language can reach windows as posted events. Delivering what is pending first
        // keeps the checks from passing merely because a change had not arrived yet.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(window.layoutDirection(), Qt::LeftToRight);
    }

    // Runs after every data row too, failed ones included. The window of the test above is a local
    // variable and is destroyed by then.
    void cleanup()
    {
        platform::loadQtTranslations(QLocale::c());
        testsupport::checkNoWindowLeft();
    }
};

MIVONEL_TEST_MAIN(tst_Translations)

#include "tst_translations.moc"
