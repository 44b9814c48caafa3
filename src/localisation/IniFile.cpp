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

} // namespace

std::optional<std::string> ReadIniValue(std::string_view iniText, std::string_view section,
                                        std::string_view key)
{
    iniText = WithoutByteOrderMark(iniText);
    bool inSection = false;
    std::size_t start = 0;
    while (start < iniText.size()) {
        auto nl = iniText.find('\n', start);
        std::string_view line = iniText.substr(
            start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? iniText.size() : nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = TrimBlanksAndTabs(line);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close != std::string_view::npos) {
                inSection =
                    EqualsIgnoringCase(TrimBlanksAndTabs(line.substr(1, close - 1)), section);
                continue;
            }
        }
        if (!inSection)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (!EqualsIgnoringCase(TrimBlanksAndTabs(line.substr(0, equals)), key))
            continue;
        std::string_view value = TrimBlanksAndTabs(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

} // namespace rq
