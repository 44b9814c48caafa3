// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace rq {

// Per-user text values by key, under the program's own name and section. The real store is
// QSettings (QtUserSettingsStore); MemoryUserSettingsStore serves tests.
class IUserSettingsStore
{
public:
    virtual ~IUserSettingsStore() = default;
    // nullopt when the key has never been written.
    virtual std::optional<std::string> Read(const std::string& key) const = 0;
    // A failed write is not reported.
    virtual void Write(const std::string& key, const std::string& value) = 0;
};

} // namespace rq
