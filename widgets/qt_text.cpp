/*
 * Both directions go through UTF-16 with an explicit length, so a zero character inside the text
 * does not end it here.
 */
#include "widgets/qt_text.h"

#include "platform/codepage.h"

QString ToQString(const CString& cp936) {
    const std::u16string wide = DecodeCp936(cp936);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

CString FromQString(const QString& text) {
    return EncodeCp936(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<size_t>(text.size())));
}
