// SPDX-License-Identifier: GPL-3.0-or-later
// The language-file reader over arbitrary bytes: the INI lookup, the caption object reading
// the file from disk, and the decoding of captions for display.
#include "FuzzSupport.h"

#include "localisation/IniFile.h"
#include "localisation/TextDecoding.h"
#include "localisation/cNamesClass.h"
#include "localisation/captions/CaptionTables.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace rq;
using rq::fuzz::Require;

namespace {

constexpr std::size_t kMaxCaptionCharacters = 254;
// 254 characters of at most four UTF-8 bytes each.
constexpr std::size_t kMaxCaptionBytes = 4 * kMaxCaptionCharacters;

void CheckDecoding(std::string_view bytes)
{
    const std::string shown = DecodeForDisplay(bytes);
    Require(IsValidUtf8(shown), "text decoded for display is valid UTF-8", bytes);
    if (IsValidUtf8(bytes))
        Require(shown == bytes, "valid UTF-8 is shown as it is", bytes);
    else
        Require(shown.size() <= 3 * bytes.size(), "decoding grows at most threefold", bytes);
    const std::string_view first = FirstCharacters(bytes, 7);
    Require(first == bytes.substr(0, first.size()), "FirstCharacters is a prefix", bytes);
    if (IsValidUtf8(bytes))
        Require(IsValidUtf8(first), "FirstCharacters never cuts a character", bytes);
}

// The caption a language file gives, worked out here from the file's rules alone, so that
// a fault in the caption object's lookup, cut or markup cannot hide behind its own helpers.
namespace model {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The first value of key in section, if any. A UTF-8 byte-order mark at the very start of
// the file is no part of its first line.
std::optional<std::string_view> Lookup(std::string_view text, std::string_view section,
                                       std::string_view key)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    bool inSection = false;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        const auto close = line.find(']');
        if (line[0] == '[' && close != std::string_view::npos) {
            inSection = SameIgnoringCase(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        const auto equals = line.find('=');
        if (!inSection || equals == std::string_view::npos ||
            !SameIgnoringCase(Trim(line.substr(0, equals)), key))
            continue;
        std::string_view value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

// The length in bytes of the UTF-8 sequence at the start, 0 when it is not a well-formed one.
std::size_t Utf8Sequence(std::string_view text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))
        return 0;
    return length;
}

// The first 254 characters: code points of valid UTF-8, bytes of anything else.
std::string_view Cut(std::string_view value)
{
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t length = Utf8Sequence(value.substr(at));
        if (length == 0)
            return value.substr(0, std::min<std::size_t>(value.size(), kMaxCaptionCharacters));
        at += length;
        ends.push_back(at);
    }
    return ends.size() <= kMaxCaptionCharacters ? value
                                                : value.substr(0, ends[kMaxCaptionCharacters - 1]);
}

void Replace(std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, from.size(), from) == 0) {
            out += to;
            at += from.size();
        } else {
            out += text[at++];
        }
    }
    text = std::move(out);
}

std::string Markup(std::string_view raw, CaseRule rule)
{
    std::string text(raw);
    Replace(text, "\"", "");
    Replace(text, "&", "");
    while (text.find("##") != std::string::npos)
        Replace(text, "##", "#");
    Replace(text, " #", " &");
    Replace(text, "#", "& ");
    if (rule == CaseRule::ProperCase) {
        bool wordStart = true;
        for (char& c : text) {
            const bool separator = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
                                   c == '\r' || c == '\0';
            if (!separator && c >= 'a' && c <= 'z' && wordStart)
                c = static_cast<char>(c - 32);
            else if (!separator && c >= 'A' && c <= 'Z' && !wordStart)
                c = static_cast<char>(c + 32);
            wordStart = separator;
        }
    }
    Replace(text, "& ", "&");
    Replace(text, "&", "");
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 32);
    return text;
}

std::string Caption(std::string_view file, const CaptionKey& key, CaseRule rule)
{
    std::string caption;
    const auto value = Lookup(file, "Radarquill", key.name);
    if (value && !Cut(*value).empty())
        caption = Markup(Cut(*value), rule);
    // A value of only quotes and "&" would leave a control without text: the built-in one.
    return caption.empty() ? Markup(key.english, rule) : caption;
}

} // namespace model

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = rq::fuzz::AsBytes(data, size);
    static const std::string folder = rq::fuzz::FreshSubfolder("lang");
    rq::fuzz::WriteFileOrDie(JoinPath(folder, "Fuzz.ini"), bytes);

    cNamesClass names;
    names.SetPath(folder + "/");
    names.SetSection("Radarquill");
    names.SetLanguage("Fuzz");
    names.SetEnabled(true);

    // Every key through the in-memory lookup; a few through the caption object, which reads the
    // file on disk and must come to the same caption.
    static unsigned round = 0;
    ++round;
    // The keys shown through the markup (a verbatim one is the value as it stands), and the
    // first of them kept as written.
    static const std::vector<CaptionKey> keys = [] {
        std::vector<CaptionKey> all;
        for (const CaptionTable& table : kCaptionTables)
            for (const CaptionKey& key : table.keys)
                if (key.form != CaptionForm::Verbatim)
                    all.push_back(key);
        return all;
    }();
    static const std::size_t firstAsWritten = static_cast<std::size_t>(
        std::find_if(keys.begin(), keys.end(),
                     [](const CaptionKey& key) { return key.form == CaptionForm::AsWritten; }) -
        keys.begin());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const CaptionKey& key = keys[k];
        const CaseRule rule =
            key.form == CaptionForm::ProperCase ? CaseRule::ProperCase : CaseRule::AsWritten;
        const auto value = ReadIniValue(bytes, "Radarquill", key.name);
        if (value) {
            Require(value->size() <= size, "a value is part of the file", *value);
            Require(value->find('\n') == std::string::npos, "a value is one line", *value);
            CheckDecoding(*value);
        }
        if (k != 0 && k != firstAsWritten && k != round % keys.size())
            continue;

        const std::string caption = names.Caption(key);
        Require(caption == model::Caption(bytes, key, rule),
                "the caption is what the file's rules give", caption);
        if (value)
            Require(*value == *model::Lookup(bytes, "Radarquill", key.name),
                    "the lookup finds the file's first value of the key", *value);
        else
            Require(!model::Lookup(bytes, "Radarquill", key.name), "a key absent is absent",
                    key.name);
        Require(!caption.empty(), "no caption is empty", key.name);
        Require(caption.size() <= kMaxCaptionBytes, "a caption holds at most 254 characters",
                caption);
        Require(caption.find_first_of("\"&#") == std::string::npos,
                "no caption shows a double quote, \"&\" or \"#\"", caption);
        CheckDecoding(caption);
    }
    return 0;
}
