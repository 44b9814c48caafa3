// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace rq::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Tests build their program folders and fixtures in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of a name inside the folder.
    std::string operator/(std::string_view relative) const;

    // Writes the bytes to the relative path, creating folders on the way; returns the path.
    std::string Write(std::string_view relative, std::string_view bytes) const;
    void MakeFolder(std::string_view relative) const;

private:
    std::string m_path;
};

// The whole file, or "<missing>" when it cannot be read.
std::string ReadBytes(const std::string& path);

// Joins lines, each followed by CR LF.
std::string CrLfLines(std::initializer_list<std::string_view> lines);

} // namespace rq::test
