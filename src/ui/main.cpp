// Mivonel — the editor window.
#include "main.h"

#include "about.h"
#include "buildinfo.h"
#include "definition/codes.h"
#include "definition/commandline.h"
#include "definition/configfile.h"
#include "delivery/delaywait.h"
#include "pictures.h"
#include "platform/core/clock.h"
#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/core/timeformat.h"
#include "platform/widgets/accessibility.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/palette.h"
#include "platform/widgets/placement.h"
#include "platform/widgets/style.h"
#include "platform/widgets/translations.h"
#include "ui_main.h"

#include <QLayout>
#include <QStyle>

using namespace definition;
using definition::ButtonMode;
using definition::DelayMode;
using definition::EditorState;
using platform::Application;
using platform::DialogButton;
using platform::DialogKind;

// The licences are compiled into this static library, which the linker does not register by itself.
static void initResources()
{
    // Kept in a function outside every namespace, because the macro declares a global symbol and
    // does not link from inside one.
    Q_INIT_RESOURCE(mivonel);
}

namespace {

// The edit colour and the window colour come from the palette in use, so a dark theme keeps the
// text readable.
void setWindowBackground(QWidget* widget)
{
    platform::setEditBackground(widget, QPalette::Base);
}

// The window's own colour marks a field that is switched off: the memo without a message text, the
// time field while minutes are chosen.
void setMenuBackground(QWidget* widget)
{
    platform::setEditBackground(widget, QPalette::Window);
}

// SaveDialog1 and OpenDialog1: one filter, the "cfg" extension added when none is typed, no
// overwrite prompt, and a file to load need not exist.
platform::FileDialogOptions configFileDialog(const QString& title, const QString& filter)
{
    // A name that does not exist is let through here because LoadConfig looks for the file itself
    // and reports it by name. A first save offers msg.cfg.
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

// Builds only what both modes need: window flags, the timer and the two file dialogs. The controls
// wait for the first call of ui(), so m_ui is null when this ends.
TfrmMain::TfrmMain(QWidget* parent)
    : platform::Form(parent),
      OpenDialog1(platform::FileDialog::Mode::Open,
                  configFileDialog(QStringLiteral("Load Mivonel Config File"),
                                   QStringLiteral("Config Files (*.cfg)"))),
      SaveDialog1(platform::FileDialog::Mode::Save,
                  configFileDialog(QStringLiteral("Save Mivonel Config File"),
                                   QStringLiteral("Message Config File (*.cfg)")))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Application::instance().title());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    platform::centreOnScreen(this);

    Timer2 = new platform::MessageTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(10);
    // Stays off until LoadConfig(true) has finished a load; Timer2Timer then delivers the message
    // from the event loop.
    Timer2->setEnabled(false);
    Timer2->setHandler([this] { Timer2Timer(); });
    setCloseHandler([] { Application::instance().terminate(); });
}

// Every path that may run before the controls exist has to come through here. Methods that use
// m_ui directly rely on an earlier call, and in command-line mode there is none.
Ui::TfrmMain* TfrmMain::ui()
{
    if (!m_ui)
        buildControls();
    return m_ui.get();
}

// Runs once, from ui(). The order matters: font, generated layout, sizes and pictures, start
// values, groups, and the handlers only after all of these.
void TfrmMain::buildControls()
{
    initResources();
    m_ui = std::make_unique<Ui::TfrmMain>();
    // Set before the labels are measured further down, since their size hints depend on the font.
    setFont(platform::windowFont());
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmMain"));

    // The stored layout gives the client area; the menu bar comes on top of it.
    m_ui->centralwidget->setFixedSize(585, 379);
    setWindowIcon(platform::picture(pictures::appicon));
    // The window takes its size from the layout, which is the fixed central widget plus the menu
    // bar, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    const std::pair<QPushButton*, const platform::Picture*> buttonPictures[] = {
        {m_ui->btnOK, &pictures::ok},      {m_ui->btnCancel, &pictures::cancel},
        {m_ui->btnAbout, &pictures::help}, {m_ui->btnPreview, &pictures::preview},
        {m_ui->btnLoad, &pictures::open},
    };
    for (const auto& [button, picture] : buttonPictures)
        button->setIcon(platform::picture(*picture));
    // Save is given a picture of its own for the disabled state, added to the same icon so that Qt
    // switches between the two by itself.
    QIcon saveIcon = platform::picture(pictures::save);
    platform::addPicture(saveIcon, pictures::save_disabled, QIcon::Disabled);
    m_ui->btnSave->setIcon(saveIcon);

    const std::pair<QLabel*, QStyle::StandardPixmap> images[] = {
        {m_ui->Image1, QStyle::SP_MessageBoxCritical},
        {m_ui->Image4, QStyle::SP_MessageBoxWarning},
        {m_ui->Image2, QStyle::SP_MessageBoxInformation},
        {m_ui->Image3, QStyle::SP_MessageBoxQuestion},
    };
    for (const auto& [label, pixmap] : images)
        label->setPixmap(platform::messageBoxIcon(pixmap, this).pixmap(QSize(32, 32)));

    // Labels fit their captions, growing to the right.
    for (QLabel* label : {m_ui->Label1, static_cast<QLabel*>(m_ui->lblminutes)})
        label->resize(qMax(label->width(), label->sizeHint().width()), label->height());
    // Two characters allow numbers up to 99; txtMinutesChange brings those above 60 back to "60".
    m_ui->txtMinutes->setMaxLength(2);
    m_ui->TrackBar1->setPosition(0);
    // In the editor FDefinition is never loaded, so this is its initial value; FormShow replaces
    // it with the present date and time.
    m_ui->txtTime->setDateTime(FDefinition.displayTime);
    setMenuBackground(m_ui->txtTime);
    setWindowBackground(m_ui->Memo1);

    // The radio buttons of each group box are one group.
    platform::makeRadioGroup(
        {m_ui->rbtnError, m_ui->rbtnWarning, m_ui->rbtnInformational, m_ui->rbtnConfirmation});
    platform::makeRadioGroup({m_ui->rbtnNoButtons, m_ui->rbtnDisplayButtons, m_ui->rbtnShowAll});
    platform::makeRadioGroup({m_ui->rbtnMinutes, m_ui->rbtnTime});

    setDefaultButton(m_ui->btnOK);
    setCancelButton(m_ui->btnCancel);
    keepEnterAndEsc(m_ui->Memo1);

    // The handlers come last, so the stored state runs none of them.
    bindHandlers();
    platform::nameForAccessibility(this);
}

TfrmMain::~TfrmMain() = default;

// Buttons and menu items for the same command lead to one method, so a change to a command is made
// there and holds for both.
void TfrmMain::bindHandlers()
{
    using platform::onClick;
    using platform::onPress;
    using platform::onTrigger;
    // The access key handlers below keep this plain pointer, so m_ui must not be replaced once
    // they are bound.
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
    const auto boxes = buttonChecks();
    // The index is captured by value and is also the row in Buttons::checked, so box 1, chkNo,
    // reports as row 1.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        onClick(boxes[i], [this, i] { chkButtonClick(i); });
    // Both radio buttons share a handler that asks which one is on, so the result is the same
    // whichever of them ran it.
    onClick(u->rbtnDisplayButtons, [this] { rbtnDisplayButtonsClick(); });
    onClick(u->rbtnNoButtons, [this] { rbtnDisplayButtonsClick(); });
    onClick(u->rbtnShowAll, [this] { rbtnShowAllClick(); });
    onClick(u->rbtnMinutes, [this] { rbtnTimeClick(); });
    onClick(u->rbtnTime, [this] { rbtnTimeClick(); });
    u->TrackBar1->setChangeHandler([this] { TrackBar1Change(); });
    platform::onChange(u->txtMinutes, [this] { txtMinutesChange(); });
    // The key is passed by reference so that the handler can blank it before the box takes it.
    u->txtMinutes->setKeyPressHandler([this](QChar& key) { txtMinutesKeyPress(key); });

    // "&No" and "Ca&ncel" share N, and "&About" shares A with the menu: these go to one control.
    addAccessKey(QKeySequence(Qt::ALT | Qt::Key_N), [u] {
        // toggle() changes a disabled box too, unlike click(), so without this test the key would
        // alter a choice that is greyed out.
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

// The order is a contract: the position of a box here is its index in Buttons::checked and in
// chkButtonClick. Moving one box alone would swap the meaning of two choices.
std::array<QCheckBox*, 9> TfrmMain::buttonChecks() const
{
    auto* u = m_ui.get();
    return {u->chkYes,   u->chkNo,    u->chkOK,     u->chkCancel, u->chkHelp,
            u->chkAbort, u->chkRetry, u->chkIgnore, u->chkAll};
}

// endProgram is true for errors on the command line, where no editor is open to return to; in the
// editor the error is shown and work goes on.
void TfrmMain::reportError(const QString& text, bool endProgram)
{
    if (endProgram)
        Application::instance().endWithError(text);
    platform::DialogService::current().showError(text);
}

// ---- Start-up

void TfrmMain::startUp()
{
    FormShow();
}

// Any first argument means an unattended run, even a wrong one, which then ends with an error.
// Only without arguments are the controls built and the window shown.
void TfrmMain::FormShow()
{
    const QString argument = Application::instance().firstArgument();
    if (!argument.isEmpty()) {
        // Set before the argument is checked, so that the errors below are already reported as
        // those of an unattended run.
        Application::instance().setUnattended(true);
        if (!hasConfigSwitch(argument)) {
            reportError(IllegalCommandLineText, true);
            return;
        }
        FConfigFileName = configPathFromArg(argument, platform::executableDir());
        // Checked here because LoadConfig looks for a missing file only in the editor.
        if (!platform::fileExists(FConfigFileName)) {
            reportError(missingFileText(FConfigFileName), true);
            return;
        }
        resize(1, 1);
        // Must come before LoadConfig: messageDefinition() would otherwise read the editor, and
        // that would build all the controls.
        FCommandLineMode = true;
        LoadConfig(true);
        // The timer can fire only once control is back in the event loop, so the dialog is
        // prepared first and Deliver finds it ready.
        if (Timer2->enabled())
            prepareMessage();
        return;
    }
    auto* u = ui();
    // One reading of the clock serves both date and time; two readings around midnight could pair
    // the new time with the old date.
    const platform::DateTimeValue now = platform::toDateTimeValue(platform::Clock::current().now());
    platform::DateTimeValue value = u->txtTime->dateTime();
    value = platform::replaceTime(value, platform::timeOf(now));
    value = platform::replaceDate(value, platform::dateOf(now));
    u->txtTime->setDateTime(value);
    // The version is appended to the present title, so a second run of this method would add it
    // twice.
    setWindowTitle(windowTitle() + QStringLiteral(" v") + QString::fromUtf8(buildinfo::Version));
    platform::loadQtTranslations();
    show();
}

void TfrmMain::Timer2Timer()
{
    // Switched off first, so the message is delivered once: the timer must not fire again while
    // Deliver is waiting or showing the dialog.
    Timer2->setEnabled(false);
    Deliver();
}

// ---- Message definition

definition::EditorState TfrmMain::editorState()
{
    // Minutes and display time are both read whichever delay mode is chosen, and the text even
    // when the message is switched off, so a saved definition keeps the unused values as well.
    auto* u = ui();
    EditorState state;
    state.messageEnabled = u->chkMessage->isChecked();
    state.text = u->Memo1->text();
    if (u->rbtnError->isChecked())
        state.kind = KindCode::Error;
    else if (u->rbtnWarning->isChecked())
        state.kind = KindCode::Warning;
    else if (u->rbtnInformational->isChecked())
        state.kind = KindCode::Information;
    else
        state.kind = KindCode::Confirmation;
    state.buttons = buttonsShown();
    state.delayMode = u->rbtnTime->isChecked() ? DelayMode::Time : DelayMode::Minutes;
    state.minutes = u->TrackBar1->position();
    state.displayTime = u->txtTime->dateTime();
    return state;
}

// Needs the controls to exist. The ticks are read in every mode, also with no buttons chosen, so
// they are still there when the user switches back.
definition::Buttons TfrmMain::buttonsShown() const
{
    auto* u = m_ui.get();
    definition::Buttons buttons;
    if (u->rbtnNoButtons->isChecked())
        buttons.mode = ButtonMode::None;
    else if (u->rbtnShowAll->isChecked())
        buttons.mode = ButtonMode::All;
    else
        buttons.mode = ButtonMode::Display;
    const auto boxes = buttonChecks();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        buttons.checked[i] = boxes[i]->isChecked();
    return buttons;
}

void TfrmMain::showState(EditorState state)
{
    auto* u = ui();
    // In the order of a load; each change runs its control's reaction, which keeps the rules the
    // value already keeps, so the controls end up holding exactly the value.
    if (u->Memo1->text() != state.text)
        u->Memo1->setText(std::move(state.text));
    // A change here runs chkMessageClick, which enables or greys the memo to match.
    u->chkMessage->setChecked(state.messageEnabled);

    QRadioButton* const kinds[] = {u->rbtnError, u->rbtnWarning, u->rbtnInformational,
                                   u->rbtnConfirmation};
    // The kind is used as an index, so the array must list the radio buttons in the order of
    // KindCode's values.
    kinds[int(state.kind)]->setChecked(true);

    (state.delayMode == DelayMode::Time ? u->rbtnTime : u->rbtnMinutes)->setChecked(true);
    // This does not run TrackBar1Change, so the minutes label is left to the caller; LoadConfig
    // sets it afterwards.
    u->TrackBar1->setPosition(state.minutes);
    u->txtTime->setDateTime(state.displayTime);
    showButtons(state.buttons);
}

void TfrmMain::showButtons(const definition::Buttons& buttons)
{
    auto* u = m_ui.get();
    // The value keeps the rules, so the reactions these changes run change nothing further.
    const auto boxes = buttonChecks();
    // A box that changes runs chkButtonClick, which calls this method again. That ends because
    // setting a box to the state it already has signals nothing.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(buttons.checked[i]);
    QRadioButton* const modes[] = {u->rbtnNoButtons, u->rbtnDisplayButtons, u->rbtnShowAll};
    // Indexed by the mode, so the order none, display, all must stay that of ButtonMode.
    modes[int(buttons.mode)]->setChecked(true);
}

// The one place that decides where the definition is read from; setCurrentState is its counterpart
// for writing.
definition::EditorState TfrmMain::messageDefinition()
{
    return FCommandLineMode ? FDefinition : editorState();
}

definition::DisplaySettings TfrmMain::displaySettings()
{
    return definition::collectDisplaySettings(messageDefinition());
}

void TfrmMain::setCurrentState(EditorState state)
{
    if (FCommandLineMode)
        FDefinition = std::move(state);
    else
        showState(std::move(state));
}

// Writes to FConfigFileName, which the caller sets first. Times are written in the current time
// format, the same one LoadConfig reads with.
void TfrmMain::SaveConfig()
{
    writeConfig(FConfigFileName,
                configValues(messageDefinition(), platform::TimeFormat::current()));
}

void TfrmMain::LoadConfig(bool startTimer)
{
    // The editor keeps what the user composed unless the whole file loads: the steps run on a copy
    // that the controls show only at the end.
    if (!FCommandLineMode && !platform::fileExists(FConfigFileName)) {
        reportError(missingFileText(FConfigFileName), false);
        return;
    }
    EditorState state = messageDefinition();
    bool typeError = false;
    const std::optional<QString> minutesLabel =
        definition::loadConfig(FConfigFileName, state, platform::TimeFormat::current(), [&] {
            // The flag carries the error out of the callback, as it is needed after loadConfig has
            // returned to decide whether the copy may be shown.
            typeError = true;
            reportError(TypeErrorText, FCommandLineMode);
        });
    if (typeError && !FCommandLineMode)
        return;
    // Moved: a big text is then held once by the memo, not also by this copy.
    setCurrentState(std::move(state));
    // The slider was set silently: the minutes box and the hint keep what they showed, and only
    // the label shows the minutes read.
    if (minutesLabel && !FCommandLineMode)
        m_ui->lblminutes->setCaption(*minutesLabel);
    // Only the command line asks for this; a file loaded in the editor waits for the user to press
    // OK.
    if (startTimer)
        Timer2->setEnabled(true);
}

// ---- Delivery

void TfrmMain::CollectDisplaySettings()
{
    // All four fields come from one snapshot, so text, kind, buttons and delay always belong
    // together.
    const auto settings = displaySettings();
    FMessageText = settings.text;
    FDialogType = settings.kind;
    FDelayed = settings.delayed;
    FDialogButtons = settings.buttons;
}

void TfrmMain::prepareMessage()
{
    CollectDisplaySettings();
    // Records what the dialog is built from, in the member order of DisplaySettings. Deliver
    // compares it with fresh settings and rebuilds the dialog if anything differs.
    m_preparedFor = {FMessageText, FDialogType, FDialogButtons, FDelayed};
    m_prepared = platform::DialogService::current().prepareMessage(
        FMessageText, FDialogType, FDialogButtons, platform::Arrival::Unasked);
    // Only a message due at once gets its window ahead of time; a delayed one is prepared without
    // it.
    if (!FDelayed)
        m_prepared->createWindow();
}

// The last act of the program in both modes: hide the editor, have the dialog ready, wait if
// delayed, show it, then terminate.
void TfrmMain::Deliver()
{
    CollectDisplaySettings();
    hide();
    // Built before the wait (or while Timer2 ran), so it only has to be mapped when due.
    if (!m_prepared || m_preparedFor != definition::DisplaySettings{FMessageText, FDialogType,
                                                                    FDialogButtons, FDelayed})
        prepareMessage();
    // Taken out of the member, so this local owns the dialog while it is shown and releases it
    // when the method returns.
    const std::unique_ptr<platform::PreparedMessage> message = std::move(m_prepared);
    // The clock is read only now, after the dialog is built, so the time spent on building does
    // not shift the target.
    if (FDelayed)
        delivery::waitUntil(
            delivery::delayTarget(messageDefinition(), platform::Clock::current().read()));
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
    // The text stays in the memo and in the definition; only messageEnabled tells that it is off.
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
    definition::Buttons buttons = buttonsShown();
    definition::selectButtonMode(buttons, ButtonMode::All);
    showButtons(buttons);
    // Done last, because rbtnDisplayButtonsClick disables the boxes whenever it finds its own
    // button off, as it is once all are shown.
    EnableButtonChecks();
}

void TfrmMain::chkButtonClick(std::size_t box)
{
    // The box already holds its new state here. Unticking chkNo, for example, gives checked[1] as
    // false, and setButtonCheck applies that together with the rules that tie boxes and mode.
    definition::Buttons buttons = buttonsShown();
    definition::setButtonCheck(buttons, box, buttons.checked[box]);
    showButtons(buttons);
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
    // The slider keeps its position while disabled, so returning to minutes brings back the
    // earlier choice.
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
    const definition::SliderCaptions shown =
        definition::sliderCaptions(u->TrackBar1->sliderPosition());
    // New text in the box runs txtMinutesChange, which sets the slider silently, so the two
    // handlers do not call each other endlessly.
    u->txtMinutes->setText(shown.minutesText);
    u->TrackBar1->setToolTip(shown.hint);
    u->lblminutes->setCaption(shown.label);
}

void TfrmMain::txtMinutesKeyPress(QChar& key)
{
    // QChar(8) is backspace. A null character drops the key: "7" passes unchanged, "a" is
    // swallowed.
    if (key != QChar(8) && !(key >= u'0' && key <= u'9'))
        key = QChar();
}

void TfrmMain::txtMinutesChange()
{
    // Without a usable number the slider stays where it was. Typing 75 sets the slider and
    // rewrites the box as "60"; the second run finds the text already equal and stops.
    const auto typed = definition::typedMinutes(m_ui->txtMinutes->text());
    if (!typed)
        return;
    // The slider is set silently: the label and the hint keep what they showed.
    m_ui->TrackBar1->setPosition(typed->position);
    // "60" for a larger number runs this handler once more, which then changes nothing.
    if (typed->text != m_ui->txtMinutes->text())
        m_ui->txtMinutes->setText(typed->text);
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
    // Preview shows the message at once, without the delay, and leaves the editor open and
    // m_prepared untouched.
    CollectDisplaySettings();
    platform::DialogService::current().showMessage(FMessageText, FDialogType, FDialogButtons);
}

void TfrmMain::btnSaveClick()
{
    // A cancelled dialog returns before the file name is touched, so the earlier one stays.
    const auto path = SaveDialog1.execute();
    if (!path)
        return;
    FConfigFileName = *path;
    SaveConfig();
}

void TfrmMain::btnLoadClick()
{
    const auto path = OpenDialog1.execute();
    if (!path)
        return;
    FConfigFileName = *path;
    // False keeps the timer off: loading in the editor only fills the controls.
    LoadConfig(false);
}

void TfrmMain::btnAboutClick()
{
    TfrmAbout::showAbout(this);
}
