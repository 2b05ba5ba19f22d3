// Mivonel — a message definition as a value.
#include "editorstate.h"

#include "platform/core/convert.h"
#include "platform/core/inifile.h"
#include "platform/core/memotext.h"

#include <optional>

namespace definition {

using platform::DialogButtonSet;
using platform::DialogKind;

int messageTypeCode(const EditorState& state)
{
    return int(state.kind);
}

bool isDelayed(const EditorState& state)
{
    return !(state.delayMode == DelayMode::Minutes && state.minutes == 0);
}

QString delayText(const EditorState& state, const platform::TimeFormat& format)
{
    if (state.delayMode == DelayMode::Time)
        return platform::formatLongTime(state.displayTime, format);
    return QString::number(state.minutes);
}

QString buttonsText(const EditorState& state)
{
    switch (state.buttonMode) {
    case ButtonMode::None:
        return QString();
    case ButtonMode::All:
        return AllButtons;
    case ButtonMode::Display:
        break;
    }
    return buttonsKeywords(state.buttonChecks);
}

ConfigValues configValues(EditorState state, const platform::TimeFormat& format)
{
    // The text moves: a big one is then held once on its way to the file.
    return {lineBreaksToCarets(std::move(state.text)), QString::number(messageTypeCode(state)),
            isDelayed(state) ? DelayTrue : DelayFalse, delayText(state, format),
            buttonsText(state)};
}

void clearButtonChecks(EditorState& state)
{
    // The boxes in the order Yes, No, OK, Cancel, Help, All, Retry, Abort, Ignore; only a box that
    // was checked reacts to being cleared.
    static constexpr std::size_t order[] = {0, 1, 2, 3, 4, 8, 6, 5, 7};
    for (std::size_t i : order) {
        if (!state.buttonChecks[i])
            continue;
        state.buttonChecks[i] = false;
        if (state.buttonMode == ButtonMode::All)
            state.buttonMode = ButtonMode::Display;
    }
}

void selectButtonMode(EditorState& state, ButtonMode mode)
{
    if (state.buttonMode == mode)
        return;
    state.buttonMode = mode;
    if (mode == ButtonMode::All)
        state.buttonChecks.fill(true);
}

void setMinutes(EditorState& state, int position)
{
    state.minutes = std::clamp(position, 0, 60);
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
        typeError();
        break;
    default:
        break;
    }
}

void applyButtonsText(EditorState& state, DialogButtonSet& dialogButtons, const QString& value)
{
    clearButtonChecks(state);
    if (value.isEmpty()) {
        selectButtonMode(state, ButtonMode::None);
        return;
    }
    if (value == AllButtons) {
        dialogButtons = DialogButtonSet::allNine();
        selectButtonMode(state, ButtonMode::All);
        return;
    }
    const auto named = keywordsInValue(value);
    bool any = false;
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (!named[i])
            continue;
        state.buttonChecks[i] = true;
        dialogButtons.include(ButtonChoices[i].button);
        any = true;
    }
    // The mode follows what was loaded, so the next OK or Save keeps it.
    if (any)
        selectButtonMode(state, ButtonMode::Display);
}

void loadConfig(const QString& path, EditorState& state, DialogButtonSet& dialogButtons,
                const platform::TimeFormat& format, const std::function<void()>& typeError)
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

    if (delay != DelayTrue) {
        state.delayMode = DelayMode::Minutes;
        state.minutesLabel = QStringLiteral("0 minutes");
        setMinutes(state, 0);
    } else {
        if (isTimeOfDay(time, format)) {
            state.delayMode = DelayMode::Time;
            const platform::DateTimeValue timeOfDay = platform::strToTime(time, format);
            state.displayTime = platform::replaceTime(state.displayTime, timeOfDay);
        } else {
            state.delayMode = DelayMode::Minutes;
            state.minutesLabel = time + QStringLiteral(" minutes");
            setMinutes(state, platform::strToInt(time));
        }
    }

    applyButtonsText(state, dialogButtons, buttons ? *buttons : buttonsText(state));
}

namespace {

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

DisplaySettings collectDisplaySettings(const EditorState& state, bool commandLineMode,
                                       DialogButtonSet loadedButtons)
{
    DisplaySettings settings;
    if (state.messageEnabled)
        settings.text = commandLineMode ? caretsToLineBreaks(state.text) : state.text;
    settings.kind = dialogKindOf(state.kind);
    settings.delayed = isDelayed(state);
    if (commandLineMode) {
        settings.buttons = loadedButtons;
        return settings;
    }
    if (state.buttonMode == ButtonMode::All) {
        settings.buttons = DialogButtonSet::allNine();
    } else if (state.buttonMode == ButtonMode::Display) {
        for (std::size_t i = 0; i < state.buttonChecks.size(); ++i)
            if (state.buttonChecks[i])
                settings.buttons.include(ButtonChoices[i].button);
    }
    return settings;
}

} // namespace definition
