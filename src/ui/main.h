// Mivonel — the main window: in the editor its controls hold the message definition and its
// handlers keep them consistent, read and write config files and deliver the message; from the
// command line it holds the definition as a value, builds no controls and shows nothing but the
// message.
#pragma once

#include "definition/editorstate.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/messagedialog.h"

#include <QString>
#include <array>
#include <memory>

namespace Ui {
class TfrmMain;
}

class QCheckBox;

class TfrmMain : public platform::Form
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // What the program does once its message loop runs: the first showing, which picks the mode
    // from the command line.
    void startUp();

    // The editor's controls, built on first use; the command line builds none.
    Ui::TfrmMain* ui();

    // What the window holds, for whoever watches it from outside (its tests, the benchmarks);
    // reading either changes nothing.
    // The message definition: as the controls show it in the editor, as read on the command line.
    definition::EditorState messageDefinition();
    // The parameters the message would have now: what Preview shows and OK delivers.
    definition::DisplaySettings displaySettings();

private:
    // Start-up
    void FormShow();
    void Timer2Timer();

    // Message definition
    void SaveConfig();
    void LoadConfig(bool startTimer);

    // Delivery
    void CollectDisplaySettings();
    void Deliver();

    // Reactions
    void chkMessageClick();
    void rbtnDisplayButtonsClick();
    void rbtnShowAllClick();
    void chkButtonClick(std::size_t box); // one handler for the nine boxes, by table row
    void rbtnTimeClick();
    void TrackBar1Change();
    void txtMinutesKeyPress(QChar& key);
    void txtMinutesChange();
    void EnableMessageText();
    void DisableMessageText();
    void EnableButtonChecks();
    void DisableButtonChecks();
    void EnableTimeMode();
    void EnableMinutesMode();

    // Commands
    void btnOKClick();
    void btnCancelClick();
    void eXit1Click();
    void btnPreviewClick();
    void btnSaveClick();
    void btnLoadClick();
    void btnAboutClick();

    void buildControls();
    void bindHandlers();
    void reportError(const QString& text, bool endProgram);
    // The definition as the controls hold it, and shown through them with their reactions.
    definition::EditorState editorState();
    void showState(definition::EditorState state);
    void setCurrentState(definition::EditorState state); // in the controls, or the value
    definition::Buttons buttonsShown() const;
    void showButtons(const definition::Buttons& buttons);
    std::array<QCheckBox*, 9> buttonChecks() const; // in the table order of the choices
    void prepareMessage();

    // The dialog parameters and the file of the last Save or Load.
    QString FMessageText;
    platform::DialogKind FDialogType = platform::DialogKind::Warning;
    platform::DialogButtonSet FDialogButtons;
    bool FDelayed = false;
    QString FConfigFileName;
    bool FCommandLineMode = false;
    // The definition in command-line mode, where no control holds it.
    definition::EditorState FDefinition;

    std::unique_ptr<Ui::TfrmMain> m_ui;
    platform::MessageTimer* Timer2 = nullptr;
    platform::FileDialog OpenDialog1;
    platform::FileDialog SaveDialog1;
    // The command line's dialog, built while Timer2 runs, and what it was built from.
    std::unique_ptr<platform::PreparedMessage> m_prepared;
    definition::DisplaySettings m_preparedFor;
};
