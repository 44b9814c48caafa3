// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rq {

namespace {

// Reads and writes decimal numbers without regard to the locale. Reading has two stages:
// NumberPrefixLength measures how much of the text is a number, then ParseNumber converts just
// that stretch, so trailing characters never reach the conversion. IsWholeNumberText uses the
// measuring stage alone.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the longest number at the start of text (no leading blanks), 0 if none.
std::size_t NumberPrefixLength(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        std::size_t fraction = 0;
        while (j < text.size() && IsDigit(text[j])) {
            ++j;
            ++fraction;
        }
        // Digits on either side of the point are enough: "5." and ".5" are both taken whole, while
        // a lone "." leaves i in place and yields length 0.
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        std::size_t expDigits = 0;
        while (j < text.size() && IsDigit(text[j])) {
            ++j;
            ++expDigits;
        }
        // The exponent counts only when it has digits, so "12e+" has length 2 and reads as 12.
        if (expDigits > 0)
            i = j;
    }
    return i;
}

double ParseNumber(std::string_view number)
{
    // from_chars does not take a leading "+"; it is always safe to drop.
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large reads as the largest magnitude, too small as 0.
        const auto e = number.find_last_of("eE");
        // With a negative exponent, as in 1e-400, the value is too small rather than too large.
        if (e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-')
            return 0.0;
        return (!number.empty() && number.front() == '-') ? -HUGE_VAL : HUGE_VAL;
    }
    (void)ptr;
    return value;
}

} // namespace

double ReadLeadingNumber(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    text.remove_prefix(start);
    const std::size_t length = NumberPrefixLength(text);
    if (length == 0)
        return 0.0;
    return ParseNumber(text.substr(0, length));
}

// Leading blanks are not skipped here, so " 5" is refused although ReadLeadingNumber reads it as
// 5.
bool IsWholeNumberText(std::string_view text)
{
    return !text.empty() && NumberPrefixLength(text) == text.size() &&
           text.find_first_of("0123456789") != std::string_view::npos;
}

std::string FormatShortestDecimal(double value)
{
    if (!std::isfinite(value))
        return "0";
    // Also catches negative zero, which to_chars would write as "-0".
    if (value == 0.0)
        return "0";
    // Fixed notation of a double in its shortest form stays below 330 characters, sign included.
    char buffer[400];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return "0";
    return std::string(buffer, ptr);
}

} // namespace rq
