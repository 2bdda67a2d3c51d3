#include "torrent/text_rule.h"

#include "bencode/node.h"
#include "text/convert.h"

namespace {

std::string_view UpToNul(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

bool IsAscii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

CString TextFromBytes(std::string_view bytes, bool convert) {
    std::string_view text = UpToNul(bytes);
    // ASCII reads the same in both code pages; most torrent texts are ASCII.
    if (!convert || IsAscii(text))
        return CString(text);
    return Utf8ToAnsi(text);
}

CString TextFromNode(const CNodeStr& node, bool convert) {
    return TextFromBytes(node.View(), convert);
}

void AppendText(CString& out, std::string_view bytes, bool convert) {
    std::string_view text = UpToNul(bytes);
    if (!convert || IsAscii(text)) {
        out.append(text);
    } else {
        out.append(Utf8ToAnsi(text));
    }
}
