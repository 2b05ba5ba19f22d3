// Mivonel — the codes and keywords that stand for a message's choices, and the caret encoding of
// line breaks used by the config file.
#pragma once

#include "platform/core/dialogtypes.h"

#include <QString>
#include <array>

namespace definition {

using platform::DialogButton;
using platform::DialogButtonSet;
using platform::DialogKind;

// The kinds as the config file numbers them (Error and Warning swapped against DialogKind).
enum class KindCode : int { Error = 0, Warning = 1, Information = 2, Confirmation = 3 };
constexpr int MissingTypeCode = 99;

// The nine button choices, in the order every operation visits them.
struct ButtonChoice
{
    const char* checkBox; // object name of its check box
    DialogButton button;
    const char* keyword;
};

inline constexpr std::array<ButtonChoice, 9> ButtonChoices{{
    {"chkYes", DialogButton::Yes, "YES"},
    {"chkNo", DialogButton::No, "NO"},
    {"chkOK", DialogButton::OK, "OK"},
    {"chkCancel", DialogButton::Cancel, "CANCEL"},
    {"chkHelp", DialogButton::Help, "HELP"},
    {"chkAbort", DialogButton::Abort, "ABORT"},
    {"chkRetry", DialogButton::Retry, "RETRY"},
    {"chkIgnore", DialogButton::Ignore, "IGNORE"},
    {"chkAll", DialogButton::All, "ALLBTN"},
}};

// Case-sensitive substring test, except that "NO" inside an "IGNORE" does not count, so every
// value written by buttonsKeywords reads back as the same set.
bool containsKeyword(const QString& value, const QString& keyword);

// The keywords of the chosen buttons in table order, joined without separator ("YESNO").
QString buttonsKeywords(const std::array<bool, 9>& checked);
// Which table rows a Buttons value names.
std::array<bool, 9> keywordsInValue(const QString& value);

// Every CR LF pair becomes "^" (a lone CR or LF stays); every "^" becomes CR LF.
QString lineBreaksToCarets(QString text);
QString caretsToLineBreaks(const QString& text);
QString caretsToLineBreaks(QString&& text);

} // namespace definition
