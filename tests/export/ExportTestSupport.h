#pragma once

#include "core/AppState.h"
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

// A program folder in normal mode whose catalogue is filled by hand.
class ExportFixture : public testing::Test
{
protected:
    ExportFixture()
    {
        m_state.programFolder = m_folder.Path();
        m_state.dataFolder = m_folder.Path();
        m_state.pathSuffix = "/";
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

    TempFolder m_folder;
    AppState m_state;
};

} // namespace rq::test
