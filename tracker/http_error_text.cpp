/*
 * Chooses the text for a failed transfer by its failure kind.
 */
#include "tracker/http_error_text.h"

#include "platform/string_format.h"
#include "text_messages.h"

CString HttpFailureText(const CHttpGetResult& result) {
    constexpr size_t kMaxMessage = 255;
    switch (result.m_failure) {
        case HttpFailure::kClient:
            // Cut by bytes, so a multi-byte character at the limit may be split.
            return TextUpToNul(result.m_strMessage).substr(0, kMaxMessage);
        case HttpFailure::kInsecureRedirect:
            return msg::kHttpsRedirectRefused;
        case HttpFailure::kFile:
            return FormatString(msg::kFormatFileException, result.m_nCode);
        case HttpFailure::kOther:
            return FormatString(msg::kFormatUnknownException, result.m_nCode);
        case HttpFailure::kNone:
        case HttpFailure::kOpen:
            // A client that could not be set up gives the same empty text as no failure.
            break;
    }
    return CString();
}
