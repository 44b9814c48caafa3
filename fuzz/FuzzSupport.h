// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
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

// Empties ProcessFolder/relative (creating it) and returns its path.
std::string FreshSubfolder(std::string_view relative);

// Writes the bytes to the path; aborts when that fails (the fuzz machine, not the input).
void WriteFileOrDie(const std::string& path, std::string_view bytes);

// The whole file; aborts when it cannot be read.
std::string ReadFileOrDie(const std::string& path);

// Readable form of bytes for a violation report.
std::string Printable(std::string_view bytes);

} // namespace rq::fuzz
