// Application identity and window defaults, fixed at build time.
#pragma once

namespace tessary::config {

inline constexpr const char* product_name = "Tessary";
inline constexpr const char* version = "1.0.1162";
inline constexpr const char* identifier = "app.tessary.desktop";
inline constexpr const char* page_entry = "index.html";
inline constexpr const char* scheme = "tessary";
inline constexpr const char* origin = "tessary://app";

inline constexpr int main_width = 1440;
inline constexpr int main_height = 900;
inline constexpr int min_width = 560;
inline constexpr int min_height = 480;

// The only mailto address the opener accepts (the feedback fallback).
inline constexpr const char* support_mailbox = "support@tessary.app";

inline constexpr const char* start_failed = "Tessary couldn\u2019t start";

}  // namespace tessary::config
