// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TextFile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

// TextReader::ReadBlock over a list of files read in turn, with a thread of its own reading
// ahead while the caller works through a block: the next chunk of the file and, once it is
// read, the next file's first chunks. The blocks hold the lines TextReader::ReadBlock would
// give, with the same padding, the same limit on a line's length and the same failures.
class ReadAheadTextReader
{
public:
    explicit ReadAheadTextReader(std::vector<std::string> paths);
    ~ReadAheadTextReader();
    ReadAheadTextReader(const ReadAheadTextReader&) = delete;
    ReadAheadTextReader& operator=(const ReadAheadTextReader&) = delete;

    // Opens the next file of the list; false when it cannot be opened or none is left, and
    // after any failure (the files after a failure are not read).
    bool OpenNext();
    // As TextReader::ReadBlock, for the file OpenNext opened.
    bool ReadBlock(std::string_view& block);
    bool Failed() const { return m_failed; }

private:
    struct Ahead;

    bool Fill();
    void SkipByteOrderMarkAtStart();

    std::unique_ptr<Ahead> m_ahead;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::size_t m_file = 0; // files opened so far
    bool m_open = false;
    bool m_eof = false;
    bool m_failed = false;
    bool m_atStart = false; // nothing of the open file taken yet
};

} // namespace rq
