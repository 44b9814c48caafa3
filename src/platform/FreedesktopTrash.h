// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ITrash.h"

#include <string>
#include <string_view>

namespace rq {

// The user's freedesktop.org trash, as file managers show it: a file on the volume of the home
// trash goes to $XDG_DATA_HOME/Trash (~/.local/share/Trash), one on another volume to that
// volume's $topdir/.Trash/$uid or $topdir/.Trash-$uid. The info file, with the original path
// percent-encoded, is complete before the file moves, so whatever is in the trash can be put
// back; names are bytes and never converted. The environment is read at each call.
class FreedesktopTrash : public ITrash
{
public:
    Status MoveToTrash(const std::string& path) override;
};

// $XDG_DATA_HOME/Trash when that is an absolute path, else $HOME/.local/share/Trash when HOME
// is; empty when neither is (a relative one would put the trash under the current folder).
std::string HomeTrashFolder();

// The trash of the volume whose top folder is topdir for this user: $topdir/.Trash/$uid when
// .Trash is a sticky folder (not a link), else $topdir/.Trash-$uid; created with mode 0700 when
// missing. Empty when neither can be had, or what stands there is a link or another user's.
std::string VolumeTrashFolder(const std::string& topdir);

// Moves the ordinary file at path (an absolute path) into the trash folder trash, creating it
// and its files/ and info/ with mode 0700 when missing: first the info file under a name no
// other entry has, then the rename. The info's Path= is absolute when pathBase is empty, else
// relative to pathBase (a volume's top folder). A cross-volume move comes back NotTaken.
Status MoveIntoTrashFolder(const std::string& path, const std::string& trash,
                           const std::string& pathBase);

// The Path= text of an info file: every byte but the unreserved ones of a URI and "/" as %XX.
std::string TrashInfoPath(std::string_view path);

} // namespace rq
