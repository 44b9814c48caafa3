// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempFolder.h"

#include "platform/TextFile.h"

#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace rq::test {

// Makes a folder with a random name for one test and deletes it when the object goes. The
// constructor leaves its path in m_path; operator/ builds names from it, and Write and MakeFolder
// use those names to fill the folder. ReadBytes and CrLfLines stand apart from the class and give
// a test the found and the expected bytes to compare.
TempFolder::TempFolder()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            fs::temp_directory_path() / ("radarquill-test-" + std::to_string(random()));
        std::error_code ec;
        // False for a name that already exists, so a collision draws another number and a folder
        // of someone else's is not taken over.
        if (fs::create_directory(candidate, ec)) {
            m_path = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder()
{
    // Rights are added to a folder before the increment steps into it, so its entries can be
    // listed and removed.
    std::error_code ec;
    // Read-only files and folders made by tests must not outlive them.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string TempFolder::operator/(std::string_view relative) const
{
    return m_path + "/" + std::string(relative);
}

std::string TempFolder::Write(std::string_view relative, std::string_view bytes) const
{
    const std::string path = *this / relative;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (!WriteWholeFile(path, bytes))
        throw std::runtime_error("cannot write " + path);
    return path;
}

void TempFolder::MakeFolder(std::string_view relative) const
{
    std::error_code ec;
    fs::create_directories(*this / relative, ec);
}

std::string ReadBytes(const std::string& path)
{
    auto bytes = ReadWholeFile(path);
    return bytes ? *bytes : std::string("<missing>");
}

std::string CrLfLines(std::initializer_list<std::string_view> lines)
{
    std::string out;
    for (auto line : lines) {
        out.append(line);
        out.append("\r\n");
    }
    return out;
}

} // namespace rq::test
