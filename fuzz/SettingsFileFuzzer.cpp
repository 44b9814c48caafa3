// SPDX-License-Identifier: GPL-3.0-or-later
// The settings-file reader over arbitrary bytes: the reader of bytes and the reader of the
// file on disk must agree, and a complete read leaves no list absent.
#include "FuzzSupport.h"

#include "platform/FileServices.h"
#include "settings/cSettingsClass.h"

#include <cstdint>

using namespace rq;
using rq::fuzz::Require;

namespace {

void CheckList(const std::optional<ItemList>& list, std::size_t inputSize, std::string_view what)
{
    Require(list.has_value(), "no list is absent after a complete read", what);
    std::size_t bytes = 0;
    for (const auto& item : *list) {
        Require(item.find(',') == std::string::npos, "no item holds a comma", item);
        Require(item.find('\n') == std::string::npos, "no item holds a line feed", item);
        bytes += item.size();
    }
    // Items are pieces of content lines: they can never hold more than the input.
    Require(bytes <= inputSize, "items hold no more bytes than the file", what);
}

void CheckSlots(const PatternSlots& slots, std::size_t inputSize, std::string_view what)
{
    for (const auto& slot : slots)
        CheckList(slot, inputSize, what);
}

bool SameSettings(const cSettingsClass& a, const cSettingsClass& b)
{
    return a.SourceStructure() == b.SourceStructure() &&
           a.TypeFileNamePatterns() == b.TypeFileNamePatterns() &&
           a.TypeSearchPatterns() == b.TypeSearchPatterns() &&
           a.UnitSearchPatterns() == b.UnitSearchPatterns();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = rq::fuzz::AsBytes(data, size);
    const cSettingsClass settings = cSettingsClass::FromText(bytes);

    const int structure = static_cast<int>(settings.SourceStructure());
    Require(structure >= 1 && structure <= 3, "SourceStructure is 1, 2 or 3");
    CheckSlots(settings.TypeFileNamePatterns(), size, "TypeFileNamePatterns");
    CheckSlots(settings.TypeSearchPatterns(), size, "TypeSearchPatterns");
    CheckList(settings.UnitSearchPatterns(), size, "UnitSearchPatterns");

    // The program reads Settings.ini from disk; that path must give the same object.
    static const std::string folder = rq::fuzz::FreshSubfolder("settings");
    rq::fuzz::WriteFileOrDie(JoinPath(folder, "Settings.ini"), bytes);
    const cSettingsClass fromFile(folder);
    Require(SameSettings(settings, fromFile), "the file reader agrees with the text reader");
    return 0;
}
