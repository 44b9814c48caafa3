// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/Ov2Conversion.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "formats/CameraAsciiFormat.h"
#include "import/ImportFolders.h"
#include "import/Ov2Records.h"
#include "platform/AsciiText.h"
#include "platform/BinaryFile.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"

#include <algorithm>

namespace rq {

namespace {

// Turns OV2 point records into the lines of a camera ASCII file, for a single file, a list or a
// folder. The folder form gathers paths and hands them to the list form, which settles a target
// name for each source and calls ConvertOv2File. That pulls records one by one from Ov2Records and
// appends longitude, latitude and quoted name to a text block, passed to the writer in pieces. A
// file that fails is counted and the pass goes on; a cancel ends the pass.
constexpr std::int32_t kCoordinateDivisor = 100000;

// The two digits of n stand at index 2n, so 47 is found at 94 and 95, and one division by 100
// yields two characters.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

// Writes the digits of value backwards, two at a time, ending just before `end`; returns the
// first digit. Coordinates are formatted by the million, so this loop is the converter's core.
char* DigitsBefore(char* end, std::uint64_t value, int minimumDigits)
{
    char* p = end;
    // 12345 puts down 45, then 23, and leaves 1 for the branches below.
    while (value >= 100) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    // Less than 100 remains here. A single digit is written alone, so no stray leading zero
    // appears, and a value of 0 still gives "0".
    if (value >= 10) {
        const auto pair = static_cast<std::size_t>(value) * 2;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    // Zeros fill up on the left: 7 with a minimum of 5 becomes "00007". The caller must leave
    // enough room before end, as nothing here checks it.
    while (end - p < minimumDigits)
        *--p = '0';
    return p;
}

} // namespace

void AppendCoordinate(std::string& out, std::int32_t value, std::int32_t divisor)
{
    if (divisor == 0) {
        out += "0.00000";
        return;
    }
    // value / divisor in units of 0.00001; |value| * 100000 stays far inside 64 bits. The
    // usual divisor 100000 needs no division at all.
    const bool fifthDecimals = divisor == 100000;
    std::int64_t numerator = static_cast<std::int64_t>(value) * (fifthDecimals ? 1 : 100000);
    std::int64_t denominator = fifthDecimals ? 1 : divisor;
    // The sign moves to the numerator so that the division below can work on plain magnitudes. In
    // 64 bits even the smallest 32-bit value can be negated.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const bool negative = numerator < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-numerator) : static_cast<std::uint64_t>(numerator);
    const auto den = static_cast<std::uint64_t>(denominator);
    std::uint64_t units = magnitude;
    // Rounds half up on the magnitude, hence away from zero: 2 / 3 is 200000 / 3 = 66666 with
    // remainder 2, and 4 >= 3 lifts it to 66667, written "0.66667".
    if (den != 1) {
        units = magnitude / den;
        if (2 * (magnitude % den) >= den)
            ++units;
    }
    // At most 15 digits, the point and a sign are needed, so 32 bytes suffice.
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    // The text is built from right to left: 1234567 units put down "34567", then the point, then
    // "12", giving "12.34567". The fraction needs its five digits, or 12.00007 would read 12.7.
    char* first = DigitsBefore(end, units % 100000, 5);
    *--first = '.';
    first = DigitsBefore(first, units / 100000, 1);
    // The sign is tested after rounding, so a tiny negative value that rounds to nothing gives
    // "0.00000" and not "-0.00000".
    if (negative && units != 0)
        *--first = '-';
    out.append(first, static_cast<std::size_t>(end - first));
}

std::string FormatCoordinate(std::int32_t value, std::int32_t divisor)
{
    std::string out;
    AppendCoordinate(out, value, divisor);
    return out;
}

bool AppendCleanPointName(std::string& out, std::string_view text)
{
    // Dropping the last byte first is safe: turning it into a blank beforehand changes nothing.
    if (!text.empty())
        text.remove_suffix(1);
    auto isBlank = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    std::size_t last = text.size();
    while (last > first && isBlank(text[last - 1]))
        --last;
    // Room for the worst case (every byte a comma, up to the cap) plus the quotes; cut to size
    // after.
    const std::size_t base = out.size();
    out.resize(base + std::min(2 * (last - first), kMaxPointNameLength) + 2);
    char* p = out.data() + base;
    *p++ = '"';
    // The cap counts only the bytes between the quotes; the closing quote has its own room in the
    // resize above.
    const char* const limit = p + kMaxPointNameLength;
    bool cut = false;
    for (std::size_t i = first; i < last; ++i) {
        const char c = text[i];
        // A comma needs two bytes; the cap is never passed, so the line stays readable.
        if (p == limit || (c == ',' && limit - p < 2)) {
            // Trailing blanks were trimmed before the loop, so a byte still waiting at the cap
            // means that visible text is lost.
            cut = true;
            break;
        }
        // "A, B" writes "A; " for the comma, then drops the blank that follows, giving "A; B".
        if (isBlank(c)) {
            // A run of blanks becomes one, also where a comma's "; " meets a blank (p[-1] is
            // at least the opening quote).
            if (p[-1] != ' ')
                *p++ = ' ';
        } else if (c == ',') {
            *p++ = ';';
            *p++ = ' ';
        } else if (c == '"') {
            *p++ = '\'';
        } else {
            *p++ = c;
        }
    }
    *p++ = '"';
    // The length is measured from the start of out, so whatever the caller had gathered before
    // this name stays.
    out.resize(static_cast<std::size_t>(p - out.data()));
    return cut;
}

std::string CleanPointName(std::string_view text)
{
    std::string out;
    AppendCleanPointName(out, text);
    return out;
}

namespace {

const std::string kNameCutReason = "name cut to " + std::to_string(kMaxPointNameLength) + " bytes";

} // namespace

bool ConvertOv2File(const std::string& sourcePath, const std::string& targetPath,
                    SourceStructure sourceStructure, std::int64_t* cutNames,
                    IImportObserver* observer, PassReport* report)
{
    std::int64_t cuts = 0;
    // Stays 0 until the first record is read, so a target or source that cannot be opened is
    // reported at offset 0.
    std::uint64_t recordStart = 0;
    const auto fault = [&](std::string_view reason) {
        if (report)
            report->Add(sourcePath, recordStart, reason, {});
    };
    const bool withDirections = HasDirections(sourceStructure);
    TextWriter writer;
    // The target is begun before the source is opened; an unreadable source therefore still runs
    // down to Abandon below.
    if (!writer.Create(targetPath)) {
        fault("target not written");
        return false;
    }
    WriteCameraAsciiHeader(writer, sourceStructure);

    BinaryReader reader;
    bool ok = reader.Open(sourcePath);
    if (!ok)
        fault("file not readable");
    // Record lines are gathered here and handed to the writer in large pieces.
    constexpr std::size_t kBlock = 64u * 1024u;
    std::string block;
    block.reserve(kBlock + 1024);
    Ov2Records records(reader);
    while (ok) {
        const Ov2Records::Step step = records.Next();
        // Taken before the step is examined, because every report below gives this offset.
        recordStart = records.RecordStart();
        if (step == Ov2Records::Step::End)
            break;
        if (step == Ov2Records::Step::Fault) {
            ok = false;
            fault(records.Damage().Text());
            break;
        }
        // Does not fail the file: the reader has already skipped the record. If that skip ran past
        // the end, the next call returns the Fault.
        if (step == Ov2Records::Step::TooLarge) {
            fault(records.Damage().Text());
            continue;
        }
        // The view holds only until the next call of Next, so the name is copied into block within
        // this pass of the loop.
        const std::string_view text = records.Text();
        AppendCoordinate(block, records.Longitude(), kCoordinateDivisor);
        block += ", ";
        AppendCoordinate(block, records.Latitude(), kCoordinateDivisor);
        block += ", ";
        if (AppendCleanPointName(block, text)) {
            ++cuts;
            // The camera is kept; the report says its name was shortened.
            if (report)
                report->Add(sourcePath, recordStart, kNameCutReason, text);
        }
        // The layouts with direction columns need both fields on every line; a point record
        // supplies neither, so both are 0.
        block += withDirections ? std::string_view(", 0, 0\r\n") : std::string_view("\r\n");
        // Checked only after a whole line, so a piece never ends inside a record. This also sets
        // how often a cancel is noticed.
        if (block.size() >= kBlock) {
            writer.Write(block);
            block.clear();
            // No fault is reported: the caller tells a cancel from a damaged file by asking the
            // observer again.
            if (observer && observer->CancelRequested())
                ok = false;
        }
    }
    writer.Write(block);
    // The test of ok keeps a read error that a Fault step already reported from being reported
    // twice.
    if (reader.Failed() && ok) {
        ok = false;
        fault("read error");
    }
    reader.Close();
    if (cutNames)
        *cutNames = cuts;
    if (!ok) {
        writer.Abandon();
        return false;
    }
    // A target counts as written only once Close succeeds, even if every record was converted.
    if (!writer.Close()) {
        fault("target not written");
        return false;
    }
    return true;
}

bool ConvertOv2Files(const std::string& sourceFolder, const std::string& targetFolder,
                     SourceStructure sourceStructure, IImportObserver& observer,
                     std::int32_t* failedFiles, std::int64_t* cutNames, PassReport* report)
{
    if (failedFiles)
        *failedFiles = 0;
    if (cutNames)
        *cutNames = 0;
    // The counters are already zeroed here, so a missing folder looks like a pass without files.
    if (!FolderExists(sourceFolder) || !FolderExists(targetFolder))
        return true;
    std::vector<std::string> sources;
    for (const std::string& name : SourceFileNames(sourceFolder, ".ov2"))
        sources.push_back(JoinPath(sourceFolder, name));
    return ConvertOv2FileList(sources, targetFolder, sourceStructure, observer, failedFiles,
                              cutNames, report);
}

std::string Ov2TargetName(std::string_view sourceName)
{
    if (EndsWithIgnoringCase(sourceName, ".ov2"))
        sourceName.remove_suffix(4);
    return std::string(sourceName) + ".asc";
}

std::string Ov2TargetName(std::string_view sourceName, std::vector<std::string>& taken)
{
    const std::string first = Ov2TargetName(sourceName);
    const std::string_view base = std::string_view(first).substr(0, first.size() - 4);
    std::string name = first;
    // With "a.asc" taken, "A.ov2" becomes "A_2.asc". Numbered names are recorded too, so a later
    // "a_2.ov2" moves on to "a_2_2.asc".
    for (int n = 2; std::find(taken.begin(), taken.end(), ToLowerAscii(name)) != taken.end(); ++n)
        name = std::string(base) + "_" + std::to_string(n) + ".asc";
    taken.push_back(ToLowerAscii(name));
    return name;
}

bool ConvertOv2FileList(const std::vector<std::string>& sourcePaths,
                        const std::string& targetFolder, SourceStructure sourceStructure,
                        IImportObserver& observer, std::int32_t* failedFiles,
                        std::int64_t* cutNames, PassReport* report)
{
    std::int32_t failures = 0;
    std::vector<std::string> taken;
    if (failedFiles)
        *failedFiles = 0;
    if (cutNames)
        *cutNames = 0;
    for (const std::string& source : sourcePaths) {
        if (observer.CancelRequested())
            break;
        const std::size_t slash = source.rfind('/');
        const std::string_view name = slash == std::string::npos
                                          ? std::string_view(source)
                                          : std::string_view(source).substr(slash + 1);
        const std::string targetName = Ov2TargetName(name, taken);
        // A difference from the plain name shows that a number was added.
        if (report && targetName != Ov2TargetName(name))
            report->Add(source, 0, "name taken ignoring case, written as " + targetName, {});
        const std::string target = JoinPath(targetFolder, targetName);
        std::int64_t cuts = 0;
        if (!ConvertOv2File(source, target, sourceStructure, &cuts, &observer, report)) {
            // A false result can also mean a cancel, which must not count as a failure.
            if (observer.CancelRequested())
                break;
            ++failures;
            // An older file of that name would pass for this file's output.
            static_cast<void>(DeleteFile(target));
        } else if (cutNames) {
            *cutNames += cuts;
        }
        observer.SourceFileDone();
        observer.UpdateImportStatus(ImportStatusMode::Refresh);
    }
    if (failedFiles)
        *failedFiles = failures;
    // A cancelled pass without failures also returns true; callers must ask the observer whether
    // it was complete.
    return failures == 0;
}

// state.settings must be set, as the layout is read through it.
bool ConvertOv2Files(const AppState& state, IImportObserver& observer, std::int32_t* failedFiles,
                     std::int64_t* cutNames, PassReport* report)
{
    return ConvertOv2Files(ImportOv2Folder(state), ImportTargetFolder(state),
                           state.settings->SourceStructure(), observer, failedFiles, cutNames,
                           report);
}

} // namespace rq
