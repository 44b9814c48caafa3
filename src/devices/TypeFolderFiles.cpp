// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"
#include "devices/DeviceFile.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"

#include <filesystem>

namespace rq {

// Keeps one output file per camera type in a target folder, each with an icon beside it. The
// constructor fixes the base names from the captions, Open prepares the folder, and FileOf creates
// a type's file when it is first asked for, so a type never asked for leaves no file. Finish adds
// the icons and commits everything together, while Abandon gives up whatever was created.
// FilesThere builds its names the same way, so it can tell beforehand which names are taken.
TypeFolderFiles::TypeFolderFiles(const DeviceWriterContext& context, std::string_view extension,
                                 int iconSize)
    : m_context(context), m_extension(extension), m_iconSize(iconSize),
      m_baseNames(BaseNames(context.request.captions))
{
}

PerType<std::string> TypeFolderFiles::BaseNames(const TypeCaptions& captions)
{
    PerType<std::string> names;
    // Two types of the same caption (a language file may give them) would share one file.
    for (const int t : CameraTypes()) {
        std::string base = TypeFileBaseName(captions[t], t);
        for (int earlier = 1; earlier < t; ++earlier) {
            // Compared without regard to case, since some file systems take such names for the
            // same file. If types 2 and 4 both have the base name "Speed", type 4 becomes "Speed
            // 4".
            if (EqualsIgnoringCase(base, names[static_cast<std::size_t>(earlier)])) {
                base += ' ';
                base += std::to_string(t);
            }
        }
        names[t] = base;
    }
    return names;
}

std::vector<std::string> TypeFolderFiles::FilesThere(const std::string& folder,
                                                     std::string_view extension,
                                                     const TypeCaptions& captions)
{
    std::vector<std::string> there;
    const PerType<std::string> names = BaseNames(captions);
    for (const int t : CameraTypes()) {
        for (const std::string_view ending : {extension, std::string_view(".bmp")}) {
            std::string name = names[t] + std::string(ending);
            // Anything at the name counts, a link or a folder too: the export would not leave
            // it as it is (or would fail on it).
            std::error_code error;
            // symlink_status looks at a link itself and not at what it points to, so a dangling
            // link is found too. A name whose status cannot be read is left out.
            if (std::filesystem::symlink_status(JoinPath(folder, name), error).type() !=
                    std::filesystem::file_type::not_found &&
                !error)
                there.push_back(std::move(name));
        }
    }
    return there;
}

TypeFolderFiles::~TypeFolderFiles() = default;

std::string TypeFolderFiles::PathOf(int type, std::string_view extension) const
{
    return JoinPath(m_context.request.target,
                    m_baseNames[static_cast<std::size_t>(type)] + std::string(extension));
}

bool TypeFolderFiles::Open(DeviceExportResult& result)
{
    return PrepareTargetFolder(m_context.request.target, result);
}

bool TypeFolderFiles::Has(int type) const
{
    return m_files[static_cast<std::size_t>(type)] != nullptr;
}

DeviceFile* TypeFolderFiles::FileOf(int type, DeviceExportResult& result)
{
    std::unique_ptr<DeviceFile>& file = m_files[static_cast<std::size_t>(type)];
    if (!file) {
        // The slot is filled before the file is created, so Abandon reaches it even when creating
        // it fails.
        file = std::make_unique<DeviceFile>();
        if (!CreateTargetFile(*file, PathOf(type, m_extension), result))
            return nullptr;
    }
    return file.get();
}

bool TypeFolderFiles::Finish(DeviceExportResult& result)
{
    std::vector<DeviceFile*> all;
    for (const int t : CameraTypes()) {
        const auto slot = static_cast<std::size_t>(t);
        if (!m_files[slot])
            continue;
        all.push_back(m_files[slot].get());
        // An icon is made only for a type that has a data file. It is kept in a member, because
        // the list holds bare pointers that must stay valid through CommitAll.
        m_icons[slot] = std::make_unique<DeviceFile>();
        if (!CreateTargetFile(*m_icons[slot], PathOf(t, ".bmp"), result))
            return false;
        m_icons[slot]->Buffer().append(TypeIcon(t, m_iconSize));
        all.push_back(m_icons[slot].get());
    }
    return CommitAll(all, result);
}

void TypeFolderFiles::Abandon()
{
    // Slots of unused types are null, and Finish may have stopped with only some of the icons
    // made, so each slot is checked.
    for (auto& file : m_files) {
        if (file)
            file->Abandon();
    }
    for (auto& icon : m_icons) {
        if (icon)
            icon->Abandon();
    }
}

} // namespace rq
