// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

#include <memory>

namespace rq {

class cSettingsClass;

// The cameras of a speed-camera text file (plain or IDX layout, [ImportTypes] applied), read
// by the text import's own rules: type, speed, DirType and Direction as the file holds them;
// the name is empty, as the format has none. Lines the import would skip are passed over.
SourceReadResult ReadTxtFile(const SourceReadRequest& request,
                             std::shared_ptr<const cSettingsClass> settings);

} // namespace rq
