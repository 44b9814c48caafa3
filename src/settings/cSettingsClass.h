// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"
#include "settings/CameraType.h"
#include "settings/LikePattern.h"
#include "settings/SourceStructure.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

using ItemList = std::vector<std::string>;
// One list per camera type.
using PatternSlots = PerType<std::optional<ItemList>>;

// A type number of another product's file ("31") and the camera type 1 to 5 it imports as.
struct ImportTypeMapping
{
    std::string typeText;
    int type = 0;
};

// The layout the export writes: the plain six fields, or the index column in front ("IDX").
enum class ExportLayout { Plain, Idx };

// The classification settings of Settings.ini, read once at construction and immutable after.
// When the file cannot be read every list is absent (nullopt, not empty) and SourceStructure
// is Unread; after a complete read no list is absent.
class cSettingsClass
{
public:
    // Nothing read: every list absent, SourceStructure Unread.
    cSettingsClass() = default;
    // Reads Settings.ini of the program folder (its name found ignoring letter case).
    explicit cSettingsClass(const std::string& programFolder);
    // Reads settings from the bytes of a settings file.
    static cSettingsClass FromText(std::string_view bytes);

    rq::SourceStructure SourceStructure() const { return m_sourceStructure; }
    const PatternSlots& TypeFileNamePatterns() const { return m_typeFileNamePatterns; }
    // The same lists read as patterns, once for the object's life: on the first call, so that
    // a settings object that never classifies (every reload makes one) costs no reading.
    // Absent where the list is. Safe to call from several threads.
    const PerType<LikePatternList>& TypeFileNameMatchers() const;
    const PatternSlots& TypeSearchPatterns() const { return m_typeSearchPatterns; }
    const std::optional<ItemList>& UnitSearchPatterns() const { return m_unitSearchPatterns; }
    // The items of [ImportTypes] ("31=1", blanks removed), in file order; items that are not a
    // type text, "=" and a type 1 to 5 are left out. Empty without the section.
    const std::vector<ImportTypeMapping>& ImportTypes() const { return m_importTypes; }
    // The camera type a type text of a speed-camera text file imports as: 1 to 5 for those
    // digits, the last mapping of [ImportTypes] for that text, 0 when none.
    int ImportTypeOf(std::string_view typeText) const;
    // "ExportLayout=IDX" under [Settings] (blanks removed, letter case ignored), the last such
    // option winning; the plain layout without one.
    rq::ExportLayout ExportLayout() const { return m_exportLayout; }
    // Set when Settings.ini is there but could not be read whole (a folder of that name, a
    // file that cannot be opened, a line over 16 MB): its path and why. The lists are absent
    // then, as without the file; a missing file is no failure.
    const std::optional<Failure>& ReadFailure() const { return m_readFailure; }

private:
    class Reader;

    rq::SourceStructure m_sourceStructure = rq::SourceStructure::Unread;
    PatternSlots m_typeFileNamePatterns;
    struct Matchers;
    // Shared by copies, which hold the same lists.
    std::shared_ptr<Matchers> m_matchers;
    PatternSlots m_typeSearchPatterns;
    std::optional<ItemList> m_unitSearchPatterns;
    std::vector<ImportTypeMapping> m_importTypes;
    rq::ExportLayout m_exportLayout = rq::ExportLayout::Plain;
    std::optional<Failure> m_readFailure;
};

// The structure note the camera ASCII header carries for a layout (none for Basic and Unread).
std::string_view StructureNote(rq::SourceStructure sourceStructure);

} // namespace rq
