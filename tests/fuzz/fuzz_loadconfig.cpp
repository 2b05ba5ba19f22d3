// Mivonel — fuzzing the editor's load of a config file, in the editor and as the command line
// loads it. A crash-only target: it checks that no file makes the load or the reading of the state
// it leaves crash or trip a sanitizer, not what that state is (the table tests in tst_config do).
#include "fuzzsupport.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/timeformat.h"
#include "ui/main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

platform::Application* app = nullptr;
platform::DialogRecorder* recorder = nullptr;
QTemporaryDir* folder = nullptr;

void load(const QString& path, bool commandLine)
{
    TfrmMain form;
    form.FConfigFileName = path;
    form.FCommandLineMode = commandLine;
    platform::runGuarded([&] { form.LoadConfig(false); });
    // Read back so that the sanitizers see every part of the state the load left; the results
    // are not checked.
    (void)form.MessageTypeCode();
    (void)form.ButtonsText();
    (void)form.DelayText();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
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
    recorder = new platform::DialogRecorder;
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
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzzsupport::violation("cannot write the input file");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    load(path, false);
    load(path, true);
    app->processMessages();
    recorder->entries.clear();
    return 0;
}
