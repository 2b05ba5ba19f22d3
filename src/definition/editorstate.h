// Mivonel — a message definition as a value: what the editor's controls hold, how a config file's
// keys change it, and the dialog parameters that follow from it. The editor shows this value
// through its controls; the command line uses it without any.
#pragma once

#include "codes.h"
#include "configfile.h"
#include "platform/core/datetime.h"
#include "platform/core/timeformat.h"

#include <QString>
#include <array>
#include <functional>

namespace definition {

enum class ButtonMode { None, Display, All }; // rbtnNoButtons, rbtnDisplayButtons, rbtnShowAll
enum class DelayMode { Minutes, Time };       // rbtnMinutes, rbtnTime

// The values of the editor's controls that define a message, with the window layout's initial
// values. Showing all buttons checks every box, so in ButtonMode::All all nine are checked.
struct EditorState
{
    bool messageEnabled = true;      // chkMessage
    QString text;                    // Memo1, CR LF line breaks, as the memo holds it
    KindCode kind = KindCode::Error; // the checked kind radio button
    ButtonMode buttonMode = ButtonMode::Display;
    std::array<bool, 9> buttonChecks{}; // the boxes, in ButtonChoices order
    DelayMode delayMode = DelayMode::Minutes;
    int minutes = 0;                                          // TrackBar1 position, 0..60
    QString minutesText = QStringLiteral("0");                // txtMinutes
    QString minutesLabel = QStringLiteral("minutes");         // lblminutes
    QString sliderHint = QStringLiteral("0 minutes");         // TrackBar1's hint
    platform::DateTimeValue displayTime = 35810.634850925926; // txtTime: 15 Jan 1998 15:14:11

    bool operator==(const EditorState&) const = default;
};

// The file code of the kind.
int messageTypeCode(const EditorState& state);
// False exactly in minutes mode at position 0.
bool isDelayed(const EditorState& state);
// The Time value: the time of day in the long time format, or the slider position.
QString delayText(const EditorState& state, const platform::TimeFormat& format);
// The Buttons value: empty, "ALL", or the keywords of the checked boxes.
QString buttonsText(const EditorState& state);
// The five values a Save writes.
ConfigValues configValues(EditorState state, const platform::TimeFormat& format);

// The changes a load makes, with the reactions the editor's controls have to them.
// A box cleared while all buttons are shown turns the mode to Display.
void clearButtonChecks(EditorState& state);
// Choosing to show all buttons checks every box.
void selectButtonMode(EditorState& state, ButtonMode mode);
// The slider clamps to 0..60.
void setMinutes(EditorState& state, int position);
// 0..3 choose the kind; MissingTypeCode calls typeError; any other code changes nothing.
void selectMessageType(EditorState& state, int code, const std::function<void()>& typeError);
// Clears the boxes, then: empty chooses no buttons; "ALL" adds all nine to dialogButtons and shows
// all; otherwise each keyword found checks its box and adds its button.
void applyButtonsText(EditorState& state, platform::DialogButtonSet& dialogButtons,
                      const QString& value);

// Applies the config file at path to state in the order of a load: Text, Type, Delay, Time,
// Buttons. typeError runs for a missing or unreadable Type and the load goes on. A Time that cannot
// be read throws platform::ConvertError there (the Buttons key then counts for nothing); a file
// that cannot be read throws platform::ReadError before anything changes.
void loadConfig(const QString& path, EditorState& state, platform::DialogButtonSet& dialogButtons,
                const platform::TimeFormat& format, const std::function<void()>& typeError);

// The parameters of the next dialog.
struct DisplaySettings
{
    QString text;
    platform::DialogKind kind = platform::DialogKind::Error;
    platform::DialogButtonSet buttons;
    bool delayed = false;

    bool operator==(const DisplaySettings&) const = default;
};

// The dialog parameters of state. The command line takes the buttons a load collected
// (loadedButtons) and turns carets into line breaks; the editor derives the buttons from the mode
// and the boxes and shows the text as it stands.
DisplaySettings collectDisplaySettings(const EditorState& state, bool commandLineMode,
                                       platform::DialogButtonSet loadedButtons);

} // namespace definition
