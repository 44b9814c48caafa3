// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/UserSettings.h"

namespace rq {

// The default stands in only when Read yields nothing; a stored empty text comes back empty.
std::string GetUserSetting(const IUserSettingsStore& store, const std::string& key,
                           const std::string& defaultValue)
{
    auto value = store.Read(key);
    return value ? *value : defaultValue;
}

void SaveUserSetting(IUserSettingsStore& store, const std::string& key, const std::string& value)
{
    store.Write(key, value);
}

bool IsFlagOn(const std::string& value)
{
    return value == "1";
}

bool GetUserFlag(const IUserSettingsStore& store, const std::string& key)
{
    // A key that was never stored therefore reads as on, while a stored empty text is off.
    return IsFlagOn(GetUserSetting(store, key, "1"));
}

} // namespace rq
