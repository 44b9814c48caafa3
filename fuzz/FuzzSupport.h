// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rq::fuzz {

// The fuzz input as bytes.
inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Aborts with the property that failed, so libFuzzer records the input as a finding.
[[noreturn]] void Violation(std::string_view property, std::string_view detail = {});

inline void Require(bool holds, std::string_view property, std::string_view detail = {})
{
    if (!holds)
        Violation(property, detail);
}

// A folder of this process under the temporary folder, made on first use and reused by every
// run; removed when the process ends normally.
const std::string& ProcessFolder();

// Empties ProcessFolder/relative (creating it) and returns its path. Made once per process
// (a static) by the targets that work on files: making folders per input costs more than the
// rest of the input.
std::string FreshSubfolder(std::string_view relative);

// Removes every file of the folder (made by FreshSubfolder), between inputs.
void EmptyFolderOrDie(const std::string& folder);

// Calls `take` with the name of every entry of the folder, then removes the entry (a file the
// pass under test wrote, checked by `take`). Aborts when the folder cannot be read or an entry
// removed. Without the standard library's folder iterators, whose allocations cost more than
// the rest of a small input.
void TakeFolderFiles(const std::string& folder,
                     const std::function<void(const std::string&)>& take);

// Removes the file; aborts when that fails.
void RemoveFileOrDie(const std::string& path);

// Writes the bytes to the path, replacing what was there in place: the fuzz machine's own
// input files, not the program's writing, so without the safe writer's temporary file and
// syncs. Aborts when that fails (the fuzz machine, not the input).
void WriteFileOrDie(const std::string& path, std::string_view bytes);

// A file of the fuzz machine's own (an input file of the pass under test) that keeps its
// descriptor across inputs: Put replaces its bytes in place, without the path lookups of an
// open and close per input. Aborts when that fails.
class ReusedFile
{
public:
    explicit ReusedFile(std::string path);
    ~ReusedFile();
    ReusedFile(const ReusedFile&) = delete;
    ReusedFile& operator=(const ReusedFile&) = delete;

    const std::string& Path() const { return m_path; }
    void Put(std::string_view bytes);

private:
    std::string m_path;
    int m_fd = -1;
};

// The whole file into `bytes` (its buffer reused across inputs); aborts when it cannot be read.
void ReadFileInto(const std::string& path, std::string& bytes);

// For the targets that work on files: their passes run without helper threads (see
// AllowHelperThreads), whose start and wakes would cost more than the input's work.
void UseNoHelperThreads();

// The whole file; aborts when it cannot be read.
std::string ReadFileOrDie(const std::string& path);

// Readable form of bytes for a violation report.
std::string Printable(std::string_view bytes);

} // namespace rq::fuzz
