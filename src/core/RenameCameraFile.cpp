// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RenameCameraFile.h"

#include "core/DataFolders.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"

namespace rq {

namespace {

// Control characters cannot be shown or typed back, and NUL ends a path.
bool HasControlCharacter(std::string_view name)
{
    for (char c : name) {
        // Read through unsigned char because plain char may be signed: the bytes of a UTF-8 "é"
        // (0xC3 0xA9) would then be negative, count as below 0x20 and get the name refused.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// The one set of tests behind both NewNameRefusal and RenameCameraFile, so the reason shown while
// typing is the one the rename would give. The first test that matches decides: a free name ".a?"
// is InvalidCharacter, not LeadingDot. newName must not be empty, since front() is read below;
// both callers return earlier for an empty name.
RenameRefusal RefusalOf(const std::string& folder, const std::string& newName)
{
    // Taken ignoring letter case, so that on this file system two files never differ only in
    // case, which the lists could not tell apart.
    if (FindFileIgnoringCase(folder, newName + ".asc").has_value())
        return RenameRefusal::NameTaken;
    if (ContainsAnyOf(newName, kInvalidNameCharacters))
        return RenameRefusal::InvalidCharacter;
    // A leading "." makes a hidden file, which the catalogue no longer lists.
    if (newName.front() == '.')
        return RenameRefusal::LeadingDot;
    if (HasControlCharacter(newName))
        return RenameRefusal::ControlCharacter;
    return RenameRefusal::None;
}

} // namespace

bool ContainsAnyOf(std::string_view text, std::string_view characters)
{
    for (char c : text) {
        for (char candidate : characters) {
            if (AsciiLower(c) == AsciiLower(candidate))
                return true;
        }
    }
    return false;
}

std::string EntryFileName(const CatalogueEntry& entry)
{
    return entry.fileName.empty() ? entry.name + ".asc" : entry.fileName;
}

std::optional<std::string> FindEntryFile(const AppState& state, const CatalogueEntry& entry)
{
    // Looked up in the folder on each call, so the path returned has the letter case the file has
    // on disk now.
    return FindFileIgnoringCase(CameraFolder(state), EntryFileName(entry));
}

RenameRefusal NewNameRefusal(const AppState& state, std::size_t row, const std::string& newName)
{
    const CatalogueList& list = state.catalogue.List(Catalogue::kMainList);
    // The row is tested first, so At is reached only with a row that exists. A row past the end
    // gives None here, where RenameCameraFile fails with Missing.
    if (row >= list.Size() || newName.empty() || EqualsIgnoringCase(newName, list.At(row).name))
        return RenameRefusal::None;
    return RefusalOf(CameraFolder(state), newName);
}

Result<Renaming> RenameCameraFile(AppState& state, std::size_t row, const std::string& newName)
{
    const CatalogueList& list = state.catalogue.List(Catalogue::kMainList);
    if (row >= list.Size())
        return Failure{FailureKind::Missing,
                       "entry " + std::to_string(row) + " of the unclassified list"};
    const CatalogueEntry& old = list.At(row);
    // Has to come before RefusalOf: going from "A9" to "a9" would find the entry's own file and be
    // refused as NameTaken.
    if (newName.empty() || EqualsIgnoringCase(newName, old.name))
        return Renaming{RenameOutcome::Unchanged};

    const std::string folder = CameraFolder(state);
    const std::string newFileName = newName + ".asc";
    const RenameRefusal refusal = RefusalOf(folder, newName);
    if (refusal != RenameRefusal::None)
        return Renaming{RenameOutcome::Refused, refusal};

    const auto oldPath = FindEntryFile(state, old);
    if (!oldPath)
        return Failure{FailureKind::Missing, JoinPath(folder, EntryFileName(old))};
    // The disk goes first: when the file system refuses, the function returns with the catalogue
    // still untouched.
    if (Status renamed = RenameFile(*oldPath, JoinPath(folder, newFileName)); !renamed)
        return renamed.Error();

    // From here on old must not be read, as its entry leaves the list. The landing row counts
    // without it: in A, C, E, renaming A to D leaves C, E and lands at row 1.
    state.catalogue.RemoveAt(Catalogue::kMainList, row);
    const std::size_t landed =
        state.catalogue.Insert(Catalogue::kMainList, CatalogueEntry{newName, newFileName});
    return Renaming{RenameOutcome::Renamed, RenameRefusal::None, landed};
}

} // namespace rq
