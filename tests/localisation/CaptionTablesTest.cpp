// SPDX-License-Identifier: GPL-3.0-or-later
#include "localisation/captions/CaptionTables.h"

#include "localisation/IniFile.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rq {
namespace {

// Every language file shipped in data/lang.
std::vector<std::string> ShippedLanguageFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(RQ_SHIPPED_LANGUAGE_FOLDER))
        if (entry.path().extension() == ".ini")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    EXPECT_GE(files.size(), 3u);
    return files;
}

// Every key of every family's table, in lower case, with the family that defines it.
std::map<std::string, std::string_view> KnownKeys()
{
    std::map<std::string, std::string_view> known;
    for (const CaptionTable& table : kCaptionTables) {
        for (const CaptionKey& key : table.keys) {
            const auto [at, fresh] = known.emplace(ToLowerAscii(key.name), table.family);
            EXPECT_TRUE(fresh) << key.name << " is in the tables of " << at->second << " and "
                               << table.family;
        }
    }
    return known;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A key of a shipped language file that no table knows is a translation never shown; a key
// written twice is shown only in its first spelling; a line outside the section is never read.
TEST(ShippedLanguages, EveryKeyOfTheFileIsAKnownKey)
{
    const auto known = KnownKeys();
    for (const std::string& file : ShippedLanguageFiles()) {
        SCOPED_TRACE(file);
        const auto bytes = ReadWholeFile(file);
        ASSERT_TRUE(bytes.has_value());
        std::set<std::string> seen;
        bool inSection = false;
        std::string_view rest = *bytes;
        if (rest.starts_with("\xEF\xBB\xBF"))
            rest.remove_prefix(3);
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            const std::string_view line = Trimmed(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[') {
                EXPECT_EQ(line, "[Radarquill]");
                inSection = true;
                continue;
            }
            const auto equals = line.find('=');
            ASSERT_NE(equals, std::string_view::npos) << line;
            const std::string key = ToLowerAscii(Trimmed(line.substr(0, equals)));
            EXPECT_TRUE(inSection) << key << " stands before the section";
            EXPECT_TRUE(known.contains(key)) << key << " is no caption of the program";
            EXPECT_TRUE(seen.insert(key).second) << key << " is written twice";
        }
    }
}

// ...and every key of the tables has its translation in every shipped language.
TEST(ShippedLanguages, EveryKnownKeyIsTranslated)
{
    for (const std::string& file : ShippedLanguageFiles()) {
        SCOPED_TRACE(file);
        const auto bytes = ReadWholeFile(file);
        ASSERT_TRUE(bytes.has_value());
        const auto values = ReadIniSection(*bytes, "Radarquill");
        for (const CaptionTable& table : kCaptionTables) {
            for (const CaptionKey& key : table.keys) {
                const auto found = values.find(ToLowerAscii(key.name));
                EXPECT_TRUE(found != values.end() && !found->second.empty())
                    << table.family << ": " << key.name;
            }
        }
    }
}

} // namespace
} // namespace rq
