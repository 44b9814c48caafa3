// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace rq::cli {

// One line of progress on a terminal: redrawn in place at most ten times a second and erased
// when the work ends, so that what follows starts on a clean line. Disabled, it writes
// nothing at all (standard error is not a terminal, or --quiet).
class TerminalProgress
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kInterval{100};

    TerminalProgress(std::ostream& err, bool enabled,
                     Clock clock = &std::chrono::steady_clock::now);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // Draws the text unless the last drawing is less than kInterval ago.
    void Show(std::string_view text);
    // Erases the line, if one is drawn.
    void Clear();

private:
    std::ostream& m_err;
    bool m_enabled;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_lastDrawn{};
    bool m_drawn = false;
    std::size_t m_width = 0;
};

// "export: 3 of 10 files, 1234 cameras"; no total for a negative filesTotal, no cameras for
// negative cameras.
std::string ProgressText(std::string_view work, std::int64_t filesDone, std::int64_t filesTotal,
                         std::int64_t cameras);

} // namespace rq::cli
