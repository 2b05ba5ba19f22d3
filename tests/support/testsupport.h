// Mivonel tests — what the tests of the windows share besides testcore.h: the binary's one
// application object, the program started anew in it, the dialogs recorded, no window left.
#pragma once

#include "dialogrecorder.h"
#include "platform/widgets/application.h"
#include "testcore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

namespace testsupport {

// For a test object's initMain(): fontconfig, which reads its configuration once as Qt starts,
// sees only the fonts in folder, none where it is empty.
void seeOnlyFonts(const QByteArray& folder);

// The program started anew in the binary's one application object, as if with the given
// arguments (only the first counts), with every dialog going to a recorder. What a run leaves in
// the application object (its end asked for, unattended, the title, the cursor) goes with the
// fixture.
class AppFixture
{
public:
    explicit AppFixture(const QStringList& arguments = {});
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    platform::Application& app() { return m_app; }

    DialogRecorder recorder;

private:
    platform::Application& m_app;
    QString m_title;
};

// For a test's cleanup(): the test fails where it left a window behind, shown or hidden, and what
// it left is deleted so that the next test starts without it.
void checkNoWindowLeft();

} // namespace testsupport

// QTEST_MAIN with the environment pinned first and the program's own application object, made
// once for all the binary's tests. The binary's options are not the program's: AppFixture says
// what a test starts the program with.
#define MIVONEL_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        ::testsupport::prepareBinary<TestObject>();                                                \
        ::platform::Application app(argc, argv);                                                   \
        app.setFirstArgument(QString());                                                           \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
