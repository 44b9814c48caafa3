// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/QtTranslation.h"
#include "localisation/captions/CommonCaptions.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace rq {

QString QtLanguageCode(const cNamesClass& names)
{
    if (!names.Enabled())
        return {};
    // A code is letters with at most an underscore ("pt_BR"), so it cannot name another file.
    const QString code =
        QString::fromStdString(names.Caption(common_caption::kLanguageCode)).trimmed();
    for (const QChar c : code)
        if (!(c.isLetter() && c.unicode() < 128) && c != QLatin1Char('_'))
            return {};
    return code;
}

bool UseQtTranslation(const QString& code, const QString& folder)
{
    // One translator for the whole program, as QCoreApplication keeps them.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (code.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    const QString from =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QStringLiteral("qtbase_") + code, from))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace rq
