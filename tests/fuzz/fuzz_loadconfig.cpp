// Mivonel — fuzzing the load of a config file on its two roads: into the editor's controls, and
// into the value the command line holds. Whatever the file holds, both end without a crash, report
// the same errors in the same order, and otherwise give the same dialog after the same delay.
#include "delivery/delaywait.h"
#include "dialogrecorder.h"
#include "fuzzsupport.h"
#include "platform/core/timeformat.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dialogs.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

// LLVMFuzzerInitialize sets these three once and every input of the run shares them, so whatever
// one load leaves in them is still there for the next.
platform::Application* app = nullptr;
testsupport::DialogRecorder* recorder = nullptr;
QTemporaryDir* folder = nullptr;

// What one load left behind. After an error dialog and target keep their defaults, so two failed
// loads are compared by their messages alone; target is also left null for a dialog without a
// delay.
struct Road
{
    QStringList errors;
    definition::DisplaySettings dialog;
    QDateTime target;
};

// Used for the report only: the text is cut to 200 characters, so a difference further on does not
// show in it.
QString describe(const Road& road)
{
    return road.errors.join(QStringLiteral(" | ")) +
           QStringLiteral(" || kind %1 buttons %2 "
                          "delayed %3 at %4: ")
               .arg(int(road.dialog.kind))
               .arg(road.dialog.buttons.bits())
               .arg(road.dialog.delayed)
               .arg(road.target.toString(Qt::ISODate)) +
           road.dialog.text.left(200);
}

Road load(const QString& path, bool commandLine)
{
    recorder->entries.clear();
    TfrmMain form;
    if (commandLine) {
        // The argument belongs to the application, which outlives the form, so it is emptied again
        // after startUp; otherwise it would carry over into the next input.
        app->setFirstArgument(QStringLiteral("/c") + path);
        platform::runGuarded([&] { form.startUp(); });
        app->setFirstArgument(QString());
        app->setUnattended(false);
    } else {
        recorder->fileAnswers = {path};
        form.ui()->btnLoad->click();
    }
    Road road;
    // The editor's road also records its own file dialog, which the command line never opens.
    // Counting it would make the two lists differ for every file; everything else recorded,
    // messages and exception boxes alike, counts as an error.
    for (const auto& e : recorder->entries)
        if (e.type != testsupport::DialogRecorder::Type::OpenFile)
            road.errors << e.text;
    if (!road.errors.isEmpty())
        return road;
    road.dialog = form.displaySettings();
    if (road.dialog.delayed) {
        // Both roads measure the delay from this one fixed start; with the real clock, the time
        // between the two loads would shift one target against the other.
        const platform::ClockReading start{QDateTime(QDate(2026, 3, 2), QTime(10, 20, 30)),
                                           std::chrono::hours(2)};
        road.target = delivery::delayTarget(form.messageDefinition(), start).moment(start);
    }
    return road;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // These must be set before the Application is constructed, since Qt chooses its platform
    // plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("TZ", "Europe/Berlin");
    // The application lives for the whole run; Qt keeps the argument vector.
    static int appArgc = 1;
    static char name[] = "mivonel";
    static char* appArgv[] = {name, nullptr};
    (void)argc;
    (void)argv;
    app = new platform::Application(appArgc, appArgv);
    recorder = new testsupport::DialogRecorder;
    platform::DialogService::setCurrent(recorder);
    static const platform::TimeFormat format = platform::TimeFormat::twentyFourHour();
    platform::TimeFormat::setCurrent(&format);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = folder->filePath(QStringLiteral("input.cfg"));
    {
        // The inner block closes the file, which flushes it before the first load reads it.
        // Truncate drops the tail of a longer earlier input.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzzsupport::violation("cannot write the input file");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const Road editor = load(path, false);
    const Road commandLine = load(path, true);
    const bool same = editor.errors == commandLine.errors && editor.dialog == commandLine.dialog &&
                      editor.target == commandLine.target;
    fuzzsupport::check(same, "the editor and the command line read the file differently",
                       QStringLiteral("editor: ") + describe(editor) +
                           QStringLiteral("\ncommand line: ") + describe(commandLine));
    app->processMessages();
    recorder->entries.clear();
    return 0;
}
