// Mivonel — the text a multi-line edit holds: its line breaks as CR LF, every other character as
// it was given, also those that its document shows as line breaks.
#pragma once

#include <QString>

namespace platform {

// A character the text document takes for a line break besides LF and CR.
constexpr bool isBreakMark(char16_t c)
{
    return c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// text as a Memo gives it back after setText(text), before any edit: CR LF, a lone CR or LF each
// become CR LF; everything else stays, U+2028, U+2029, the noncharacters U+FDD0 and U+FDD1 (which
// the memo shows as line breaks) and unpaired surrogates included.
QString memoText(const QString& text);

} // namespace platform
