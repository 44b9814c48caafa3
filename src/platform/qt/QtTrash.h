// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ITrash.h"

namespace rq {

// The freedesktop.org trash of the user (under $XDG_DATA_HOME, or the trash folder of the
// file's own volume), through QFile::moveToTrash. Links are refused: what they point to is
// none of the trash's business, and the emptying removes a link itself.
class QtTrash : public ITrash
{
public:
    bool MoveToTrash(const std::string& path) override;
};

} // namespace rq
