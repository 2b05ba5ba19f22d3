// Mivonel — an editor window under test: the program started anew, dialogs recorded, the 24-hour
// time format pinned, and a temporary folder for config files. The window is driven through its
// controls, as a user drives it.
#pragma once

#include "definition/codes.h"
#include "platform/core/timeformat.h"
#include "testsupport.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

// The object names of the nine button boxes, for a row that expects them all.
inline QStringList allButtonBoxes()
{
    QStringList names;
    for (const auto& choice : definition::ButtonChoices)
        names << QString::fromLatin1(choice.checkBox);
    return names;
}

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

    // The Load and the Save command, their file dialog answered with path. The dialog's entry is
    // taken from the recorder, which then holds only what came of the command.
    void load(const QString& path) { command(u->btnLoad, path, DialogRecorder::Type::OpenFile); }
    void save(const QString& path) { command(u->btnSave, path, DialogRecorder::Type::SaveFile); }

    // What Preview shows.
    DialogRecorder::Entry preview()
    {
        const qsizetype before = fixture.recorder.entries.size();
        u->btnPreview->click();
        if (fixture.recorder.entries.size() != before + 1)
            return {};
        return fixture.recorder.entries.takeLast();
    }

private:
    void command(QAbstractButton* button, const QString& path, DialogRecorder::Type dialog)
    {
        fixture.recorder.fileAnswers = {path};
        const qsizetype before = fixture.recorder.entries.size();
        button->click();
        QVERIFY(fixture.recorder.entries.size() > before);
        QCOMPARE(fixture.recorder.entries[before].type, dialog);
        fixture.recorder.entries.removeAt(before);
    }
};

} // namespace testsupport
