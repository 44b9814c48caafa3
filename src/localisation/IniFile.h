// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rq {

// Looks a key up in one section of INI text: "[name]" lines start sections, "key=value" lines
// inside them give values. Section and key names match ignoring ASCII letter case; blanks
// and tabs around names and values do not count; a value enclosed in one pair of double or
// single quotes is read without them. The first occurrence of a key wins. Lines without "="
// and lines starting with ";" are ignored; so is a byte-order mark at the start. nullopt when the
// section or key is missing.
std::optional<std::string> ReadIniValue(std::string_view iniText, std::string_view section,
                                        std::string_view key);

// Every key of one section by the same rules, read in one pass: the keys in ASCII lower case,
// each with the value of its first occurrence.
std::unordered_map<std::string, std::string> ReadIniSection(std::string_view iniText,
                                                            std::string_view section);

} // namespace rq
