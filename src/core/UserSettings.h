// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IUserSettingsStore.h"

#include <string>

namespace rq {

inline constexpr const char* kSettingDemoMode = "DemoMode";
inline constexpr const char* kSettingSaveResults = "SaveResults";
inline constexpr const char* kSettingShowResults = "ShowResults";
inline constexpr const char* kSettingLanguage = "Language";

std::string GetUserSetting(const IUserSettingsStore& store, const std::string& key,
                           const std::string& defaultValue);
void SaveUserSetting(IUserSettingsStore& store, const std::string& key, const std::string& value);

// A persisted flag is on exactly when its text is "1"; anything else, empty included, is off.
bool IsFlagOn(const std::string& value);
// The flag with its default "1", as every flag of the program has.
bool GetUserFlag(const IUserSettingsStore& store, const std::string& key);
inline std::string FlagText(bool on)
{
    return on ? "1" : "0";
}

} // namespace rq
