// Mivonel — what big texts cost the editor's memo and the message dialog.
//
// Usage: bench_text <case> <size>, on the offscreen platform; one case per process, so that the
// peak resident memory is the case's own. Prints one line:
//   <case> <size> <wall s> <cpu s> <peak RSS MiB> <RSS before MiB> <check>
// Cases:
//   memo-lines N    a Text of N carets, turned into line breaks, set into a shown memo, laid out
//                   and painted, then taken back
//   memo-paste-lines N  N line breaks pasted into a shown memo, laid out and painted, taken back
//   memo-word N     a word of N characters pasted into a shown memo, laid out and painted,
//                   taken back
//   dialog-lines N  the message dialog of N line breaks, built, shown and painted
//   dialog-word N   the message dialog of a word of N characters, built, shown and painted
//   dialog-zero-width N  the message dialog of N zero-width spaces, then " END"
//   dialog-marks N  the message dialog of a letter under N combining accents, then " END"
//   dialog-stacks N the message dialog of N combining accents, 2,000 to a letter, then " END"
//   load N          a config file whose Text is N bytes of lines of words joined by carets, loaded
//                   into the shown editor as its Load command does, laid out and painted
//   save N          that file loaded, its kind changed, then saved by the editor's Save (the file
//                   replaced); the memory figures are the Save's: its peak and the loaded editor
//                   before it
//   save-in-place N the same beside a second hard link of the file, which a Save writes in place
//   plain-save N    the floor of a Save: the bytes of that file, already in memory, written to a
//                   new file, flushed and renamed over the old one
// The time runs from the text's arrival (load: from the start of the load) to the last paint;
// building the text itself is not counted, its memory is. check is the size of the text taken back
// (memo; it must be the whole text) or of the part that the dialog shows (which must show " END"
// where the text has it).
#include "cputime.h"
#include "definition/codes.h"
#include "platform/widgets/application.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/messagedialog.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double currentRssMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0.0;
    return static_cast<double>(fields[1].toLongLong()) * 4096.0 / (1024.0 * 1024.0);
}

// Everything that is pending, paints included.
void settle(QWidget& widget)
{
    QApplication::processEvents();
    widget.repaint();
    QApplication::processEvents();
}

// The editor's memo, at its place's size, in a shown window.
struct MemoWindow
{
    QWidget window;
    platform::Memo* memo;

    MemoWindow() : memo(new platform::Memo(&window))
    {
        window.resize(241, 137);
        memo->setGeometry(8, 8, 225, 121);
        window.show();
        settle(window);
        memo->setFocus();
    }
};

// What one piece of work took: wall and CPU seconds, and the resident memory just before it.
struct Cost
{
    double wall = 0.0;
    double cpu = 0.0;
    double before = 0.0;
};
template <typename Work> Cost measure(Work&& work)
{
    Cost cost;
    cost.before = currentRssMiB();
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    work();
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    cost.cpu = cpuSeconds() - cpu0;
    return cost;
}

// The peak resident memory from here on (the kernel's high-water mark, reset).
bool resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

double statusMiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

enum class Step { Load, Save, SaveInPlace };

// The editor as the program starts it, with no command-line argument, loading a config file of a
// Text of size bytes (and saving it again).
int runLoad(char* program, qsizetype size, Step step)
{
    int argc = 1;
    char* argv[] = {program, nullptr};
    platform::Application app(argc, argv);
    qsizetype check = 0;
    Cost cost;
    // Lines of 63 characters, as a long message has them. The file is written in pieces, before
    // the editor starts: a big block freed by the bench would change how the C library places the
    // load's own (its threshold for mapping a block moves up to the largest one freed).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.cfg"));
    const QByteArray line = "The quick brown fox jumps over the lazy dog, again and again: 0^";
    const qsizetype lineCount = size / line.size();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("[Message1]\r\nText=") < 0)
            return 1;
        for (qsizetype i = 0; i < lineCount; ++i)
            if (file.write(line) < 0)
                return 1;
        if (file.write(QByteArray(size - lineCount * line.size(), 'x')) < 0 ||
            file.write("\r\nType=2\r\nDelay=TRUE\r\nTime=30\r\nButtons=OK\r\n") < 0)
            return 1;
    }
    const qint64 fileSize = QFile(path).size();
    if (step == Step::SaveInPlace &&
        ::link(QFile::encodeName(path).constData(),
               QFile::encodeName(dir.filePath(QStringLiteral("second.cfg"))).constData()) != 0)
        return 1;
    // The Load and Save commands, their file dialogs answered with the file at once.
    struct Chosen : platform::DialogService
    {
        QString path;
        std::optional<QString> openFile(const platform::FileDialogOptions&) override
        {
            return path;
        }
        std::optional<QString> saveFile(const platform::FileDialogOptions&) override
        {
            return path;
        }
    } chosen;
    chosen.path = path;
    platform::DialogService::setCurrent(&chosen);
    TfrmMain form;
    form.startUp();
    form.show();
    settle(form);
    cost = measure([&] {
        form.ui()->btnLoad->click();
        settle(form);
    });
    double peak = peakRssMiB();
    if (step != Step::Load) {
        // Another kind, so that the file changes (a Save of what it holds has nothing to write in
        // place); the Text as loaded.
        form.ui()->rbtnWarning->click();
        if (!resetPeakRss())
            return 1;
        cost = measure([&] { form.ui()->btnSave->click(); });
        peak = statusMiB("VmHWM");
        if (QFile(path).size() != fileSize) {
            std::fprintf(stderr, "bench_text: the saved file has %lld bytes\n",
                         static_cast<long long>(QFile(path).size()));
            return 1;
        }
    }
    platform::DialogService::setCurrent(nullptr);
    // Taken back after the peak is read: the copy it makes is no part of the load.
    check = form.ui()->Memo1->text().size();
    const qsizetype expected = size + lineCount;
    if (check != expected) {
        std::fprintf(stderr, "bench_text: the memo holds %lld characters, not %lld\n",
                     static_cast<long long>(check), static_cast<long long>(expected));
        return 1;
    }
    const char* name = step == Step::Load ? "load" : step == Step::Save ? "save" : "save-in-place";
    std::printf("%s %lld %.3f %.3f %.1f %.1f %lld\n", name, static_cast<long long>(size), cost.wall,
                cost.cpu, peak, cost.before, static_cast<long long>(check));
    return 0;
}

int runPlainSave(qsizetype size)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("big.cfg")));
    const QByteArray temporary = path + ".new";
    const QByteArray bytes = "[Message1]\r\nText=" + QByteArray(size, 'x') + "\r\nType=1\r\n";
    const Cost cost = measure([&] {
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        qsizetype written = 0;
        while (fd >= 0 && written < bytes.size()) {
            const ssize_t n =
                ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        if (fd < 0 || written != bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temporary.constData(), path.constData()) != 0)
            std::exit(1);
    });
    std::printf("plain-save %lld %.3f %.3f %.1f %.1f %lld\n", static_cast<long long>(size),
                cost.wall, cost.cpu, peakRssMiB(), cost.before,
                static_cast<long long>(bytes.size()));
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_text memo-lines|memo-paste-lines|memo-word|dialog-lines|"
                         "dialog-word|dialog-zero-width|dialog-marks|dialog-stacks|load|save|save-"
                         "in-place|plain-save N\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return usage();
    const QByteArray kind = argv[1];
    const qsizetype size = QByteArray(argv[2]).toLongLong();
    if (size <= 0)
        return usage();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (kind == "load")
        return runLoad(argv[0], size, Step::Load);
    if (kind == "save")
        return runLoad(argv[0], size, Step::Save);
    if (kind == "save-in-place")
        return runLoad(argv[0], size, Step::SaveInPlace);
    if (kind == "plain-save")
        return runPlainSave(size);
    QApplication app(argc, argv);

    const bool lines = kind.endsWith("-lines");
    const QString end = QStringLiteral(" END");
    // What the config file holds: carets, one word, or what takes no room on a line.
    QString stored;
    if (lines)
        stored = QString(size, u'^');
    else if (kind.endsWith("-word"))
        stored = QString(size, u'x');
    else if (kind == "dialog-zero-width")
        stored = QString(size, QChar(0x200B)) + end;
    else if (kind == "dialog-marks")
        stored = u'e' + QString(size, QChar(0x301)) + end;
    else if (kind == "dialog-stacks")
        stored =
            (u'e' + QString(2000, QChar(0x301))).repeated(std::max<qsizetype>(1, size / 2000)) +
            end;
    else
        return usage();
    const bool ends = stored.endsWith(end);

    qsizetype check = 0;
    bool shownEnd = false;
    Cost cost;

    if (kind.startsWith("memo-")) {
        MemoWindow w;
        if (kind == "memo-paste-lines") {
            QApplication::clipboard()->setText(definition::caretsToLineBreaks(stored));
            cost = measure([&] {
                w.memo->paste();
                settle(w.window);
                check = w.memo->text().size();
            });
        } else if (lines) {
            cost = measure([&] {
                w.memo->setText(definition::caretsToLineBreaks(stored));
                settle(w.window);
                check = w.memo->text().size();
            });
        } else {
            QApplication::clipboard()->setText(stored);
            cost = measure([&] {
                w.memo->paste();
                settle(w.window);
                check = w.memo->text().size();
            });
        }
    } else if (kind.startsWith("dialog-")) {
        const QString text = lines ? definition::caretsToLineBreaks(stored) : stored;
        cost = measure([&] {
            platform::MessageDialog dialog(text, platform::DialogKind::Information,
                                           {platform::DialogButton::OK});
            dialog.open();
            settle(dialog);
            if (const auto* shown = dialog.findChild<QLabel*>(QStringLiteral("text"))) {
                check = shown->accessibleName().size();
                shownEnd = shown->accessibleName().endsWith(end);
            }
            dialog.close();
        });
    } else {
        return usage();
    }
    // A memo that lost text would be fast for nothing.
    const qsizetype expected = lines ? 2 * size : size;
    if (kind.startsWith("memo-") && check != expected) {
        std::fprintf(stderr, "bench_text: the memo gave back %lld characters, not %lld\n",
                     static_cast<long long>(check), static_cast<long long>(expected));
        return 1;
    }
    // Nor would a dialog that lost the end of a text that shows whole.
    if (ends && !shownEnd) {
        std::fprintf(stderr, "bench_text: the dialog does not show the text's end\n");
        return 1;
    }
    std::printf("%s %lld %.3f %.3f %.1f %.1f %lld\n", kind.constData(),
                static_cast<long long>(size), cost.wall, cost.cpu, peakRssMiB(), cost.before,
                static_cast<long long>(check));
    return 0;
}
