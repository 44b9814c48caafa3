// SPDX-License-Identifier: GPL-3.0-or-later
#include "localisation/IniFile.h"

#include "platform/AsciiText.h"

namespace rq {

namespace {

std::string_view TrimBlanksAndTabs(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Calls take(key, value) for each "key=value" line of the section, in file order, until it
// returns true.
template <class Take>
void ForEachIniValue(std::string_view iniText, std::string_view section, Take&& take)
{
    // The mark is dropped before the scan so that a header on the very first line still has '[' as
    // its first character; otherwise that section would never be entered.
    iniText = WithoutByteOrderMark(iniText);
    bool inSection = false;
    std::size_t start = 0;
    while (start < iniText.size()) {
        auto nl = iniText.find('\n', start);
        std::string_view line = iniText.substr(
            start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Moved on before the line is examined, so every continue below goes to the next line.
        // Without a final newline it becomes the text's size, which ends the loop.
        start = nl == std::string_view::npos ? iniText.size() : nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = TrimBlanksAndTabs(line);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // A '[' line without ']' is no header and falls through to be read as an ordinary
            // line: inside the section, "[a=b" gives the key "[a".
            const auto close = line.find(']');
            if (close != std::string_view::npos) {
                // Set afresh at each header, so a section that appears twice is read in both
                // places. Whatever follows the ']' is ignored.
                inSection =
                    EqualsIgnoringCase(TrimBlanksAndTabs(line.substr(1, close - 1)), section);
                continue;
            }
        }
        if (!inSection)
            continue;
        // The first '=' splits the line, so "a=b=c" gives the key "a" and the value "b=c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view value = TrimBlanksAndTabs(line.substr(equals + 1));
        // The size test keeps a lone quote from counting as both ends of a pair. Blanks inside the
        // quotes stay, since nothing is trimmed afterwards.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (take(TrimBlanksAndTabs(line.substr(0, equals)), value))
            return;
    }
}

} // namespace

std::optional<std::string> ReadIniValue(std::string_view iniText, std::string_view section,
                                        std::string_view key)
{
    std::optional<std::string> found;
    ForEachIniValue(iniText, section, [&](std::string_view name, std::string_view value) {
        if (!EqualsIgnoringCase(name, key))
            return false;
        found = std::string(value);
        return true;
    });
    return found;
}

std::unordered_map<std::string, std::string> ReadIniSection(std::string_view iniText,
                                                            std::string_view section)
{
    std::unordered_map<std::string, std::string> values;
    ForEachIniValue(iniText, section, [&](std::string_view name, std::string_view value) {
        // try_emplace leaves an existing entry alone, which makes the first occurrence win;
        // returning false keeps the scan going to the end.
        values.try_emplace(ToLowerAscii(name), value);
        return false;
    });
    return values;
}

} // namespace rq
