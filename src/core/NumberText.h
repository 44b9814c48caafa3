// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace rq {

// The lenient leading-number reading: blanks at the start skipped, then an optional sign,
// digits, an optional "." with digits and an optional exponent; reading stops at the first
// character that does not fit. A text that does not start with a number reads as 0.
double ReadLeadingNumber(std::string_view text);

// True when the whole text is one number: optional sign, digits with at most one ".", at
// least one digit, optional exponent (e or E, optional sign, digits). "." is the decimal point
// whatever the locale.
bool IsWholeNumberText(std::string_view text);

// The shortest decimal form: digits only for a whole number (30, not 030 or 30.0), "." before
// the decimals of a fraction, never an exponent.
std::string FormatShortestDecimal(double value);

} // namespace rq
