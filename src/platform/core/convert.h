// Mivonel — integer conversions. The two forms differ on purpose: a number from the profile file's
// Type key also takes "0x"/"0X" hexadecimal, while the general conversion takes only "$".
// A leading 0 is always decimal, never octal.
#pragma once

#include <QString>
#include <optional>

namespace platform {

// Leading blanks, an optional sign, then decimal digits or "$" with hexadecimal digits; the whole
// rest must be digits and the value must fit 32 bits. nullopt otherwise.
std::optional<int> tryStrToInt(const QString& text);

// As tryStrToInt; throws ConvertError "'<text>' is not a valid integer value" on failure.
int strToInt(const QString& text);

// A profile integer: "0x" or "0X" is read as "$", then tryStrToInt; def when that fails.
int profileStrToInt(const QString& text, int def);

} // namespace platform
