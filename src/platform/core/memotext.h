// Mivonel — the text a multi-line edit holds: its document knows one kind of line break, so every
// break it is given comes back as CR LF.
#pragma once

#include <QString>

namespace platform {

// A character the text document takes for a line break besides LF and CR.
constexpr bool isBreakMark(char16_t c)
{
    return c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// text as a Memo gives it back after setText(text): CR LF, a lone CR or LF, U+2028, U+2029 and
// the noncharacters U+FDD0 and U+FDD1 (which the text document also takes for breaks) each become
// CR LF; everything else stays.
QString memoText(const QString& text);

} // namespace platform
