// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace rq {

// How a caption is shown. Captions of controls go through the caption markup (FormatCaption):
// quotes and "&" dropped, "#" keeps a word lower case, the first letter upper case, and every
// word capitalised for ProperCase. Messages, tooltips and accessible names are Verbatim: the
// language file's text exactly as written, so "#" and quotes show.
enum class CaptionForm { ProperCase, AsWritten, Verbatim };

// A caption: its key in the language files, the English text built in (shown when the
// language file has no value for the key, or the captions are off) and how it is shown. Keys
// are defined only in their window family's table (src/localisation/captions/) and looked up
// through cNamesClass::Caption.
struct CaptionKey
{
    std::string_view name;
    std::string_view english;
    CaptionForm form = CaptionForm::ProperCase;
};

} // namespace rq
