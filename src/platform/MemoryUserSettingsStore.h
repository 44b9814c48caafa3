// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IUserSettingsStore.h"

#include <map>

namespace rq {

// Keeps settings in an in-memory map that Write fills and Read searches, so they go when the
// object does.
class MemoryUserSettingsStore : public IUserSettingsStore
{
public:
    std::optional<std::string> Read(const std::string& key) const override
    {
        auto it = m_values.find(key);
        // A key never written gives nullopt, unlike one stored with empty text.
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }
    void Write(const std::string& key, const std::string& value) override { m_values[key] = value; }

private:
    std::map<std::string, std::string> m_values;
};

} // namespace rq
