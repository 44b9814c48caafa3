// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/SourceClassification.h"

#include "core/AppState.h"
#include "export/ExportWorkList.h"
#include "platform/AsciiText.h"

#include <array>
#include <utility>

namespace rq {

namespace {

constexpr PerType<std::string_view> kEnglishCaptions = {{"Fixed Speed Camera", "Red Speed Camera",
                                                         "Red Light Camera", "Section Speed Camera",
                                                         "Mobile Speed Camera"}};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int TypeOfCameraFileName(const cSettingsClass& settings, std::string_view fileName)
{
    const auto& matchers = settings.TypeFileNameMatchers();
    for (const int t : CameraTypes()) {
        if (matchers[t].Matches(fileName))
            return t;
    }
    return 0;
}

int TypeOfTypeText(std::string_view text)
{
    const std::string_view t = TrimBlanks(text);
    if (t.size() == 1 && t[0] >= '1' && t[0] <= '5')
        return t[0] - '0';
    for (const int k : CameraTypes()) {
        if (EqualsIgnoringCase(t, kCameraTypeNames[k]) ||
            EqualsIgnoringCase(t, kEnglishCaptions[k]))
            return k;
    }
    return 0;
}

SourceClassification::SourceClassification(std::shared_ptr<const cSettingsClass> settings,
                                           std::string_view sourceName)
    : m_settings(std::move(settings)), m_matcher(m_settings->TypeSearchPatterns())
{
    // Tested as if it were a camera file: "Fixed Camera.ov2" is "Fixed Camera.asc".
    std::string asCameraFile(sourceName);
    const std::size_t dot = asCameraFile.rfind('.');
    if (dot != std::string::npos && dot != 0)
        asCameraFile.resize(dot);
    asCameraFile += ".asc";
    m_fileType = TypeOfCameraFileName(*m_settings, asCameraFile);
}

int SourceClassification::TypeOfText(std::string_view text) const
{
    if (const int t = TypeOfTypeText(text); t != 0)
        return t;
    return m_matcher.Match(text);
}

int SourceClassification::SpeedFromName(std::string_view name, std::string_view& nameLeft) const
{
    // Views, no copies: this runs for every camera of a source.
    nameLeft = name;
    // Garmin's "name@NN": the speed after the last "@".
    if (const std::size_t at = name.rfind('@'); at != std::string_view::npos) {
        const std::string_view digits = TrimBlanks(name.substr(at + 1));
        bool allDigits = !digits.empty() && digits.size() <= 3;
        for (char c : digits)
            allDigits = allDigits && IsDigit(c);
        if (allDigits) {
            int speed = 0;
            for (char c : digits)
                speed = speed * 10 + (c - '0');
            if (speed > 0) {
                nameLeft = TrimBlanks(name.substr(0, at));
                return speed;
            }
        }
    }
    // A number of at most three digits at the end, after a unit is cut off; a longer run of
    // digits is a road or a place number, no speed, and so is one right after a letter.
    const std::string_view trimmed = TrimBlanks(name);
    const auto& units = m_settings->UnitSearchPatterns();
    std::string_view rest = TrimBlanks(units ? StripUnitSuffix(trimmed, *units) : trimmed);
    std::size_t digits = 0;
    while (digits < rest.size() && IsDigit(rest[rest.size() - 1 - digits]))
        ++digits;
    // "A1", "N7": a road's number, no speed.
    const bool afterLetter = digits < rest.size() &&
                             AsciiLower(rest[rest.size() - 1 - digits]) >= 'a' &&
                             AsciiLower(rest[rest.size() - 1 - digits]) <= 'z';
    if (digits == 0 || digits > 3 || afterLetter)
        return 0;
    int speed = 0;
    for (char c : rest.substr(rest.size() - digits))
        speed = speed * 10 + (c - '0');
    if (speed == 0)
        return 0;
    rest.remove_suffix(digits);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '_' || rest.back() == '-'))
        rest.remove_suffix(1);
    nameLeft = rest;
    return speed;
}

void SourceClassification::Complete(CameraRecord& record, bool speedGiven,
                                    std::string_view folderName) const
{
    if (!speedGiven && record.speed == 0) {
        std::string_view nameLeft;
        const int speed = SpeedFromName(record.name, nameLeft);
        if (speed > 0) {
            record.speed = speed;
            // nameLeft views record.name: copied out first. A new string, not the old one cut,
            // so that a name now short holds no heap room.
            record.name = std::string(nameLeft);
        }
    }
    if (record.type == 0)
        record.type = m_matcher.Match(record.name);
    if (record.type == 0 && !folderName.empty())
        record.type = TypeOfText(folderName);
    if (record.type == 0)
        record.type = m_fileType;
}

} // namespace rq
