// Mivonel — the command-line switch and the config path it names.
#include "definition/commandline.h"
#include "testcore.h"

#include <QTest>

using platform::PathRules;

// Needed so that the test table can carry PathRules in a column and QFETCH can read it back. The
// macro has to stand outside any class or function.
Q_DECLARE_METATYPE(PathRules)

class tst_CommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The switch is a lower-case "/c" found anywhere in the argument, not just at its start.
    void hasConfigSwitch_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << "/cmsg.cfg" << true;
        QTest::newRow("capital C") << "/Cmsg.cfg" << false;
        QTest::newRow("text before") << "x/cfoo.cfg" << true;
        QTest::newRow("alone") << "/c" << true;
        QTest::newRow("other switch") << "-c" << false;
    }
    void hasConfigSwitch()
    {
        QFETCH(QString, argument);
        QFETCH(bool, expected);
        QCOMPARE(definition::hasConfigSwitch(argument), expected);
    }

    // The path is whatever follows the first "/c". A bare file name is put beside the executable;
    // a name with a folder or drive of its own is kept as written.
    void configPath_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<PathRules>("rules");
        QTest::addColumn<QString>("expected");
        const PathRules posix = PathRules::Posix;
        const PathRules windows = PathRules::Windows;
        QTest::newRow("beside the executable") << "/cmsg.cfg" << posix << "/opt/mv/msg.cfg";
        QTest::newRow("text before the switch") << "x/cfoo.cfg" << posix << "/opt/mv/foo.cfg";
        QTest::newRow("alone names the folder") << "/c" << posix << "/opt/mv/";
        QTest::newRow("absolute") << "/c/home/a/lunch.cfg" << posix << "/home/a/lunch.cfg";
        QTest::newRow("relative folder stays relative")
            << "/cnotes/a.cfg" << posix << "notes/a.cfg";
        // The first "/c" is cut off and leaves "a/cb.cfg"; the second one is then ordinary path
        // text.
        QTest::newRow("first switch counts") << "/ca/cb.cfg" << posix << "a/cb.cfg";
        QTest::newRow("windows absolute")
            << "/cC:\\notes\\lunch.cfg" << windows << "C:\\notes\\lunch.cfg";
        QTest::newRow("windows drive only") << "/cC:lunch.cfg" << windows << "C:lunch.cfg";
        QTest::newRow("windows with blanks")
            << "/cC:\\My Files\\a.cfg" << windows << "C:\\My Files\\a.cfg";
        QTest::newRow("windows name only") << "/cmsg.cfg" << windows << "/opt/mv/msg.cfg";
        // Under Posix rules a backslash is a plain character of the name, so this still counts as
        // a bare name and gets the base folder.
        QTest::newRow("backslash is no folder here")
            << "/cnotes\\a.cfg" << posix << "/opt/mv/notes\\a.cfg";
    }
    void configPath()
    {
        QFETCH(QString, argument);
        QFETCH(PathRules, rules);
        QFETCH(QString, expected);
        // The base folder is passed with its trailing slash, which is why "/c" alone yields
        // exactly "/opt/mv/".
        QCOMPARE(definition::configPathFromArg(argument, QStringLiteral("/opt/mv/"), rules),
                 expected);
    }
};

MIVONEL_TEST_APPLESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
