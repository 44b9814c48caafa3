// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"

#include <QString>

namespace rq {

// The language code of the caption object's language, for Qt's own texts (file dialogs, the
// buttons of message and input boxes): the key LanguageCode of the language file ("de"), or
// empty for English and for a language file without it.
QString QtLanguageCode(const cNamesClass& names);

// Puts Qt's translation qtbase_<code>.qm (from Qt's translations folder, or `folder` when
// given) in place of the one installed before; an empty code, or a code Qt has no translation
// for, leaves Qt's texts English. True when a translation is installed afterwards.
bool UseQtTranslation(const QString& code, const QString& folder = {});

} // namespace rq
