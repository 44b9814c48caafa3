// SPDX-License-Identifier: GPL-3.0-or-later
// The caption markup over arbitrary texts. The first byte picks the case rule.
#include "FuzzSupport.h"

#include "localisation/cNamesClass.h"
#include "platform/AsciiText.h"

#include <cstdint>

using namespace rq;
using rq::fuzz::Require;

namespace {

// The letters and other marks of a caption, blanks and markup left out, case folded: the
// markup may move blanks and change letter case, never the text itself.
std::string Substance(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c != '"' && c != '&' && c != '#' && c != ' ')
            out += AsciiLower(c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const CaseRule rule = (data[0] & 1) ? CaseRule::AsWritten : CaseRule::ProperCase;
    const std::string_view raw = rq::fuzz::AsBytes(data + 1, size - 1);
    const std::string caption = FormatCaption(raw, rule);

    Require(caption.find('"') == std::string::npos, "no caption shows a double quote", caption);
    Require(caption.find('&') == std::string::npos, "no caption shows \"&\"", caption);
    Require(caption.find('#') == std::string::npos, "no caption shows \"#\"", caption);
    Require(caption.size() <= raw.size(), "the markup never lengthens a caption", caption);
    Require(Substance(caption) == Substance(raw), "the markup keeps every other character",
            caption);
    if (!caption.empty())
        Require(!(caption.front() >= 'a' && caption.front() <= 'z'),
                "the first character is a capital", caption);
    if (rule == CaseRule::AsWritten) {
        // As written, only the first character may change case.
        const std::string again = FormatCaption(caption, rule);
        Require(again == caption, "an as-written caption is its own markup", caption);
    }
    return 0;
}
