// SPDX-License-Identifier: GPL-3.0-or-later
#include "localisation/cNamesClass.h"

#include "localisation/IniFile.h"
#include "localisation/TextDecoding.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"

namespace rq {

namespace {

// A profile-string read hands back at most 254 characters.
constexpr std::size_t kMaxValueLength = 254;
// Language files are small; anything larger is not one.
constexpr std::size_t kMaxLanguageFileSize = 4u * 1024u * 1024u;

// Makes one pass from left to right and does not search the inserted text again, so a replacement
// may contain what was searched for. The text in from must not be empty, or the search would never
// advance.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        const auto hit = text.find(from, start);
        if (hit == std::string::npos) {
            out.append(text, start, std::string::npos);
            break;
        }
        out.append(text, start, hit - start);
        out.append(to);
        start = hit + from.size();
    }
    text = std::move(out);
}

void RemoveAll(std::string& text, char c)
{
    std::erase(text, c);
}

} // namespace

// Once the input's own "&" are gone, "&" serves as a private marker that keeps ProperCase from
// treating a letter as the start of a word. "Not #added" becomes "Not &added" and ends as "Not
// added"; "a#b" becomes "a& b", whose blank starts a new word for ProperCase, and is then closed
// up again.
std::string FormatCaption(std::string_view input, CaseRule rule)
{
    std::string text(input);
    RemoveAll(text, '"');
    RemoveAll(text, '&');
    // One pass only halves a run of "#", so it repeats until single ones are left: "####" becomes
    // "##", then "#".
    while (text.find("##") != std::string::npos)
        ReplaceAll(text, "##", "#");
    // Must come before the next replacement, which would otherwise also take the "#" after a blank
    // and put a second blank behind it.
    ReplaceAll(text, " #", " &");
    ReplaceAll(text, "#", "& ");
    if (rule == CaseRule::ProperCase)
        text = ProperCase(text);
    // Takes out the blank that was put in for ProperCase. It has to happen while the markers are
    // still there to show which blanks were added.
    ReplaceAll(text, "& ", "&");
    RemoveAll(text, '&');
    if (!text.empty())
        text.front() = AsciiUpper(text.front());
    return text;
}

std::optional<Failure> LanguageFileFailure(const std::string& folder, std::string_view language)
{
    std::string name(language);
    name += ".ini";
    auto path = FindFileIgnoringCase(folder, name);
    if (!path)
        path = FindOtherEntryIgnoringCase(folder, name);
    if (!path)
        return std::nullopt;
    const Result<std::string> read = ReadWholeFile(*path, kMaxLanguageFileSize);
    if (read)
        return std::nullopt;
    Failure failure = read.Error();
    // Only the description is replaced; the rest of the failure stays as the read reported it.
    failure.what = "the language file";
    return failure;
}

void cNamesClass::SetPath(std::string path)
{
    // An unchanged value does not reread the file, so an edit on disk is seen only after one of
    // the four settings changes. While captions are off, Reload merely clears the values; setting
    // folder, section and language before SetEnabled(true) therefore reads the file once.
    if (path == m_path)
        return;
    m_path = std::move(path);
    Reload();
}

void cNamesClass::SetSection(std::string section)
{
    if (section == m_section)
        return;
    m_section = std::move(section);
    Reload();
}

void cNamesClass::SetLanguage(std::string language)
{
    if (language == m_language)
        return;
    m_language = std::move(language);
    Reload();
}

void cNamesClass::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Reload();
}

void cNamesClass::Reload()
{
    // Cleared before any early return, so values of the previous language cannot outlast a switch
    // to a missing or unreadable file.
    m_values.clear();
    if (!m_enabled)
        return;
    // The file is found ignoring the letter case of its name; the list shows it in proper
    // case whatever it is called on disk.
    std::string folder = m_path;
    // Trailing slashes are dropped, but a path of just "/" keeps its one: "/a/b//" becomes "/a/b".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const auto file = FindFileIgnoringCase(folder, m_language + ".ini");
    if (!file)
        return;
    // A failed read is silent here and leaves the map empty, so lookups fall back to English.
    // LanguageFileFailure reads with the same size limit and can tell why.
    if (auto bytes = ReadWholeFile(*file, kMaxLanguageFileSize))
        m_values = ReadIniSection(*bytes, m_section);
}

std::optional<std::string> cNamesClass::ReadValue(std::string_view key) const
{
    if (!m_enabled)
        return std::nullopt;
    // ReadIniSection stores the keys in lower case, so the key asked for must be lowered the same
    // way.
    const auto found = m_values.find(ToLowerAscii(key));
    if (found == m_values.end())
        return std::nullopt;
    // Cut by characters, so that a multi-byte sequence in valid UTF-8 is not split. An empty value
    // ("key=") counts as missing.
    const std::string_view cut = FirstCharacters(found->second, kMaxValueLength);
    if (cut.empty())
        return std::nullopt;
    return std::string(cut);
}

std::string cNamesClass::Caption(const CaptionKey& key) const
{
    std::optional<std::string> value = ReadValue(key.name);
    // Returns before FormatCaption, which would strip quotes and "&" and interpret "#".
    if (key.form == CaptionForm::Verbatim)
        return value ? std::move(*value) : std::string(key.english);
    const CaseRule rule =
        key.form == CaptionForm::ProperCase ? CaseRule::ProperCase : CaseRule::AsWritten;
    std::string caption = FormatCaption(value ? *value : key.english, rule);
    // A value made only of quotes and "&" would leave a control without any text.
    if (caption.empty())
        caption = FormatCaption(key.english, rule);
    return caption;
}

} // namespace rq
