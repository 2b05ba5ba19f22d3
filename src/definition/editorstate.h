// Mivonel — a message definition as a value: what the editor's controls hold, the rules by which
// they react to each other, how a config file's keys change it, and the dialog parameters that
// follow from it. The editor shows this value through its controls and its handlers apply these
// rules; the command line uses the value without any control.
#pragma once

#include "codes.h"
#include "configfile.h"
#include "platform/core/datetime.h"
#include "platform/core/timeformat.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace definition {

enum class ButtonMode { None, Display, All }; // rbtnNoButtons, rbtnDisplayButtons, rbtnShowAll
enum class DelayMode { Minutes, Time };       // rbtnMinutes, rbtnTime

// The button mode and the nine boxes, which two rules tie together (selectButtonMode,
// setButtonCheck): in ButtonMode::All all nine are checked.
struct Buttons
{
    ButtonMode mode = ButtonMode::Display;
    std::array<bool, 9> checked{}; // the boxes, in ButtonChoices order

    bool operator==(const Buttons&) const = default;
};

// The values of the editor's controls that define a message, with the window layout's initial
// values.
struct EditorState
{
    bool messageEnabled = true;      // chkMessage
    QString text;                    // Memo1, CR LF line breaks, as the memo holds it
    KindCode kind = KindCode::Error; // the checked kind radio button
    Buttons buttons;
    DelayMode delayMode = DelayMode::Minutes;
    int minutes = 0;                                          // TrackBar1 position, 0..60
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
QString buttonsText(const Buttons& buttons);
// The buttons a dialog of the editor shows: none, all nine, or the checked boxes.
platform::DialogButtonSet dialogButtons(const Buttons& buttons);
// The five values a Save writes.
ConfigValues configValues(EditorState state, const platform::TimeFormat& format);

// The editor's rules. The window's handlers apply them to what its controls hold and show the
// result; a load applies them to the value, as the same change made by the user would.

// Choosing to show all buttons checks every box.
void selectButtonMode(Buttons& buttons, ButtonMode mode);
// A box cleared while all buttons are shown turns the mode to Display.
void setButtonCheck(Buttons& buttons, std::size_t box, bool checked);
// The slider's range: a position is clamped to 0..60.
int sliderPosition(int position);

// What a user's action on the slider shows for its position: the minutes box's text, the
// lblminutes caption and the slider's hint.
struct SliderCaptions
{
    QString minutesText;
    QString label;
    QString hint;

    bool operator==(const SliderCaptions&) const = default;
};
SliderCaptions sliderCaptions(int position);

// What the text of the minutes box does to the slider: an empty text nothing; a number over 60
// puts the slider at 60 and the text back to "60"; any other number moves the slider to it
// (clamped). Throws platform::ConvertError for a text that is no integer.
struct TypedMinutes
{
    int position = 0;
    QString text; // what the box then holds

    bool operator==(const TypedMinutes&) const = default;
};
std::optional<TypedMinutes> typedMinutes(const QString& text);

// 0..3 choose the kind; MissingTypeCode calls typeError; any other code changes nothing.
void selectMessageType(EditorState& state, int code, const std::function<void()>& typeError);
// Clears the boxes, then: empty chooses no buttons; "ALL" shows all; otherwise each keyword found
// checks its box, and where one is found the mode is Display.
void applyButtonsText(Buttons& buttons, const QString& value);

// Applies the config file at path to state in the order of a load: Text, Type, Delay, Time,
// Buttons. typeError runs for a missing or unreadable Type and the load goes on. A Time that cannot
// be read throws platform::ConvertError there (the Buttons key then counts for nothing); a file
// that cannot be read throws platform::ReadError before anything changes. Returns the caption the
// load gives lblminutes, which is not part of the definition: none for a time of day.
std::optional<QString> loadConfig(const QString& path, EditorState& state,
                                  const platform::TimeFormat& format,
                                  const std::function<void()>& typeError);

// The parameters of the next dialog.
struct DisplaySettings
{
    QString text;
    platform::DialogKind kind = platform::DialogKind::Error;
    platform::DialogButtonSet buttons;
    bool delayed = false;

    bool operator==(const DisplaySettings&) const = default;
};

// The dialog parameters of state, the same on both roads: a load leaves the mode and the boxes
// naming exactly the buttons its Buttons value names.
DisplaySettings collectDisplaySettings(const EditorState& state);

} // namespace definition
