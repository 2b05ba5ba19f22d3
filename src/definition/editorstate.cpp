// Mivonel — a message definition as a value.
#include "editorstate.h"

#include "platform/core/convert.h"
#include "platform/core/inifile.h"
#include "platform/core/memotext.h"

#include <algorithm>
#include <optional>

namespace definition {

using platform::DialogButtonSet;
using platform::DialogKind;

int messageTypeCode(const EditorState& state)
{
    // A plain cast is enough because KindCode carries the file's own numbers; DialogKind numbers
    // them differently and needs dialogKindOf.
    return int(state.kind);
}

bool isDelayed(const EditorState& state)
{
    // Time mode counts as delayed whatever the slider holds, even at 0.
    return !(state.delayMode == DelayMode::Minutes && state.minutes == 0);
}

QString delayText(const EditorState& state, const platform::TimeFormat& format)
{
    if (state.delayMode == DelayMode::Time)
        return platform::formatLongTime(state.displayTime, format);
    return QString::number(state.minutes);
}

QString buttonsText(const Buttons& buttons)
{
    switch (buttons.mode) {
    case ButtonMode::None:
        return QString();
    case ButtonMode::All:
        return AllButtons;
    case ButtonMode::Display:
        break;
    }
    return buttonsKeywords(buttons.checked);
}

DialogButtonSet dialogButtons(const Buttons& buttons)
{
    switch (buttons.mode) {
    case ButtonMode::None:
        return {};
    case ButtonMode::All:
        return DialogButtonSet::allNine();
    case ButtonMode::Display:
        break;
    }
    DialogButtonSet set;
    for (std::size_t i = 0; i < buttons.checked.size(); ++i)
        if (buttons.checked[i])
            set.include(ButtonChoices[i].button);
    return set;
}

ConfigValues configValues(EditorState state, const platform::TimeFormat& format)
{
    // The text moves: a big one is then held once on its way to the file.
    return {lineBreaksToCarets(std::move(state.text)), QString::number(messageTypeCode(state)),
            isDelayed(state) ? DelayTrue : DelayFalse, delayText(state, format),
            buttonsText(state.buttons)};
}

void selectButtonMode(Buttons& buttons, ButtonMode mode)
{
    buttons.mode = mode;
    if (mode == ButtonMode::All)
        buttons.checked.fill(true);
}

void setButtonCheck(Buttons& buttons, std::size_t box, bool checked)
{
    buttons.checked[box] = checked;
    if (!checked && buttons.mode == ButtonMode::All)
        buttons.mode = ButtonMode::Display;
}

int sliderPosition(int position)
{
    return std::clamp(position, 0, 60);
}

SliderCaptions sliderCaptions(int position)
{
    if (position == 0)
        return {QStringLiteral("0"), QStringLiteral("minutes"),
                QStringLiteral("Display message right away")};
    const QString text = QString::number(position);
    if (position == 1)
        return {text, QStringLiteral("minute"), text + QStringLiteral(" minute")};
    return {text, QStringLiteral("minutes"), text + QStringLiteral(" minutes")};
}

std::optional<TypedMinutes> typedMinutes(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const int n = platform::strToInt(text);
    if (n > 60)
        return TypedMinutes{60, QStringLiteral("60")};
    return TypedMinutes{sliderPosition(n), text};
}

void selectMessageType(EditorState& state, int code, const std::function<void()>& typeError)
{
    switch (code) {
    case int(KindCode::Error):
    case int(KindCode::Warning):
    case int(KindCode::Information):
    case int(KindCode::Confirmation):
        state.kind = KindCode(code);
        break;
    case MissingTypeCode:
        // The kind keeps its earlier value, and the caller carries on once typeError returns.
        typeError();
        break;
    default:
        break;
    }
}

void applyButtonsText(Buttons& buttons, const QString& value)
{
    // Which box goes first does not matter: the first one cleared leaves the mode of all buttons.
    for (std::size_t i = 0; i < buttons.checked.size(); ++i)
        setButtonCheck(buttons, i, false);
    if (value.isEmpty()) {
        selectButtonMode(buttons, ButtonMode::None);
        return;
    }
    if (value == AllButtons) {
        selectButtonMode(buttons, ButtonMode::All);
        return;
    }
    const auto named = keywordsInValue(value);
    bool any = false;
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (!named[i])
            continue;
        setButtonCheck(buttons, i, true);
        any = true;
    }
    // The mode follows what was loaded, so the next OK or Save keeps it, and the dialog's buttons
    // are the boxes on both roads.
    if (any)
        selectButtonMode(buttons, ButtonMode::Display);
}

std::optional<QString> loadConfig(const QString& path, EditorState& state,
                                  const platform::TimeFormat& format,
                                  const std::function<void()>& typeError)
{
    // Every value is taken before any is applied, so that the file's bytes are gone before the
    // Text, which can be most of them, is turned into the memo's text.
    QString text;
    QString type;
    QString delay;
    QString time;
    std::optional<QString> buttons;
    {
        const platform::IniFile file(path);
        text = file.readString(Section, key::Text, {});
        type = file.readString(Section, key::Type, {});
        delay = file.readString(Section, key::Delay, DelayTrue);
        time = file.readString(Section, key::Time, {});
        buttons = file.readValue(Section, key::Buttons);
    }

    state.text = platform::memoText(caretsToLineBreaks(std::move(text)));
    if (state.text.isEmpty())
        state.messageEnabled = false;

    selectMessageType(state, typeCodeFromText(type), typeError);

    std::optional<QString> minutesLabel;
    if (delay != DelayTrue) {
        state.delayMode = DelayMode::Minutes;
        minutesLabel = QStringLiteral("0 minutes");
        state.minutes = 0;
    } else if (isTimeOfDay(time, format)) {
        state.delayMode = DelayMode::Time;
        const platform::DateTimeValue timeOfDay = platform::strToTime(time, format);
        state.displayTime = platform::replaceTime(state.displayTime, timeOfDay);
    } else {
        state.delayMode = DelayMode::Minutes;
        minutesLabel = time + QStringLiteral(" minutes");
        state.minutes = sliderPosition(platform::strToInt(time));
    }

    applyButtonsText(state.buttons, buttons ? *buttons : buttonsText(state.buttons));
    return minutesLabel;
}

namespace {

// Maps by name because Error and Warning have each other's numbers in the two enums; a cast would
// show the wrong kind of box.
DialogKind dialogKindOf(KindCode kind)
{
    switch (kind) {
    case KindCode::Error:
        return DialogKind::Error;
    case KindCode::Warning:
        return DialogKind::Warning;
    case KindCode::Information:
        return DialogKind::Information;
    case KindCode::Confirmation:
        break;
    }
    return DialogKind::Confirmation;
}

} // namespace

DisplaySettings collectDisplaySettings(const EditorState& state)
{
    DisplaySettings settings;
    if (state.messageEnabled)
        settings.text = state.text;
    settings.kind = dialogKindOf(state.kind);
    settings.delayed = isDelayed(state);
    settings.buttons = dialogButtons(state.buttons);
    return settings;
}

} // namespace definition
