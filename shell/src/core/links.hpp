// Which addresses the opener may hand to the default browser or mailer.
#pragma once

#include <string>

namespace tessary {

inline constexpr const char* not_a_link_message = "That isn\u2019t a web address.";

// http(s) addresses under 2,000 bytes, and the support mailbox followed by
// "?" under 8,000 bytes; never anything with white space or a control
// character in it.
bool is_acceptable_link(const std::string& url, const std::string& support_mailbox);

}  // namespace tessary
