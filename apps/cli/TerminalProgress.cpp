// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalProgress.h"

#include <ostream>

namespace rq::cli {

// Keeps one progress line on a terminal by rewriting it from a carriage return. Each drawing
// records its time, which throttles the next one, and its length, which tells how much of the old
// text must be blanked out. Erasing resets both the drawn flag and the length, and destruction
// erases too.
TerminalProgress::TerminalProgress(std::ostream& err, bool enabled, Clock clock)
    : m_err(err), m_enabled(enabled), m_clock(std::move(clock))
{
}

TerminalProgress::~TerminalProgress()
{
    Clear();
}

void TerminalProgress::Show(std::string_view text)
{
    if (!m_enabled)
        return;
    const auto now = m_clock();
    // Only a line still on screen is throttled: the first text, and the first after Clear, is
    // drawn at once.
    if (m_drawn && now - m_lastDrawn < kInterval)
        return;
    m_lastDrawn = now;
    m_drawn = true;
    // Blanks over the rest of a longer line before: no terminal control sequences needed.
    std::string line = "\r";
    line += text;
    // After 30 characters, a text of 22 gets 8 blanks.
    if (text.size() < m_width)
        line.append(m_width - text.size(), ' ');
    m_width = text.size();
    m_err << line << std::flush;
}

void TerminalProgress::Clear()
{
    if (!m_drawn)
        return;
    m_err << '\r' << std::string(m_width, ' ') << '\r' << std::flush;
    m_drawn = false;
    m_width = 0;
}

std::string ProgressText(std::string_view work, std::int64_t filesDone, std::int64_t filesTotal,
                         std::int64_t cameras)
{
    std::string text(work);
    text += ": ";
    text += std::to_string(filesDone);
    if (filesTotal >= 0) {
        text += " of ";
        text += std::to_string(filesTotal);
    }
    text += " files";
    if (cameras >= 0) {
        text += ", ";
        text += std::to_string(cameras);
        text += " cameras";
    }
    return text;
}

} // namespace rq::cli
