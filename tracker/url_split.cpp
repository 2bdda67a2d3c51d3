/*
 * Splits a URL into scheme, host, port and object without decoding or resolving anything. SplitUrl
 * cuts views out of the text from left to right, checks the scheme and port with the helpers, and
 * copies the pieces into the result only at the end. Letter case is handled for ASCII alone,
 * independent of the locale.
 */
#include "tracker/url_split.h"

#include <array>
#include <utility>

namespace {

char LowerAscii(char c) {
    // Upper and lower case ASCII letters lie 32 apart, as with 'A' 65 and 'a' 97.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool IsAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool ValidScheme(std::string_view scheme) {
    if (scheme.empty() || !IsAlpha(scheme[0])) {
        return false;
    }
    for (char c : scheme) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool DefaultPort(std::string_view scheme, std::uint16_t& port) {
    static constexpr std::array<std::pair<std::string_view, std::uint16_t>, 5> kDefaults{{
        {"http", 80},
        {"https", 443},
        {"ftp", 21},
        {"gopher", 70},
        {"udp", 80},
    }};
    CString lower;
    for (char c : scheme) {
        lower.push_back(LowerAscii(c));
    }
    for (const auto& [name, value] : kDefaults) {
        if (lower == name) {
            port = value;
            return true;
        }
    }
    return false;
}

bool ParsePort(std::string_view text, std::uint16_t& port) {
    // Five digits give at most 99999, so the sum below cannot overflow. Leading zeros count
    // towards the limit: "00080" is port 80, "000080" is refused.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool SplitUrl(std::string_view url, CUrlParts& parts) {
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || !ValidScheme(url.substr(0, schemeEnd))) {
        return false;
    }
    std::string_view scheme = url.substr(0, schemeEnd);
    std::string_view rest = url.substr(schemeEnd + 3);
    size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view object =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    // The last '@' is the separator, so one inside the user information does not end up in the
    // host.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    std::string_view portText;
    bool hasPort = false;
    // A bracketed host is handled apart because its own colons must not be taken for the port
    // separator: "[::1]:81" gives host "[::1]" and port 81. After the bracket only a port or
    // nothing may follow.
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                return false;
            }
            portText = after.substr(1);
            hasPort = true;
        }
    } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        portText = authority.substr(colon + 1);
        hasPort = true;
    }
    if (host.empty()) {
        return false;
    }
    std::uint16_t port = 0;
    bool portOk =
        hasPort && !portText.empty() ? ParsePort(portText, port) : DefaultPort(scheme, port);
    if (!portOk) {
        return false;
    }
    // Writing starts only after the last check, so a failed split leaves `parts` untouched.
    parts.scheme = CString(scheme);
    parts.host = CString(host);
    parts.port = port;
    parts.object.clear();
    // An object that starts with a query gets a slash in front: "?a=1" becomes "/?a=1".
    if (object.empty() || object[0] != '/') {
        parts.object.push_back('/');
    }
    parts.object.append(object);
    return true;
}
