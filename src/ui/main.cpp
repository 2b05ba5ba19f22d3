// Mivonel — the editor window.
#include "main.h"

#include "about.h"
#include "definition/codes.h"
#include "definition/commandline.h"
#include "definition/configfile.h"
#include "delivery/delaywait.h"
#include "platform/accessibility.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/style.h"
#include "platform/timeformat.h"
#include "platform/translations.h"
#include "ui_main.h"

#include <QLayout>
#include <QStyle>
#include <cstdio>

using namespace definition;
using platform::Application;
using platform::DialogButton;
using platform::DialogButtonSet;
using platform::DialogKind;

// The pictures are compiled into this static library, which the linker does not register by itself.
static void initResources()
{
    Q_INIT_RESOURCE(mivonel);
}

namespace {

void setBackground(QWidget* widget, QPalette::ColorRole from)
{
    QPalette palette = widget->palette();
    const QColor colour = widget->style()->standardPalette().color(QPalette::Active, from);
    palette.setColor(QPalette::Active, QPalette::Base, colour);
    palette.setColor(QPalette::Inactive, QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Base, colour);
    widget->setPalette(palette);
}

void setWindowBackground(QWidget* widget)
{
    setBackground(widget, QPalette::Base);
}

void setMenuBackground(QWidget* widget)
{
    setBackground(widget, QPalette::Window);
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : platform::Form(parent), m_ui(std::make_unique<Ui::TfrmMain>())
{
    initResources();
    setFont(platform::windowFont());
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmMain"));

    // The stored layout gives the client area; the menu bar comes on top of it.
    m_ui->centralwidget->setFixedSize(585, 379);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/appicon.svg")));
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    QIcon saveIcon(QStringLiteral(":/save.svg"));
    saveIcon.addFile(QStringLiteral(":/save_disabled.svg"), QSize(), QIcon::Disabled);
    m_ui->btnSave->setIcon(saveIcon);

    const std::pair<QLabel*, QStyle::StandardPixmap> images[] = {
        {m_ui->Image1, QStyle::SP_MessageBoxCritical},
        {m_ui->Image4, QStyle::SP_MessageBoxWarning},
        {m_ui->Image2, QStyle::SP_MessageBoxInformation},
        {m_ui->Image3, QStyle::SP_MessageBoxQuestion},
    };
    for (const auto& [label, pixmap] : images)
        label->setPixmap(style()->standardIcon(pixmap).pixmap(QSize(32, 32)));

    // Labels fit their captions, growing to the right.
    for (QLabel* label : {m_ui->Label1, static_cast<QLabel*>(m_ui->lblminutes)})
        label->resize(qMax(label->width(), label->sizeHint().width()), label->height());
    m_ui->txtMinutes->setMaxLength(2);
    m_ui->TrackBar1->setPosition(0);
    m_ui->txtTime->setDateTime(35810.634850925926);
    setMenuBackground(m_ui->txtTime);
    setWindowBackground(m_ui->Memo1);

    Timer2 = new platform::MessageTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(10);
    Timer2->setEnabled(false);

    setDefaultButton(m_ui->btnOK);
    setCancelButton(m_ui->btnCancel);
    keepEnterAndEsc(m_ui->Memo1);

    // The handlers come last, so the stored state runs none of them.
    bindHandlers();
    platform::nameForAccessibility(this);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::bindHandlers()
{
    using platform::onClick;
    using platform::onPress;
    using platform::onTrigger;
    auto* u = m_ui.get();
    onPress(u->btnOK, [this] { btnOKClick(); });
    onPress(u->btnCancel, [this] { btnCancelClick(); });
    onPress(u->btnAbout, [this] { btnAboutClick(); });
    onPress(u->btnPreview, [this] { btnPreviewClick(); });
    onPress(u->btnSave, [this] { btnSaveClick(); });
    onPress(u->btnLoad, [this] { btnLoadClick(); });
    onTrigger(u->LoadConfigFile1, [this] { btnLoadClick(); });
    onTrigger(u->SaveConfigFile1, [this] { btnSaveClick(); });
    onTrigger(u->eXit1, [this] { eXit1Click(); });
    onTrigger(u->AboutMivonel1, [this] { btnAboutClick(); });
    onClick(u->chkMessage, [this] { chkMessageClick(); });
    for (QCheckBox* box : buttonChecks())
        onClick(box, [this, box] { chkButtonClick(box); });
    onClick(u->rbtnDisplayButtons, [this] { rbtnDisplayButtonsClick(); });
    onClick(u->rbtnNoButtons, [this] { rbtnDisplayButtonsClick(); });
    onClick(u->rbtnShowAll, [this] { rbtnShowAllClick(); });
    onClick(u->rbtnMinutes, [this] { rbtnTimeClick(); });
    onClick(u->rbtnTime, [this] { rbtnTimeClick(); });
    u->TrackBar1->setChangeHandler([this] { TrackBar1Change(); });
    platform::onChange(u->txtMinutes, [this] { txtMinutesChange(); });
    u->txtMinutes->setKeyPressHandler([this](QChar& key) { txtMinutesKeyPress(key); });
    Timer2->setHandler([this] { Timer2Timer(); });
    setCloseHandler([] { Application::instance().terminate(); });

    // "&No" and "Ca&ncel" share N, and "&About" shares A with the menu: these go to one control.
    addAccessKey(QKeySequence(Qt::ALT | Qt::Key_N), [u] {
        if (!u->chkNo->isEnabled())
            return;
        u->chkNo->setFocus(Qt::ShortcutFocusReason);
        u->chkNo->toggle();
    });
    addAccessKey(QKeySequence(Qt::ALT | Qt::Key_A), [u] {
        u->btnAbout->setFocus(Qt::ShortcutFocusReason);
        u->btnAbout->click();
    });
}

std::array<QCheckBox*, 9> TfrmMain::buttonChecks() const
{
    auto* u = m_ui.get();
    return {u->chkYes,   u->chkNo,    u->chkOK,     u->chkCancel, u->chkHelp,
            u->chkAbort, u->chkRetry, u->chkIgnore, u->chkAll};
}

void TfrmMain::reportError(const QString& text, bool endProgram)
{
    if (endProgram) {
        std::fprintf(stderr, "mivonel: %s\n", qPrintable(text));
        Application::instance().terminate(1);
    }
    platform::DialogService::current().showError(text);
}

// ---- Start-up

void TfrmMain::FormShow()
{
    const QString argument = Application::instance().firstArgument();
    if (!argument.isEmpty()) {
        if (!hasConfigSwitch(argument)) {
            reportError(IllegalCommandLineText, true);
            return;
        }
        FConfigFileName = configPathFromArg(argument, platform::executableDir());
        if (!platform::fileExists(FConfigFileName)) {
            reportError(missingFileText(FConfigFileName), true);
            return;
        }
        resize(1, 1);
        FCommandLineMode = true;
        try {
            LoadConfig(true);
        } catch (const platform::ConvertError& e) {
            // Nothing of the window is on the screen to go on with: report and end.
            std::fprintf(stderr, "mivonel: %s\n", qPrintable(e.message()));
            Application::instance().terminate(1);
            Application::instance().showException(e.message());
        }
        return;
    }
    const platform::DateTimeValue now = platform::toDateTimeValue(platform::Clock::current().now());
    platform::DateTimeValue value = m_ui->txtTime->dateTime();
    value = platform::replaceTime(value, platform::timeOf(now));
    value = platform::replaceDate(value, platform::dateOf(now));
    m_ui->txtTime->setDateTime(value);
    setWindowTitle(windowTitle() + QStringLiteral(" v") + Version);
    platform::loadQtTranslations();
    show();
}

void TfrmMain::Timer2Timer()
{
    Timer2->setEnabled(false);
    Deliver();
}

// ---- Message definition

int TfrmMain::MessageTypeCode() const
{
    if (m_ui->rbtnError->isChecked())
        return int(KindCode::Error);
    if (m_ui->rbtnWarning->isChecked())
        return int(KindCode::Warning);
    if (m_ui->rbtnInformational->isChecked())
        return int(KindCode::Information);
    return int(KindCode::Confirmation);
}

bool TfrmMain::IsDelayed() const
{
    return !(m_ui->rbtnMinutes->isChecked() && m_ui->TrackBar1->position() == 0);
}

QString TfrmMain::DelayText() const
{
    if (m_ui->rbtnTime->isChecked())
        return platform::formatLongTime(m_ui->txtTime->dateTime(), platform::TimeFormat::current());
    return QString::number(m_ui->TrackBar1->position());
}

QString TfrmMain::ButtonsText() const
{
    if (m_ui->rbtnNoButtons->isChecked())
        return QString();
    if (m_ui->rbtnShowAll->isChecked())
        return AllButtons;
    if (m_ui->rbtnDisplayButtons->isChecked()) {
        std::array<bool, 9> checked{};
        const auto boxes = buttonChecks();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            checked[i] = boxes[i]->isChecked();
        return buttonsKeywords(checked);
    }
    return QString();
}

void TfrmMain::SaveConfig()
{
    writeConfig(FConfigFileName,
                {lineBreaksToCarets(m_ui->Memo1->text()), QString::number(MessageTypeCode()),
                 IsDelayed() ? DelayTrue : DelayFalse, DelayText(), ButtonsText()});
}

void TfrmMain::LoadConfig(bool startTimer)
{
    if (!FCommandLineMode) {
        // In the editor a load is all or nothing: what the user composed is kept on any fault.
        if (const auto fault = firstLoadFault(FConfigFileName, platform::TimeFormat::current())) {
            if (fault->kind == LoadFault::Kind::Conversion)
                throw platform::ConvertError(fault->message);
            reportError(fault->message, false);
            return;
        }
    }
    const platform::IniFile file(FConfigFileName);
    auto* u = m_ui.get();

    u->Memo1->setText(caretsToLineBreaks(file.readString(Section, key::Text, QString())));
    if (u->Memo1->text().isEmpty())
        u->chkMessage->setChecked(false);

    SelectMessageType(typeCodeFromText(file.readString(Section, key::Type, QString())));

    if (file.readString(Section, key::Delay, DelayTrue) != DelayTrue) {
        u->rbtnMinutes->setChecked(true);
        u->lblminutes->setCaption(QStringLiteral("0 minutes"));
        u->TrackBar1->setPosition(0);
    } else {
        const QString time = file.readString(Section, key::Time, QString());
        if (isTimeOfDay(time)) {
            u->rbtnTime->setChecked(true);
            const platform::DateTimeValue timeOfDay =
                platform::strToTime(time, platform::TimeFormat::current());
            u->txtTime->setDateTime(platform::replaceTime(u->txtTime->dateTime(), timeOfDay));
        } else {
            u->rbtnMinutes->setChecked(true);
            u->lblminutes->setCaption(time + QStringLiteral(" minutes"));
            u->TrackBar1->setPosition(platform::strToInt(time));
        }
    }

    ApplyButtonsText(file.readString(Section, key::Buttons, ButtonsText()));

    if (startTimer)
        Timer2->setEnabled(true);
}

void TfrmMain::SelectMessageType(int code)
{
    switch (code) {
    case int(KindCode::Error):
        m_ui->rbtnError->setChecked(true);
        break;
    case int(KindCode::Warning):
        m_ui->rbtnWarning->setChecked(true);
        break;
    case int(KindCode::Information):
        m_ui->rbtnInformational->setChecked(true);
        break;
    case int(KindCode::Confirmation):
        m_ui->rbtnConfirmation->setChecked(true);
        break;
    case MissingTypeCode:
        reportError(TypeErrorText, true);
        break;
    default:
        break;
    }
}

void TfrmMain::ApplyButtonsText(const QString& value)
{
    ClearButtonChecks();
    if (value.isEmpty()) {
        m_ui->rbtnNoButtons->setChecked(true);
        return;
    }
    if (value == AllButtons) {
        FDialogButtons = DialogButtonSet::allNine();
        m_ui->rbtnShowAll->setChecked(true);
        return;
    }
    const auto boxes = buttonChecks();
    const auto named = keywordsInValue(value);
    bool any = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!named[i])
            continue;
        boxes[i]->setChecked(true);
        FDialogButtons.include(ButtonChoices[i].button);
        any = true;
    }
    // The mode follows what was loaded, so the next OK or Save keeps it.
    if (any)
        m_ui->rbtnDisplayButtons->setChecked(true);
}

void TfrmMain::ClearButtonChecks()
{
    auto* u = m_ui.get();
    for (QCheckBox* box : {u->chkYes, u->chkNo, u->chkOK, u->chkCancel, u->chkHelp, u->chkAll,
                           u->chkRetry, u->chkAbort, u->chkIgnore})
        box->setChecked(false);
}

// ---- Delivery

void TfrmMain::CollectDisplaySettings()
{
    auto* u = m_ui.get();
    if (!u->chkMessage->isChecked())
        FMessageText.clear();
    else if (FCommandLineMode)
        FMessageText = caretsToLineBreaks(u->Memo1->text());
    else
        FMessageText = u->Memo1->text();

    if (u->rbtnError->isChecked())
        FDialogType = DialogKind::Error;
    else if (u->rbtnWarning->isChecked())
        FDialogType = DialogKind::Warning;
    else if (u->rbtnInformational->isChecked())
        FDialogType = DialogKind::Information;
    else
        FDialogType = DialogKind::Confirmation;

    FDelayed = IsDelayed();

    if (FCommandLineMode)
        return;
    FDialogButtons = DialogButtonSet();
    if (u->rbtnShowAll->isChecked()) {
        FDialogButtons = DialogButtonSet::allNine();
    } else if (u->rbtnDisplayButtons->isChecked()) {
        const auto boxes = buttonChecks();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i]->isChecked())
                FDialogButtons.include(ButtonChoices[i].button);
    }
}

void TfrmMain::waitForDelay()
{
    const QDateTime start = platform::Clock::current().now();
    if (m_ui->rbtnTime->isChecked())
        delivery::waitUntil(
            delivery::timeOfDayTarget(start, platform::timeOf(m_ui->txtTime->dateTime())));
    else if (m_ui->rbtnMinutes->isChecked())
        delivery::waitUntil(delivery::minutesTarget(start, m_ui->TrackBar1->position()));
}

void TfrmMain::Deliver()
{
    CollectDisplaySettings();
    hide();
    // Built before the wait, so it only has to be mapped when due.
    const auto message = platform::DialogService::current().prepareMessage(
        FMessageText, FDialogType, FDialogButtons);
    if (FDelayed)
        waitForDelay();
    message->exec();
    Application::instance().terminate();
}

// ---- Reactions

void TfrmMain::chkMessageClick()
{
    if (m_ui->chkMessage->isChecked())
        EnableMessageText();
    else
        DisableMessageText();
}

void TfrmMain::EnableMessageText()
{
    m_ui->Memo1->setEnabled(true);
    setWindowBackground(m_ui->Memo1);
}

void TfrmMain::DisableMessageText()
{
    m_ui->Memo1->setEnabled(false);
    setMenuBackground(m_ui->Memo1);
}

void TfrmMain::rbtnDisplayButtonsClick()
{
    if (m_ui->rbtnDisplayButtons->isChecked())
        EnableButtonChecks();
    else
        DisableButtonChecks();
}

void TfrmMain::rbtnShowAllClick()
{
    auto* u = m_ui.get();
    for (QCheckBox* box : {u->chkYes, u->chkNo, u->chkOK, u->chkCancel, u->chkHelp, u->chkAll,
                           u->chkRetry, u->chkAbort, u->chkIgnore})
        box->setChecked(true);
    EnableButtonChecks();
}

void TfrmMain::chkButtonClick(QCheckBox* box)
{
    if (!box->isChecked() && m_ui->rbtnShowAll->isChecked())
        m_ui->rbtnDisplayButtons->setChecked(true);
}

void TfrmMain::EnableButtonChecks()
{
    for (QCheckBox* box : buttonChecks())
        box->setEnabled(true);
}

void TfrmMain::DisableButtonChecks()
{
    for (QCheckBox* box : buttonChecks())
        box->setEnabled(false);
}

void TfrmMain::rbtnTimeClick()
{
    if (m_ui->rbtnTime->isChecked())
        EnableTimeMode();
    else
        EnableMinutesMode();
}

void TfrmMain::EnableTimeMode()
{
    m_ui->txtTime->setEnabled(true);
    setWindowBackground(m_ui->txtTime);
    m_ui->TrackBar1->setEnabled(false);
}

void TfrmMain::EnableMinutesMode()
{
    m_ui->txtTime->setEnabled(false);
    setMenuBackground(m_ui->txtTime);
    m_ui->TrackBar1->setEnabled(true);
}

void TfrmMain::TrackBar1Change()
{
    auto* u = m_ui.get();
    // During a user action the position is ahead of the value.
    const int n = u->TrackBar1->sliderPosition();
    if (n == 0) {
        u->TrackBar1->setToolTip(QStringLiteral("Display message right away"));
        u->lblminutes->setCaption(QStringLiteral("minutes"));
        u->txtMinutes->setText(QStringLiteral("0"));
    } else if (n == 1) {
        u->txtMinutes->setText(QStringLiteral("1"));
        u->TrackBar1->setToolTip(u->txtMinutes->text() + QStringLiteral(" minute"));
        u->lblminutes->setCaption(QStringLiteral("minute"));
    } else {
        u->txtMinutes->setText(QString::number(n));
        u->TrackBar1->setToolTip(u->txtMinutes->text() + QStringLiteral(" minutes"));
        u->lblminutes->setCaption(QStringLiteral("minutes"));
    }
}

void TfrmMain::txtMinutesKeyPress(QChar& key)
{
    if (key != QChar(8) && !(key >= u'0' && key <= u'9'))
        key = QChar();
}

void TfrmMain::txtMinutesChange()
{
    const QString text = m_ui->txtMinutes->text();
    if (text.isEmpty())
        return;
    const int n = platform::strToInt(text);
    if (n > 60) {
        m_ui->TrackBar1->setPosition(60);
        m_ui->txtMinutes->setText(QStringLiteral("60"));
    } else {
        m_ui->TrackBar1->setPosition(n);
    }
}

// ---- Commands

void TfrmMain::btnOKClick()
{
    Deliver();
}

void TfrmMain::btnCancelClick()
{
    Application::instance().terminate();
}

void TfrmMain::eXit1Click()
{
    Application::instance().terminate();
}

void TfrmMain::btnPreviewClick()
{
    CollectDisplaySettings();
    platform::DialogService::current().showMessage(FMessageText, FDialogType, FDialogButtons);
}

namespace {

// SaveDialog1 and OpenDialog1: one filter, the "cfg" extension added when none is typed, no
// overwrite prompt, and a file to load need not exist.
platform::FileDialogOptions configFileDialog(const QString& title, const QString& filter)
{
    platform::FileDialogOptions options;
    options.title = title;
    options.filter = filter;
    options.defaultSuffix = QStringLiteral("cfg");
    options.fileName = QStringLiteral("msg.cfg");
    options.mustExist = false;
    options.promptOverwrite = false;
    return options;
}

} // namespace

void TfrmMain::btnSaveClick()
{
    const auto path = platform::DialogService::current().saveFile(configFileDialog(
        QStringLiteral("Save Mivonel Config File"), QStringLiteral("Message Config File (*.cfg)")));
    if (!path)
        return;
    FConfigFileName = *path;
    SaveConfig();
}

void TfrmMain::btnLoadClick()
{
    const auto path = platform::DialogService::current().openFile(configFileDialog(
        QStringLiteral("Load Mivonel Config File"), QStringLiteral("Config Files (*.cfg)")));
    if (!path)
        return;
    FConfigFileName = *path;
    LoadConfig(false);
}

void TfrmMain::btnAboutClick()
{
    TfrmAbout::showAbout(this);
}
