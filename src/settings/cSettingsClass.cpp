// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/cSettingsClass.h"

#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"

#include <mutex>

namespace rq {

namespace {

// In this order: the first header whose text begins the line wins.
constexpr std::array<std::string_view, 13> kHeaders = {
    "[Type1]",    "[Type2]",   "[Type3]",  "[Type4]", "[Type5]",    "[Fixed]",      "[RedSpeed]",
    "[RedLight]", "[Section]", "[Mobile]", "[Units]", "[Settings]", "[ImportTypes]"};
// These three are positions in kHeaders, so a header inserted or moved there must be matched here
// and in the slot arithmetic of Finish.
constexpr std::size_t kUnitsSection = 10;
constexpr std::size_t kSettingsSection = 11;
constexpr std::size_t kImportTypesSection = 12;

// Drops spaces inside the item as well as around it, so "SourceStructure = 3" compares equal to
// "SourceStructure=3". A tab is kept.
std::string WithoutBlanks(std::string_view item)
{
    std::string text;
    for (char c : item) {
        if (c != ' ')
            text += c;
    }
    return text;
}

// Empty items are kept: "a,,b" gives "a", "" and "b", and a comma at the end gives a last empty
// item.
ItemList SplitItems(const std::string& accumulated, bool seenContent)
{
    ItemList items;
    if (!seenContent)
        return items;
    std::size_t start = 0;
    for (;;) {
        const auto comma = accumulated.find(',', start);
        if (comma == std::string::npos) {
            items.push_back(accumulated.substr(start));
            break;
        }
        items.push_back(accumulated.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

} // namespace

// Collects the text of each section as lines are fed in file order, and touches the settings only
// in Finish. Finish appends to the import types, so it is meant to run once, on a fresh object.
class cSettingsClass::Reader
{
public:
    void Feed(std::string_view rawLine)
    {
        const std::string_view line = TrimBlanks(rawLine);
        // Only the first character decides, so a comment character further along a line stays part
        // of its item.
        if (line.empty() || kCommentCharacters.find(line.front()) != std::string_view::npos)
            return;
        // A header is known by its beginning without the closing bracket, so '[Type10]' is
        // "[Type1]" and '[Units] speed units' is "[Units]".
        for (std::size_t h = 0; h < kHeaders.size(); ++h) {
            if (StartsWithIgnoringCase(line, kHeaders[h].substr(0, kHeaders[h].size() - 1))) {
                // The rest of a header line is dropped. A header that comes again resumes its
                // section, and the new lines join the earlier ones.
                m_current = static_cast<int>(h);
                return;
            }
        }
        // Content ahead of the first known header belongs to no section.
        if (m_current < 0)
            return;
        auto& section = m_sections[static_cast<std::size_t>(m_current)];
        // A content line that trims to text always makes the accumulator non-empty, so
        // "seen" tells an empty section from one whose only item is empty text.
        if (section.seen)
            section.text += ',';
        // Lines are joined by a comma, so a line break separates items just as a comma does: "a,b"
        // then "c" gives three items, while "a," then "b" leaves an empty one between them.
        section.text.append(line);
        section.seen = true;
    }

    void Finish(cSettingsClass& settings) const
    {
        for (const int t : CameraTypes()) {
            const auto slot = static_cast<std::size_t>(t);
            // Type 1 takes its file name patterns from [Type1] at 0 and its search patterns from
            // [Fixed] at 5; type 5 takes them from 4 and 9.
            settings.m_typeFileNamePatterns[t] = Items(slot - 1);
            settings.m_typeSearchPatterns[t] = Items(slot + 4);
        }
        settings.m_unitSearchPatterns = Items(kUnitsSection);
        settings.m_matchers = std::make_shared<Matchers>();
        // A complete read without a valid SourceStructure option ends here, not at Unread. Among
        // several valid options the last wins; an unknown number changes nothing.
        settings.m_sourceStructure = SourceStructure::DirTypeFirst;
        for (const auto& item : Items(kSettingsSection)) {
            const std::string option = WithoutBlanks(item);
            for (const auto value : {SourceStructure::Basic, SourceStructure::DirTypeFirst,
                                     SourceStructure::DirectionFirst}) {
                if (EqualsIgnoringCase(option, "SourceStructure=" +
                                                   std::to_string(static_cast<int>(value))))
                    settings.m_sourceStructure = value;
            }
            if (EqualsIgnoringCase(option, "ExportLayout=IDX"))
                settings.m_exportLayout = ExportLayout::Idx;
            else if (EqualsIgnoringCase(option, "ExportLayout=Plain"))
                settings.m_exportLayout = ExportLayout::Plain;
        }
        for (const auto& item : Items(kImportTypesSection)) {
            const std::string mapping = WithoutBlanks(item);
            const auto equals = mapping.find('=');
            // Exactly one character must follow the first "=": "31=1" has size 4 with "=" at 2 and
            // passes, "31=12" and "=1" do not.
            if (equals == std::string::npos || equals == 0 || mapping.size() != equals + 2)
                continue;
            const char type = mapping[equals + 1];
            if (type < '1' || type > '5')
                continue;
            settings.m_importTypes.push_back({mapping.substr(0, equals), type - '0'});
        }
    }

private:
    struct Section
    {
        std::string text;
        bool seen = false;
    };

    ItemList Items(std::size_t section) const
    {
        return SplitItems(m_sections[section].text, m_sections[section].seen);
    }

    int m_current = -1;
    std::array<Section, kHeaders.size()> m_sections;
};

// A once_flag can be neither copied nor moved, so it sits behind the shared pointer to keep the
// settings class copyable.
struct cSettingsClass::Matchers
{
    std::once_flag read;
    PerType<LikePatternList> lists;
};

const PerType<LikePatternList>& cSettingsClass::TypeFileNameMatchers() const
{
    static const PerType<LikePatternList> kNone;
    if (!m_matchers)
        return kNone;
    // Threads arriving during the first call wait here until the lists are filled; afterwards they
    // are only read, so the returned reference needs no lock.
    std::call_once(m_matchers->read, [this] {
        for (const int t : CameraTypes()) {
            if (m_typeFileNamePatterns[t])
                m_matchers->lists[t] = LikePatternList(*m_typeFileNamePatterns[t]);
        }
    });
    return m_matchers->lists;
}

cSettingsClass::cSettingsClass(const std::string& programFolder)
{
    auto path = FindFileIgnoringCase(programFolder, "Settings.ini");
    // This second lookup lets a folder of that name be reported as a read failure instead of
    // passing for a missing file.
    if (!path)
        path = FindOtherEntryIgnoringCase(programFolder, "Settings.ini");
    if (!path)
        return;
    TextReader file;
    Reader reader;
    if (file.Open(*path)) {
        std::string_view line;
        while (file.ReadLine(line))
            reader.Feed(line);
    }
    // A read that fails part way leaves the object as if nothing had been read, and says why.
    if (file.Failed()) {
        Failure failure = file.ReadStatus().Error();
        failure.what = "the settings file";
        m_readFailure = std::move(failure);
        return;
    }
    // Until this call everything read sits in the reader, which is why the early return above
    // leaves the lists absent.
    reader.Finish(*this);
}

// This counts as a complete read whatever the bytes hold: even empty input gives lists that are
// present but empty.
cSettingsClass cSettingsClass::FromText(std::string_view bytes)
{
    cSettingsClass settings;
    Reader reader;
    bytes = WithoutByteOrderMark(bytes);
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto nl = bytes.find('\n', start);
        std::string_view line =
            bytes.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        reader.Feed(line);
        // The last line may lack its line break; it has been fed by now.
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    reader.Finish(settings);
    return settings;
}

int cSettingsClass::ImportTypeOf(std::string_view typeText) const
{
    // The digits are settled before the mappings are searched, so an item such as "3=1" has no
    // effect on the text "3".
    if (typeText.size() == 1 && typeText[0] >= '1' && typeText[0] <= '5')
        return typeText[0] - '0';
    // Duplicates are stored in file order, so searching from the back lets the last one win:
    // "31=1,31=2" gives 2.
    for (auto it = m_importTypes.rbegin(); it != m_importTypes.rend(); ++it) {
        if (it->typeText == typeText)
            return it->type;
    }
    return 0;
}

std::string_view StructureNote(rq::SourceStructure sourceStructure)
{
    // Without a default label, a compiler that warns of unhandled enumerators will point here when
    // a layout is added.
    switch (sourceStructure) {
    case SourceStructure::DirTypeFirst:
        return " (Extended with DirType and Direction).";
    case SourceStructure::DirectionFirst:
        return " (Extended with Direction and DirType).";
    case SourceStructure::Basic:
    case SourceStructure::Unread:
        break;
    }
    return {};
}

} // namespace rq
