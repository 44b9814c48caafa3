// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/duplicates/DuplicateRemoval.h"

#include "edit/CameraFileDocument.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace rq {

namespace {

// Deletes chosen duplicate lines from their camera files. RemoveDuplicateLines groups the cameras
// by file, reads each file afresh, has LineHolds compare each line with the search's camera,
// applies the deletions together and saves. A file that fails a step gets its outcome recorded and
// the loop moves on. Coordinates may have blanks around them and a leading plus, but the number
// must fill the rest of the text.
bool ReadDegrees(std::string_view text, double& value)
{
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Whether a line still holds the camera the search read there: its X and Y give the same place.
bool LineHolds(std::string_view line, const DuplicateCamera& camera)
{
    CameraLineFields fields;
    SplitCameraLine(line, fields);
    double lon = 0.0;
    double lat = 0.0;
    // X is the first field and Y the second; a line with fewer than three fields is not accepted
    // as a camera.
    if (fields.count < 3 || !ReadDegrees(fields.fields[0], lon) ||
        !ReadDegrees(fields.fields[1], lat))
        return false;
    // Comparing the rounded integers rather than the text lets "5.10" match "5.1".
    const DuplicateCamera again = DuplicateCamera::At(lon, lat, camera.type, false);
    return again.lonE7 == camera.lonE7 && again.latE7 == camera.latE7;
}

} // namespace

// File::lines is also filled in for files that failed, so only the Removed ones count.
std::size_t DuplicateRemoval::LinesRemoved() const
{
    std::size_t lines = 0;
    for (const File& f : files)
        lines += f.outcome == File::Outcome::Removed ? f.lines : 0;
    return lines;
}

std::size_t DuplicateRemoval::FilesRemovedFrom() const
{
    return static_cast<std::size_t>(std::count_if(files.begin(), files.end(), [](const File& f) {
        return f.outcome == File::Outcome::Removed;
    }));
}

DuplicateRemoval RemoveDuplicateLines(const DuplicatesResult& result,
                                      const std::vector<std::uint32_t>& duplicates, ITrash* trash)
{
    // One flag per camera; an index that the search did not report as a duplicate is dropped
    // below.
    std::vector<std::uint8_t> isDuplicate(result.cameras.size(), 0);
    for (const DuplicateOf& d : result.findings.duplicates)
        isDuplicate[d.camera] = 1;
    // The lines of each file, by its place in the work list.
    std::map<std::uint32_t, std::vector<std::uint32_t>> byFile;
    for (const std::uint32_t camera : duplicates)
        if (camera < result.cameras.size() && isDuplicate[camera])
            byFile[result.lines[camera].file].push_back(camera);

    DuplicateRemoval removal;
    for (auto& [file, cameras] : byFile) {
        // A camera given twice must not produce two deletions of the same line.
        std::sort(cameras.begin(), cameras.end());
        cameras.erase(std::unique(cameras.begin(), cameras.end()), cameras.end());
        DuplicateRemoval::File outcome;
        outcome.path = result.workList[file].path;
        outcome.lines = cameras.size();
        CameraFileDocument document;
        if (!document.Read(outcome.path)) {
            outcome.outcome = DuplicateRemoval::File::Outcome::NotRead;
            removal.files.push_back(outcome);
            continue;
        }
        // Lines keep the identities 1, 2, ... they were read with: the search's line numbers.
        std::vector<LineEdit> edits;
        bool same = true;
        for (const std::uint32_t camera : cameras) {
            const std::uint64_t line = result.lines[camera].line;
            same = same && line >= 1 && line <= document.LineCount() &&
                   LineHolds(document.TextAt(line - 1), result.cameras[camera]);
            edits.push_back(LineEdit::Delete(line));
        }
        std::vector<LineEdit> inverses;
        // One line that fails holds back the whole file; nothing has been saved yet.
        if (!same || !document.ApplyAll(edits, &inverses)) {
            outcome.outcome = DuplicateRemoval::File::Outcome::Changed;
            removal.files.push_back(outcome);
            continue;
        }
        const SaveOutcome saved = document.Save(outcome.path, trash);
        // Any other kind keeps the default outcome, Removed.
        if (saved.kind == SaveOutcome::Kind::ChangedOnDisk)
            outcome.outcome = DuplicateRemoval::File::Outcome::Changed;
        else if (saved.kind == SaveOutcome::Kind::WriteFailed)
            outcome.outcome = DuplicateRemoval::File::Outcome::WriteFailed;
        removal.files.push_back(outcome);
    }
    return removal;
}

} // namespace rq
