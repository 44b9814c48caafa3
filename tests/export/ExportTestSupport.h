// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "export/ExportPass.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace rq::test {

// Type search texts, units and layout used by the export tests.
inline std::string ExportSettings(int sourceStructure)
{
    return "[Fixed]\r\nfixed camera\r\n[RedSpeed]\r\nred speed\r\n[RedLight]\r\nred light\r\n"
           "[Section]\r\nsection control\r\n[Mobile]\r\nmobile\r\n[Units]\r\nmph\r\nkmh\r\n"
           "[Settings]\r\nSourceStructure=" +
           std::to_string(sourceStructure) + "\r\n";
}

// The worker counts the pass tests run with: the pass on the caller's thread alone, one worker
// thread (which parses while the caller writes) and several.
inline constexpr int kWorkerCounts[] = {0, 1, 3};

inline std::string WorkersName(int workers)
{
    return workers == 0 ? "InTurn" : std::to_string(workers) + "Workers";
}

// The pass over the state's work list and mode; what it found is kept in the state, as the
// export window keeps it.
inline ExportPassResult RunExportOn(AppState& state, const std::string& target,
                                    const ExportPassOptions& options = {},
                                    const JobProgressCallback& progress = {})
{
    ExportPassResult result =
        RunExportPass(MakeExportRequest(state, target, options), {}, progress);
    state.exportCounters = result.counters;
    state.exportReport = result.report;
    return result;
}

// A program folder in normal mode whose catalogue is filled by hand.
class ExportFixture : public testing::Test
{
protected:
    ExportFixture()
    {
        m_state.programFolder = m_folder.Path();
        m_state.dataFolder = m_folder.Path();
        m_state.pathSuffix = std::string("/"); // a literal here trips GCC 12's -Wrestrict
        m_folder.MakeFolder("asc");
        m_folder.MakeFolder("txt");
        UseSettings(ExportSettings(2));
    }

    void UseSettings(const std::string& text)
    {
        m_state.settings = std::make_shared<const cSettingsClass>(cSettingsClass::FromText(text));
    }

    // Writes asc/<fileName> and lists it under `name` in type list t.
    void AddCameraFile(int t, const std::string& name, const std::string& bytes,
                       std::string fileName = {})
    {
        if (fileName.empty())
            fileName = name + ".asc";
        m_folder.Write("asc/" + fileName, bytes);
        m_state.catalogue.Insert(t, {name, fileName});
    }

    std::string Target() const { return m_folder / "txt/SpeedCamText.txt"; }

    // The pass with this fixture's worker count over the state's work list and mode; what it
    // found is kept in the state, as the export window keeps it.
    bool Run(const std::string& target, const JobProgressCallback& progress = {})
    {
        return RunDetailed(target, progress).Succeeded();
    }
    ExportPassResult RunDetailed(const std::string& target,
                                 const JobProgressCallback& progress = {})
    {
        return RunExportOn(m_state, target, m_options, progress);
    }

    TempFolder m_folder;
    AppState m_state;
    ExportPassOptions m_options;
};

} // namespace rq::test
