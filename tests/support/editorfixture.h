// Mivonel — an editor window under test: the program started anew, dialogs recorded, the 24-hour
// time format pinned, and a temporary folder for config files.
#pragma once

#include "platform/core/timeformat.h"
#include "testsupport.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

struct Editor
{
    enum class Show { No, Yes };

    AppFixture fixture;
    ScopedTimeFormat format{platform::TimeFormat::twentyFourHour()};
    TfrmMain form;
    Ui::TfrmMain* u;
    QTemporaryDir dir;

    // Started as if with the given command-line arguments.
    explicit Editor(Show show = Show::Yes, const QStringList& arguments = {})
        : fixture(arguments), u(form.ui())
    {
        if (show == Show::No)
            return;
        form.show();
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowActive(&form);
    }

    QString file(const QString& name) const { return dir.filePath(name); }
};

} // namespace testsupport
