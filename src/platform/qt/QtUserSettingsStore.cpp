// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtUserSettingsStore.h"

namespace rq {

namespace {
// Keeps text settings in one QSettings object, which the first Read or Write creates and later
// calls reuse. Both methods put the key under "Settings/", taking its bytes as Latin-1, while
// values pass between UTF-8 and QString.
QString GroupKey(const std::string& key)
{
    return QStringLiteral("Settings/") + QString::fromLatin1(key.data(), qsizetype(key.size()));
}
} // namespace

QtUserSettingsStore::QtUserSettingsStore() = default;

QtUserSettingsStore::QtUserSettingsStore(const QString& iniPath) : m_iniPath(iniPath) {}

// Opened at the first use: a batch command given every choice never reads the store.
QSettings& QtUserSettingsStore::Settings() const
{
    if (!m_settings) {
        m_settings = m_iniPath.isEmpty()
                         ? std::make_unique<QSettings>(
                               QSettings::NativeFormat, QSettings::UserScope,
                               QStringLiteral("Radarquill"), QStringLiteral("Radarquill"))
                         : std::make_unique<QSettings>(m_iniPath, QSettings::IniFormat);
    }
    return *m_settings;
}

std::optional<std::string> QtUserSettingsStore::Read(const std::string& key) const
{
    const QVariant value = Settings().value(GroupKey(key));
    // An invalid variant means the key is not there, so the caller can tell a setting never
    // written from one stored as empty text.
    if (!value.isValid())
        return std::nullopt;
    const QByteArray bytes = value.toString().toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void QtUserSettingsStore::Write(const std::string& key, const std::string& value)
{
    Settings().setValue(GroupKey(key), QString::fromUtf8(value.data(), qsizetype(value.size())));
    // setValue may leave the change in memory for a while; sync writes it out before Write
    // returns.
    Settings().sync();
}

} // namespace rq
