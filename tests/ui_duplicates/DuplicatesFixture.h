// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExportFixture.h"
#include "platform/ITrash.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace rq::test {

// Takes files into a folder of the test's own, as the desktop trash would.
class FolderTrash : public ITrash
{
public:
    explicit FolderTrash(std::string folder) : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
    }
    Status MoveToTrash(const std::string& path) override
    {
        ++offered;
        std::error_code ec;
        std::filesystem::rename(
            path, m_folder + "/" + std::filesystem::path(path).filename().string(), ec);
        if (ec)
            return Failure{FailureKind::NotMoved, path, ec.message()};
        return {};
    }
    int offered = 0;

private:
    std::string m_folder;
};

// Two fixed-camera files of one collection: the second holds the first one's two cameras
// again, 3 m and 11 m off, and one camera of its own.
inline constexpr std::string_view kFirstSource = "; from the first source\r\n"
                                                 "4.890000, 52.370000, \"Dam\"\r\n"
                                                 "4.900000, 52.370000, \"East\"\n";
inline constexpr std::string_view kSecondSource = "4.890050, 52.370000, \"Dam again\"\r\n"
                                                  "4.900000, 52.370100, \"East again\"\r\n"
                                                  "5.000000, 52.000000, \"Alone\"\r\n";

} // namespace rq::test
