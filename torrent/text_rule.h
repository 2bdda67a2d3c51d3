#pragma once

#include <string_view>

#include "platform/cstring.h"

class CNodeStr;

// A field's text from a byte string: the bytes up to the first NUL, turned from UTF-8 into
// code page 936 when `convert` is set, else taken unchanged.
CString TextFromBytes(std::string_view bytes, bool convert);
CString TextFromNode(const CNodeStr& node, bool convert);

// True when the bytes are ASCII without NUL: the text rule then takes them unchanged.
bool IsPlainText(std::string_view bytes);

// The same, appended to `out`.
void AppendText(CString& out, std::string_view bytes, bool convert);
