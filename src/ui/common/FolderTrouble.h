// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"
#include "localisation/cNamesClass.h"
#include "platform/Failure.h"

#include <QString>

#include <string>

namespace rq {

// A window text in the chosen language, shown as written.
QString Said(const cNamesClass& names, const CaptionKey& entry);

// Why the folder of `filePath` could not take a file, where that can be told (missing, not
// writable); empty otherwise.
QString FolderTrouble(const cNamesClass& names, const std::string& filePath);

// The message of a file that could not be written: what went wrong, the file, and the
// folder's trouble when it is known.
QString FileFailureMessage(const cNamesClass& names, const CaptionKey& what,
                           const std::string& filePath);

// The message of a file that is there but could not be read: what that means, the file, and
// why (the system's words).
QString FileReadFailureMessage(const cNamesClass& names, const CaptionKey& what,
                               const Failure& failure);

} // namespace rq
