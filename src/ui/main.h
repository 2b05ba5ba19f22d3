// Mivonel — the editor window: the controls hold the message definition; the handlers keep them
// consistent, read and write config files, and deliver the message.
#pragma once

#include "platform/controls.h"
#include "platform/messagedialog.h"

#include <QString>
#include <array>
#include <memory>

namespace Ui {
class TfrmMain;
}

class QCheckBox;

inline const QString Version = QStringLiteral("1.03");

class TfrmMain : public platform::Form
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Start-up: picks the mode from the command line.
    void FormShow();
    void Timer2Timer();

    // Message definition
    int MessageTypeCode() const;
    bool IsDelayed() const;
    QString DelayText() const;
    QString ButtonsText() const;
    void SaveConfig();
    void LoadConfig(bool startTimer);
    void SelectMessageType(int code);
    void ApplyButtonsText(const QString& value);
    void ClearButtonChecks();

    // Delivery
    void CollectDisplaySettings();
    void Deliver();

    // Reactions
    void chkMessageClick();
    void rbtnDisplayButtonsClick();
    void rbtnShowAllClick();
    void chkButtonClick(QCheckBox* box);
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

    // The dialog parameters and the file of the last Save or Load.
    QString FMessageText;
    platform::DialogKind FDialogType = platform::DialogKind::Warning;
    platform::DialogButtonSet FDialogButtons;
    bool FDelayed = false;
    QString FConfigFileName;
    bool FCommandLineMode = false;

    Ui::TfrmMain* ui() const { return m_ui.get(); }

private:
    void bindHandlers();
    void reportError(const QString& text, bool endProgram);
    std::array<QCheckBox*, 9> buttonChecks() const; // in the table order of the choices
    void waitForDelay();

    std::unique_ptr<Ui::TfrmMain> m_ui;
    platform::MessageTimer* Timer2 = nullptr;
};
