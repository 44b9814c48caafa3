// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FuzzSupport.h"

#include "settings/cSettingsClass.h"
#include "sources/SourceClassification.h"
#include "sources/SourceRead.h"

#include <memory>
#include <string>

namespace rq::fuzz {

// A request over bytes in memory, with the classification the add gives a source of this name
// under the built-in settings (made once: the settings reader is fuzzed on its own).
class SourceFuzzRequest
{
public:
    explicit SourceFuzzRequest(const std::string& name)
        : m_settings(std::make_shared<const cSettingsClass>()), m_classification(m_settings, name)
    {
        m_request.displayName = name;
        m_request.classification = &m_classification;
    }
    const SourceReadRequest& Get() const { return m_request; }

private:
    std::shared_ptr<const cSettingsClass> m_settings;
    SourceClassification m_classification;
    SourceReadRequest m_request;
};

// What every reader owes its caller, whatever the bytes: a refusal with a reason and no
// camera, or cameras that the add can write as they are.
inline void CheckSourceRead(const SourceReadResult& result)
{
    Require(result.status != SourceReadResult::Status::Stopped, "no read stops unasked");
    if (result.status == SourceReadResult::Status::Failed) {
        Require(result.cameras.empty(), "a refused source gives no camera");
        Require(!result.Reason().empty(), "a refused source says why");
        return;
    }
    for (const CameraRecord& c : result.cameras) {
        Require(AreSourceCoordinatesValid(c.longitude, c.latitude),
                "every camera has usable coordinates");
        Require(c.type >= 0 && c.type <= 5, "a camera's type is 0 to 5");
        Require(c.speed >= 0 && c.speed <= 999, "a camera's speed is 0 to 999");
        Require(c.dirType >= 0 && c.dirType <= 2, "a camera's DirType is 0 to 2");
        Require(c.direction >= 0 && c.direction <= 359, "a direction is 0 to 359");
        Require(c.dirType != CameraRecord::kAllDirections || c.direction == 0,
                "a camera of all directions has direction 0");
        Require(c.file && !c.file->empty(), "every camera names its source");
    }
    Require(result.passedOver.Count() >= result.passedOver.Entries().size(),
            "the report counts every entry it keeps");
}

} // namespace rq::fuzz
