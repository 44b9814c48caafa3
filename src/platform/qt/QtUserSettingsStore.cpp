#include "platform/qt/QtUserSettingsStore.h"

namespace rq {

namespace {
QString GroupKey(const std::string& key)
{
    return QStringLiteral("Settings/") + QString::fromLatin1(key.data(), qsizetype(key.size()));
}
} // namespace

QtUserSettingsStore::QtUserSettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Radarquill"),
                                             QStringLiteral("Radarquill")))
{
}

QtUserSettingsStore::QtUserSettingsStore(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

std::optional<std::string> QtUserSettingsStore::Read(const std::string& key) const
{
    const QVariant value = m_settings->value(GroupKey(key));
    if (!value.isValid())
        return std::nullopt;
    const QByteArray bytes = value.toString().toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void QtUserSettingsStore::Write(const std::string& key, const std::string& value)
{
    m_settings->setValue(GroupKey(key),
                         QString::fromUtf8(value.data(), qsizetype(value.size())));
    m_settings->sync();
}

} // namespace rq
