// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CameraLineRules.h"

#include "platform/AsciiText.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace rq {
namespace {

TEST(AreCoordinatesValid, Table)
{
    // clang-format off
    const struct { const char* x; const char* y; bool valid; } cases[] = {
        {"12.34567", "51.23456", true},
        {"-0.12345", "-51.5", true},
        {"+4.5", "+52.0", true},
        {"180.0", "90.0", true},
        {"-180.00000", "-90.000", true},
        {"0180.0", "090.0", true},
        {"180.00001", "52.0", false},
        {"4.5", "90.000001", false},
        {"1800.0", "52.0", false},
        {"4.5", "100.0", false},
        {"0.0", "52.0", true},          // longitude 0 is fine
        {"4.5", "0.0", false},          // latitude 0 is not
        {"4.5", "-0.000", false},
        {"4.5", "0.0001", true},
        {".5", "52.", true},
        {"5", "52.0", false},           // no decimal point
        {"4.5", "52", false},
        {".", "52.0", false},
        {"-", "52.0", false},
        {"", "52.0", false},
        {"4.5.6", "52.0", false},
        {"4,5", "52.0", false},
        {"4.5x", "52.0", false},
        {"\"4.5\"", "52.0", false},     // a quoted field is no number
        {"4.5", "5.2e1", true},         // exponent forms are read in full
        {"1.5e2", "52.0", true},
        {"1.9e2", "52.0", false},
        {"4.5", "9.1e1", false},
        {"4.5", "1.0e-400", false},     // reads as 0
        {"4.5", "1.0e400", false},
        {"4.5", "1.5e", false},
        {"4.50000000000000000000001", "52.000000000000000000000001", true},
        {"180.000000000000000000001", "52.0", true}, // beyond double precision: reads as 180
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " / " + c.y);
        EXPECT_EQ(AreCoordinatesValid(c.x, c.y), c.valid);
    }
}

TEST(AreZeroCoordinates, ContainsZeroPointZeroAnywhere)
{
    EXPECT_TRUE(AreZeroCoordinates("0.000000", "0.0"));
    EXPECT_TRUE(AreZeroCoordinates("10.05", "120.03"));
    EXPECT_FALSE(AreZeroCoordinates("5.5", "0.0"));
    EXPECT_FALSE(AreZeroCoordinates("0", "0"));
    EXPECT_FALSE(AreZeroCoordinates("0.0", ""));
}

// The fast export path and its plain reference share these rules, so only their own tables
// hold them: every limit from both sides, in the short form the quick reading decides and in
// the long and exponent forms it leaves to the full one.
TEST(AreCoordinatesValid, LimitsFromBothSidesInEveryForm)
{
    // clang-format off
    const struct { const char* x; const char* y; bool valid; } cases[] = {
        {"-180.0", "-90.0", true},
        {"+180.0", "+90.0", true},
        {"179.99999", "89.99999", true},
        {"181.0", "52.0", false},
        {"4.5", "91.0", false},
        {"-180.00001", "52.0", false},
        {"4.5", "-90.00001", false},
        {"0180.00001", "52.0", false},
        {"4.5", "090.00001", false},
        {"-0.0", "52.0", true},
        {"--4.5", "52.0", false},
        {"4.5", "+-52.0", false},
        {"00000000000000000000180.0", "52.0", true},   // long forms take the full reading
        {"00000000000000000000180.1", "52.0", false},
        {"4.5", "-00000000000000000000090.0", true},
        {"4.5", "-0000000000000000000090.5", false},
        {"4.5", "0.00000000000000000000000001", true},
        {"4.5", "0.000000000000000000000000", false},
        {"1.8e2", "52.0", true},
        {"1.80001e2", "52.0", false},
        {"-1.8E2", "52.0", true},
        {"4.5", "9.0e1", true},
        {"4.5", "-9.00001e1", false},
        {"4.5", "0.0e5", false},
        {"4.5", "9e1", false},                        // the point is needed with an exponent too
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " / " + c.y);
        EXPECT_EQ(AreCoordinatesValid(c.x, c.y), c.valid);
    }
}

TEST(AreZeroCoordinates, Table)
{
    // clang-format off
    const struct { const char* x; const char* y; bool zero; } cases[] = {
        {"0.0", "0.0", true},
        {"-0.0", "+0.00", true},
        {"10.05", "120.03", true},      // the text, not the value, decides
        {"100.0", "50.01", true},
        {"0.0", "5.5", false},
        {"5.5", "0.0", false},
        {"0", "0", false},
        {"0.", "0.0", false},
        {".0", "0.0", false},
        {"0,0", "0.0", false},
        {"", "", false},
        {"0.0", "", false},
        {"\"0.0\"", "x0.0y", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " / " + c.y);
        EXPECT_EQ(AreZeroCoordinates(c.x, c.y), c.zero);
    }
}

TEST(NameMatchesPatterns, SubstringIgnoringCaseAndBlanks)
{
    const ItemList patterns = {" red light ", "flitspaal"};
    EXPECT_TRUE(NameMatchesPatterns("\"Amsterdam RED LIGHT\"", patterns));
    EXPECT_TRUE(NameMatchesPatterns("\"FlitsPaal 3\"", patterns));
    EXPECT_FALSE(NameMatchesPatterns("\"redlight\"", patterns));
    EXPECT_FALSE(NameMatchesPatterns("\"anything\"", ItemList{}));
}

TEST(NameMatchesPatterns, EmptyPatternsNeverMatch)
{
    // A stray comma in the settings file gives an empty item; it must not claim every camera.
    EXPECT_FALSE(NameMatchesPatterns("\"anything\"", ItemList{""}));
    EXPECT_FALSE(NameMatchesPatterns("\"anything\"", ItemList{"   ", ""}));
    EXPECT_TRUE(NameMatchesPatterns("\"any mobile\"", ItemList{"", "mobile"}));
}

PatternSlots Slots(std::initializer_list<ItemList> lists)
{
    PatternSlots slots;
    std::size_t t = 1;
    for (const auto& list : lists)
        slots[t++] = list;
    return slots;
}

int LowestMatchingType(std::string_view name, const PatternSlots& slots)
{
    for (int t = 1; t <= 5; ++t) {
        const auto& slot = slots[static_cast<std::size_t>(t)];
        if (slot && NameMatchesPatterns(name, *slot))
            return t;
    }
    return 0;
}

// The padded searches this processor has, for tests that run each one.
std::vector<TypeNameMatcher::PaddedSearch> AvailableSearches()
{
    std::vector<TypeNameMatcher::PaddedSearch> searches;
    TypeNameMatcher probe{PatternSlots{}};
    for (const auto search :
         {TypeNameMatcher::PaddedSearch::Plain, TypeNameMatcher::PaddedSearch::Filter16,
          TypeNameMatcher::PaddedSearch::Filter32}) {
        if (probe.SetPaddedSearch(search))
            searches.push_back(search);
    }
    return searches;
}

// The name followed by the padding MatchPadded may read: after (the rest of a pattern the name
// ends in, say), then pattern bytes.
std::string_view Padded(const std::string& name, std::string_view after = {})
{
    static std::string buffer;
    buffer = name;
    buffer.append(after.substr(0, TypeNameMatcher::kMatchPadding));
    buffer.resize(name.size() + TypeNameMatcher::kMatchPadding, 'a');
    return std::string_view(buffer).substr(0, name.size());
}

TEST(TypeNameMatcher, LowestMatchingTypeWins)
{
    const PatternSlots slots = Slots({{"fixed camera"},
                                      {"red speed", "redspeed"},
                                      {"red light"},
                                      {"section control", "average"},
                                      {"mobile", "mobiel"}});
    TypeNameMatcher matcher(slots);
    // clang-format off
    const struct { const char* name; int type; } cases[] = {
        {"\"Mobile average check\"", 4},
        {"\"Section Control red speed\"", 2},
        {"\"mobile FIXED CAMERA\"", 1},
        {"\"Red Light\"", 3},
        {"\"Main Street\"", 0},
        {"\"\"", 0},
        {"", 0},
        {"mobil", 0},
        {"mobile", 5},
        {"xxmobiel", 5},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matcher.Match(c.name), c.type);
        EXPECT_EQ(LowestMatchingType(c.name, slots), c.type);
        for (const auto search : AvailableSearches()) {
            SCOPED_TRACE(static_cast<int>(search));
            ASSERT_TRUE(matcher.SetPaddedSearch(search));
            EXPECT_EQ(matcher.MatchPadded(Padded(c.name)), c.type);
        }
    }
}

TEST(TypeNameMatcher, AgreesWithNameMatchesPatternsOnRandomNames)
{
    // Short patterns, patterns sharing prefixes, upper-case and high bytes, absent lists.
    PatternSlots slots =
        Slots({{"ab", "x"}, {"abcd", " BCDE "}, {"cab", "", "dd\xe9"}, {}, {"bbbbbb", "aaaa"}});
    slots[4].reset();
    TypeNameMatcher matcher(slots);
    TypeNameMatcher withoutShort(
        Slots({{"abcd"}, {"bcda", "dcba"}, {"aabb"}, {"ccc\xe9"}, {"dddd"}}));
    const PatternSlots withoutShortSlots =
        Slots({{"abcd"}, {"bcda", "dcba"}, {"aabb"}, {"ccc\xe9"}, {"dddd"}});
    std::mt19937 random(7);
    const std::string alphabet = "abcdABCDx \xe9\xc9";
    const auto searches = AvailableSearches();
    for (int i = 0; i < 20000; ++i) {
        // Up to 40 bytes: names that take one and two rounds of either filter.
        std::string name(random() % (i % 2 == 0 ? 14 : 40), ' ');
        for (char& c : name)
            c = alphabet[random() % alphabet.size()];
        SCOPED_TRACE(name);
        ASSERT_EQ(matcher.Match(name), LowestMatchingType(name, slots));
        ASSERT_EQ(withoutShort.Match(name), LowestMatchingType(name, withoutShortSlots));
        for (const auto search : searches) {
            SCOPED_TRACE(static_cast<int>(search));
            ASSERT_TRUE(matcher.SetPaddedSearch(search));
            ASSERT_TRUE(withoutShort.SetPaddedSearch(search));
            ASSERT_EQ(matcher.MatchPadded(Padded(name)), LowestMatchingType(name, slots));
            ASSERT_EQ(withoutShort.MatchPadded(Padded(name)),
                      LowestMatchingType(name, withoutShortSlots));
        }
    }
}

// The filtered search folds letters exactly: bytes that differ from a letter only in the bit
// of its case ("@" and "`", "[" and "{", 0xC1 and 0xE1) never match it, and every position of
// long names is searched.
TEST(TypeNameMatcher, PaddedSearchAgreesOnManyPatternsAndLongNames)
{
    const auto searches = AvailableSearches();
    std::mt19937 random(23);
    const std::string alphabet = "aAbB@`[{ \xc1\xe1,\"-1";
    const auto randomText = [&](std::size_t maxSize) {
        std::string text(1 + random() % maxSize, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        PatternSlots slots;
        for (std::size_t t = 1; t <= 5; ++t) {
            slots[t].emplace();
            for (std::size_t k = random() % 5; k > 0; --k)
                slots[t]->push_back(randomText(round % 2 == 0 ? 3 : 20));
        }
        TypeNameMatcher matcher(slots);
        for (int i = 0; i < 200; ++i) {
            const std::string name = randomText(70);
            SCOPED_TRACE(name);
            const int expected = LowestMatchingType(name, slots);
            for (const auto search : searches) {
                SCOPED_TRACE(static_cast<int>(search));
                ASSERT_TRUE(matcher.SetPaddedSearch(search));
                ASSERT_EQ(matcher.MatchPadded(Padded(name)), expected);
            }
        }
    }
}

// A long settings line: thousands of patterns that share their first bytes (one key of the
// exact checks), the same pattern under several types, and a pattern as long as the line.
// Every search still gives the lowest type that matches.
TEST(TypeNameMatcher, ThousandsOfPatternsSharingTheirStart)
{
    PatternSlots slots = Slots({{}, {}, {}, {}, {}});
    for (int i = 0; i < 5000; ++i)
        slots[2]->push_back("Unknown" + std::to_string(i) + "x");
    slots[3]->push_back("Unknown4321x");
    slots[1]->push_back("zz");
    slots[2]->push_back("ZZ");
    slots[4]->push_back(std::string(100000, 'q'));
    slots[5]->push_back("_30");
    const TypeNameMatcher matcher(slots);
    // clang-format off
    const struct { std::string name; int type; } cases[] = {
        {"\"Unknown4321x\"", 2},
        {"\"unknown4999X_30\"", 2},
        {"\"Unknown5000x_30\"", 5},
        {"\"unknownZZ\"", 1},
        {"\"" + std::string(100000, 'Q') + "\"", 4},
        {"\"" + std::string(99999, 'q') + "\"", 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        ASSERT_EQ(LowestMatchingType(c.name, slots), c.type);
        EXPECT_EQ(matcher.Match(c.name), c.type);
        TypeNameMatcher padded(slots);
        for (const auto search : AvailableSearches()) {
            SCOPED_TRACE(static_cast<int>(search));
            ASSERT_TRUE(padded.SetPaddedSearch(search));
            EXPECT_EQ(padded.MatchPadded(Padded(c.name)), c.type);
        }
    }
}

// Random pattern sets of every kind the settings file may hold: one to forty bytes (across the
// 16-byte compare chunks and the filter depth), blanks inside, letters of both cases, bytes
// of 0x80 and above, the same text under two types, and up to a hundred patterns (far more
// than the filter's eight buckets). Names are built from pieces of the patterns, so that they
// match often, also at their very end, and end in the start of a pattern whose rest follows
// in the padding, which must not count.
class PaddedSearchDifferential : public ::testing::Test
{
protected:
    std::mt19937 random{1234};
    const std::string alphabet = "aAbBzZ@`[{ 0\xc1\xe1\x80\xff";

    std::string RandomText(std::size_t minSize, std::size_t maxSize)
    {
        std::string text(minSize + random() % (maxSize - minSize + 1), ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        return text;
    }

    PatternSlots RandomSlots(std::size_t most, std::size_t longest)
    {
        PatternSlots slots;
        std::vector<std::string> made;
        for (std::size_t t = 1; t <= 5; ++t) {
            if (random() % 8 == 0)
                continue; // no list for this type
            slots[t].emplace();
            for (std::size_t k = random() % (most + 1); k > 0; --k) {
                std::string pattern = !made.empty() && random() % 6 == 0
                                          ? made[random() % made.size()]
                                          : RandomText(1, longest);
                if (random() % 5 == 0)
                    pattern = " " + pattern + " "; // trimmed
                made.push_back(pattern);
                slots[t]->push_back(pattern);
            }
        }
        return slots;
    }

    static std::vector<std::string> Patterns(const PatternSlots& slots)
    {
        std::vector<std::string> patterns;
        for (const auto& slot : slots) {
            if (!slot)
                continue;
            for (const auto& pattern : *slot) {
                if (!TrimBlanks(pattern).empty())
                    patterns.emplace_back(TrimBlanks(pattern));
            }
        }
        return patterns;
    }

    // A name and the bytes that follow it.
    std::pair<std::string, std::string> RandomName(const std::vector<std::string>& patterns)
    {
        std::string name;
        const auto piece = [&]() -> std::string {
            if (patterns.empty() || random() % 3 == 0)
                return RandomText(0, 12);
            std::string text = patterns[random() % patterns.size()];
            for (char& c : text) {
                if (random() % 2 == 0)
                    c = AsciiUpper(c);
            }
            return text;
        };
        for (std::size_t k = random() % 5; k > 0; --k)
            name += piece();
        std::string after = RandomText(0, 8);
        if (!patterns.empty() && random() % 3 == 0) {
            const std::string& cut = patterns[random() % patterns.size()];
            const std::size_t keep = random() % cut.size();
            name += cut.substr(0, keep);
            after = cut.substr(keep) + after;
        }
        return {name, after};
    }
};

TEST_F(PaddedSearchDifferential, AgreesWithNameMatchesPatterns)
{
    const auto searches = AvailableSearches();
    // clang-format off
    const struct { const char* label; std::size_t most; std::size_t longest; } kinds[] = {
        {"few short", 3, 3},
        {"few long", 3, 40},
        {"many", 20, 12},
        {"very many", 100, 24},
    };
    // clang-format on
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.label);
        for (int round = 0; round < 60; ++round) {
            const PatternSlots slots = RandomSlots(kind.most, kind.longest);
            const auto patterns = Patterns(slots);
            TypeNameMatcher matcher(slots);
            for (int i = 0; i < 150; ++i) {
                const auto [name, after] = RandomName(patterns);
                SCOPED_TRACE(name);
                const int expected = LowestMatchingType(name, slots);
                ASSERT_EQ(matcher.Match(name), expected);
                for (const auto search : searches) {
                    SCOPED_TRACE(static_cast<int>(search));
                    ASSERT_TRUE(matcher.SetPaddedSearch(search));
                    ASSERT_EQ(matcher.MatchPadded(Padded(name, after)), expected);
                }
            }
        }
    }
}

// MatchPadded reads no further than kMatchPadding bytes past the name: each name is placed so
// that its padding ends where an unreadable page begins.
TEST_F(PaddedSearchDifferential, ReadsOnlyThePadding)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapped =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const guard = static_cast<char*>(mapped) + page;
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    const auto searches = AvailableSearches();
    for (int round = 0; round < 100; ++round) {
        const PatternSlots slots = RandomSlots(round % 2 == 0 ? 4 : 30, 20);
        const auto patterns = Patterns(slots);
        TypeNameMatcher matcher(slots);
        for (int i = 0; i < 50; ++i) {
            auto [name, after] = RandomName(patterns);
            after.resize(TypeNameMatcher::kMatchPadding, 'a');
            char* const start = guard - name.size() - after.size();
            std::memcpy(start, name.data(), name.size());
            std::memcpy(start + name.size(), after.data(), after.size());
            const int expected = LowestMatchingType(name, slots);
            for (const auto search : searches) {
                ASSERT_TRUE(matcher.SetPaddedSearch(search));
                ASSERT_EQ(matcher.MatchPadded(std::string_view(start, name.size())), expected)
                    << name;
            }
        }
    }
    munmap(mapped, 2 * page);
}

TEST(TypeNameMatcher, NoPatternsMatchNothing)
{
    const TypeNameMatcher none{PatternSlots{}};
    EXPECT_EQ(none.Match("\"fixed camera\""), 0);
}

} // namespace
} // namespace rq
