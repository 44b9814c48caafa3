// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IUserSettingsStore.h"

#include <QSettings>

#include <memory>

namespace rq {

// The per-user store: QSettings with organisation and application "Radarquill", group
// "Settings". Values are kept as the bytes the program wrote.
class QtUserSettingsStore : public IUserSettingsStore
{
public:
    QtUserSettingsStore();
    // A store in an INI file of its own, for tests and for running beside a private profile.
    explicit QtUserSettingsStore(const QString& iniPath);

    std::optional<std::string> Read(const std::string& key) const override;
    void Write(const std::string& key, const std::string& value) override;

private:
    QSettings& Settings() const;

    QString m_iniPath;
    mutable std::unique_ptr<QSettings> m_settings;
};

} // namespace rq
