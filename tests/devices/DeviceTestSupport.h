// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devices/DeviceExport.h"
#include "export/ExportTestSupport.h"
#include "export/ExportWorkList.h"
#include "formats/Windows1252.h"
#include "platform/ChildProcess.h"

#include <expat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rq::test {

// A camera as every format should carry it.
struct ExpectedCamera
{
    double lon, lat;
    int type, speed, dirType;
    double direction;
    std::string name; // in the Windows code page
    std::string file;
};

inline const std::string kLongName(4096, 'x');

// The table of cameras the format tests write: a name with an apostrophe, an ampersand,
// a comma and '<'; bytes above 0x7F; a 4 KB name; a name that gives its camera another type.
inline std::vector<ExpectedCamera> ExpectedCameras()
{
    return {
        {4.5, 52.25, 1, 50, 1, 270.0, "A1 north", "Cameras_50kmh.asc"},
        {-0.125, -33.5, 1, 50, 0, 0.0, "Say 'hi' & <go>, now", "Cameras_50kmh.asc"},
        {4.5, 52.0, 5, 50, 2, 90.0,
         "Stra\xDF"
         "e \x80 mobile",
         "Cameras_50kmh.asc"},
        {10.0, 50.0, 3, 0, 0, 0.0, kLongName, "RedLight_0.asc"},
    };
}

// A program folder holding those cameras, and a line the export passes over.
class DeviceFixture : public ExportFixture
{
protected:
    DeviceFixture()
    {
        AddCameraFile(1, "Cameras_50kmh",
                      "4.5, 52.25, \"A1 north\", 1, 270\r\n"
                      "-0.125, -33.5, \"Say 'hi' & <go>, now\"\r\n"
                      "4.5, 52.0, \"Stra\xDF"
                      "e \x80 mobile\", 2, 90\n"
                      "181.0, 52.0, \"out of range\"\r\n");
        AddCameraFile(3, "RedLight_0", "10.0, 50.0, \"" + kLongName + "\"\r\n");
        EXPECT_TRUE(BuildExportWorkList(m_state));
    }

    DeviceExportRequest Request(DeviceFormat format, const std::string& target) const
    {
        DeviceExportRequest request;
        request.format = format;
        request.target = target;
        request.workList = m_state.exportWorkList;
        request.settings = m_state.settings;
        return request;
    }

    // Every file of a folder with its bytes, hidden ones too.
    static std::map<std::string, std::string> FolderBytes(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files[entry.path().filename().string()] = ReadBytes(entry.path().string());
        return files;
    }
};

// An XML file as a list of elements: each with its path of names from the root ("gpx/wpt/
// name"), its attributes and its text.
struct XmlElement
{
    std::string path;
    std::map<std::string, std::string> attributes;
    std::string text;
};

inline std::vector<XmlElement> ReadXml(const std::string& bytes, std::string* error = nullptr)
{
    struct State
    {
        std::vector<XmlElement> done;
        std::vector<XmlElement> open;
    } state;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& s = *static_cast<State*>(data);
            XmlElement e;
            e.path = (s.open.empty() ? std::string() : s.open.back().path + "/") + name;
            for (int i = 0; attributes[i]; i += 2)
                e.attributes[attributes[i]] = attributes[i + 1];
            s.open.push_back(e);
        },
        [](void* data, const XML_Char*) {
            auto& s = *static_cast<State*>(data);
            s.done.push_back(s.open.back());
            s.open.pop_back();
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int size) {
        auto& s = *static_cast<State*>(data);
        s.open.back().text.append(text, static_cast<std::size_t>(size));
    });
    const bool ok =
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    if (!ok && error)
        *error = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (!ok)
        return {};
    return state.done;
}

// The elements at a path, in document order (an element comes after its children).
inline std::vector<XmlElement> ElementsAt(const std::vector<XmlElement>& all,
                                          const std::string& path)
{
    std::vector<XmlElement> found;
    for (const XmlElement& e : all) {
        if (e.path == path)
            found.push_back(e);
    }
    return found;
}

} // namespace rq::test
