// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"
#include "platform/Failure.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rq {

enum class CaseRule { ProperCase, AsWritten };

// The caption markup: quotes and "&" never shown, "#" keeps the next word lower case (after a
// blank) or capitalises the next letter (inside a word), proper case where the rule says so,
// first character upper case.
std::string FormatCaption(std::string_view text, CaseRule rule);

// The language file of language in folder when it is there but cannot be read as one (a
// folder of that name, a file that cannot be opened or is larger than 4 MB): its path and
// why. nullopt when it reads, and when there is none, which gives English without a word.
std::optional<Failure> LanguageFileFailure(const std::string& folder, std::string_view language);

// The caption object: captions from the language file Path + Language + ".ini" (section
// Section) when Enabled, the built-in English texts otherwise. The keys and their English
// texts are the window families' tables in src/localisation/captions/.
// The language file is read once, whenever the folder, section, language or switch changes;
// a lookup only looks in what was read. Captions come back as the file's bytes; windows show
// them through DecodeForDisplay.
class cNamesClass
{
public:
    const std::string& Path() const { return m_path; }
    void SetPath(std::string path);
    void SetSection(std::string section);
    const std::string& Language() const { return m_language; }
    void SetLanguage(std::string language);
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    // The one lookup for every caption and text of the program: the language file's value of
    // key.name, or key.english when there is none (or it is empty), shown as key.form says.
    std::string Caption(const CaptionKey& key) const;

private:
    void Reload();
    std::optional<std::string> ReadValue(std::string_view key) const;

    std::string m_path;
    std::string m_section;
    std::string m_language;
    bool m_enabled = false;
    // The section's values as the last Reload read them, keys in lower case.
    std::unordered_map<std::string, std::string> m_values;
};

} // namespace rq
