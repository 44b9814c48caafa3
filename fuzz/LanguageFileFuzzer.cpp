// The language-file reader over arbitrary bytes: the INI lookup, the caption object reading
// the file from disk, and the decoding of captions for display.
#include "FuzzSupport.h"

#include "localisation/IniFile.h"
#include "localisation/TextDecoding.h"
#include "localisation/cNamesClass.h"
#include "platform/FileServices.h"

#include <cstdint>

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
    for (int k = 0; k < kCaptionCount; ++k) {
        const auto key = static_cast<CaptionKey>(k);
        const CaptionInfo& info = CaptionInfoOf(key);
        const auto value = ReadIniValue(bytes, "Radarquill", info.key);
        if (value) {
            Require(value->size() <= size, "a value is part of the file", *value);
            Require(value->find('\n') == std::string::npos, "a value is one line", *value);
            CheckDecoding(*value);
        }
        if (k != 0 && k != 40 && static_cast<unsigned>(k) != round % kCaptionCount)
            continue;

        std::string expected;
        if (value)
            expected = FormatCaption(FirstCharacters(*value, kMaxCaptionCharacters), info.rule);
        if (expected.empty())
            expected = FormatCaption(info.builtIn, info.rule);
        const std::string caption = names.Caption(key);
        Require(caption == expected, "the caption object reads what the lookup finds", caption);
        Require(!caption.empty(), "no caption is empty", info.key);
        Require(caption.size() <= kMaxCaptionBytes, "a caption holds at most 254 characters",
                caption);
        Require(caption.find_first_of("\"&#") == std::string::npos,
                "no caption shows a double quote, \"&\" or \"#\"", caption);
        CheckDecoding(caption);
    }
    return 0;
}
