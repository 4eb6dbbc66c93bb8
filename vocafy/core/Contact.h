#pragma once

#include <string>
#include <string_view>

// Whom the window's contact line points at. The number is a placeholder that
// no account can have (the chat service's numbers start at 10000); whoever
// ships the program puts their own here.
namespace vocafy {

inline constexpr std::string_view kContactNumber = "000000";

// Host of the chat service's web links that open a conversation.
inline constexpr std::string_view kChatLinkHost = "wpa.qq.com";

// The web page that opens a chat with kContactNumber.
inline std::string contactUrl() {
    std::string url = "https://";
    url += kChatLinkHost;
    url += "/msgrd?v=3&uin=";
    url += kContactNumber;
    url += "&site=qq&menu=yes";
    return url;
}

} // namespace vocafy
