// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/convert/OptionModel.h"

// What the window's option panel holds for a format when nothing is stored:
// each row's fixed value, or its list's default.
namespace pelorin::ffmpeg::testing {

inline mp3conv::Setting defaultSetting(const mp3conv::FormatEntry& format) {
    mp3conv::Setting setting;
    setting.formatId = format.formatId;
    for (const mp3conv::OptionRow& option : format.optionRows) {
        if (option.isFixed())
            mp3conv::applyOptionValue(setting, option.fixedTarget, option.fixedValue);
        else
            mp3conv::applyOptionValue(setting, option.list->target, option.list->defaultValue);
    }
    return setting;
}

} // namespace pelorin::ffmpeg::testing
