// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "platform/Failure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rq {

// The twelve characters a new camera file name may not contain. The file system would take
// ";", "!" and "#", but they are refused all the same.
inline constexpr std::string_view kInvalidNameCharacters = "\\/:\"<>|;!#*?";

// True when text holds at least one of the characters (letter case ignored); an empty string
// on either side gives false.
bool ContainsAnyOf(std::string_view text, std::string_view characters);

// The real file name of an unclassified entry: what the listing found, or entry + ".asc".
std::string EntryFileName(const CatalogueEntry& entry);

// Where the file of an unclassified entry is now (its letter case ignored), or nullopt when
// it is gone.
std::optional<std::string> FindEntryFile(const AppState& state, const CatalogueEntry& entry);

enum class RenameOutcome {
    Unchanged, // the same name apart from letter case, or an empty name: nothing to do
    Refused,   // the name is taken or unusable: the old name goes back to the user
    Renamed,   // renamed on disk and the entry replaced in the unclassified list
};

// Why a name was refused.
enum class RenameRefusal {
    None,
    NameTaken,        // another camera file has this name, letter case ignored
    InvalidCharacter, // one of kInvalidNameCharacters
    LeadingDot,       // it would be a hidden file, which the catalogue does not list
    ControlCharacter, // cannot be shown or typed back
};

// What a rename that did not fail did. A refusal is the user's to mend, so it is no failure.
struct Renaming
{
    RenameOutcome outcome = RenameOutcome::Unchanged;
    RenameRefusal refusal = RenameRefusal::None; // Refused only
    // Where the new entry landed in the unclassified list (Renamed only).
    std::size_t row = 0;
};

// Why RenameCameraFile would refuse newName for the entry at `row` now, or None (also for the
// old name and an empty one, which change nothing): the rename window's reason follows the
// typed name by it.
RenameRefusal NewNameRefusal(const AppState& state, std::size_t row, const std::string& newName);

// Renames the file of the unclassified entry at `row` to newName + ".asc" in the camera
// folder and replaces the entry by newName at its sorted place. Blanks in newName are kept.
// Nothing else of the state changes: the type lists and the export results stay as they are.
// Fails, changing nothing, when there is no such entry or its file is gone (Missing) or the
// file system refuses (NotRenamed, with both paths): the typed name then stays.
Result<Renaming> RenameCameraFile(AppState& state, std::size_t row, const std::string& newName);

} // namespace rq
