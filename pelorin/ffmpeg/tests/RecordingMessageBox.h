// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBox.h"
#include "platform/Text.h"

#include <string>
#include <vector>

namespace pelorin::ffmpeg::testing {

// Answers every box with Ok and keeps what it was asked to show.
class RecordingMessageBox final : public platform::IMessageBox {
public:
    platform::MessageAnswer show(const platform::MessageRequest& request) override {
        requests.push_back(request);
        return platform::MessageAnswer::Ok;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& request : requests)
            result.push_back(platform::toUtf8(request.text));
        return result;
    }

    std::vector<platform::MessageRequest> requests;
};

} // namespace pelorin::ffmpeg::testing
