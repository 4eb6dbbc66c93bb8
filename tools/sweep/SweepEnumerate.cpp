// SPDX-License-Identifier: GPL-3.0-or-later
// Prints every argument string the command builder makes for every choice a
// format's option panel offers: all list values crossed (quality or bit
// rate, sample rate, channels, sample size), each with the volumes named on
// the command line, for each input file. The inputs are probed once, which
// is what makes the whole sweep affordable; the Setting of each choice is
// made exactly as pelorin-cli makes it from its options.
//
// Usage: pelorin-sweep-enumerate [--volumes 100,150] FILE...
// Output, one line per (choice, input), tab-separated:
//   format id, -q, -r, -c, -b, -v (each "-" when the format has no such
//   list), input path, argument string (the output named OUTPUT)
#include "pelorin/cli/CliCommands.h"
#include "pelorin/cli/CliOptions.h"
#include "pelorin/cli/CliSetting.h"
#include "pelorin/convert/CommandBuilder.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/ffmpeg/MediaProbe.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mp3conv::OptionTarget;

bool isChoice(const mp3conv::OptionItem& item) {
    constexpr std::uint32_t kNoChoice =
        mp3conv::item_style::kHeader | mp3conv::item_style::kLine | mp3conv::item_style::kShortLine;
    return (item.listStyle & kNoChoice) == 0;
}

enum Slot { Quality, Rate, Channels, Bits, Volume, kSlots };

Slot slotOf(OptionTarget target) {
    switch (target) {
    case OptionTarget::QualityOrBitRate:
    case OptionTarget::BitRate:
        return Quality;
    case OptionTarget::SampleRate:
        return Rate;
    case OptionTarget::Channels:
        return Channels;
    case OptionTarget::BitsPerSample:
        return Bits;
    case OptionTarget::Volume:
        return Volume;
    }
    return Quality;
}

struct Input {
    std::string path;
    s::video::VideoInfo media;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::int32_t> volumes = {100, 150};
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--volumes" && i + 1 < argc) {
            volumes.clear();
            std::istringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                volumes.push_back(std::atoi(item.c_str()));
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: pelorin-sweep-enumerate [--volumes 100,150] FILE...\n");
        return 2;
    }
    if (!pelorin::cli::bindForCli())
        return 3;
    std::vector<Input> inputs;
    for (const std::string& file : files) {
        const std::string absolute = fs::absolute(file).lexically_normal().string();
        inputs.push_back({absolute, pelorin::ffmpeg::probeMedia(platform::toUtf16(absolute))});
    }
    for (const mp3conv::CatalogueRow& row : mp3conv::formatCatalogue()) {
        if (row.isHeader())
            continue;
        const mp3conv::FormatEntry& format = *row.format;
        // The values of each slot; a slot without a list takes no option.
        std::vector<std::optional<std::int32_t>> values[kSlots];
        for (const mp3conv::OptionRow& option : format.optionRows) {
            if (option.isFixed())
                continue;
            const Slot slot = slotOf(option.list->target);
            if (slot == Volume) {
                for (std::int32_t volume : volumes)
                    values[slot].push_back(volume);
                continue;
            }
            for (const mp3conv::OptionItem& item : option.list->items) {
                if (isChoice(item))
                    values[slot].push_back(item.value);
            }
        }
        for (auto& slotValues : values) {
            if (slotValues.empty())
                slotValues.push_back(std::nullopt);
        }
        std::size_t index[kSlots] = {};
        for (;;) {
            pelorin::cli::CliOptions options;
            options.format = std::to_string(format.formatId);
            options.formatGiven = true;
            options.quality = values[Quality][index[Quality]];
            options.rate = values[Rate][index[Rate]];
            options.channels = values[Channels][index[Channels]];
            options.bits = values[Bits][index[Bits]];
            options.volume = values[Volume][index[Volume]];
            const auto setting = pelorin::cli::settingFor(options);
            if (!setting) {
                std::fprintf(stderr, "%s\n", setting.error().c_str());
                return 1;
            }
            std::string choice = std::to_string(format.formatId);
            for (const auto& value :
                 {options.quality, options.rate, options.channels, options.bits, options.volume})
                choice += "\t" + (value ? std::to_string(*value) : std::string("-"));
            for (const Input& input : inputs) {
                const mp3conv::BuiltCommand command =
                    mp3conv::formatCommand({input.path, "OUTPUT"}, *setting, input.media);
                const std::string text = platform::toUtf8(command.arguments);
                std::printf("%s\t%s\t%s\n", choice.c_str(), input.path.c_str(), text.c_str());
            }
            int slot = 0;
            while (slot < kSlots && ++index[slot] == values[slot].size())
                index[slot++] = 0;
            if (slot == kSlots)
                break;
        }
    }
    return 0;
}
