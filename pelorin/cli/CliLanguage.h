// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/Localizer.h"
#include "pelorin/app/runner/Runner.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin::cli {

// The language pack's texts in the language the window would start in:
// with useStoredSettings its stored "Language" (read, never written, and by
// default the locale's language, as in the window); otherwise the first of
// the locale's languages that the pack has (lang::systemLanguageName), else
// English. A text the pack lacks is given in its English wording.
class CliTexts final : public mp3conv::ITextSource {
public:
    explicit CliTexts(bool useStoredSettings);

    std::u16string text(std::int32_t id, std::u16string_view english) const override;

private:
    s::lang::Localizer m_localizer;
};

} // namespace pelorin::cli
