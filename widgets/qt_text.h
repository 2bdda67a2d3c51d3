#pragma once

#include <QString>

#include "platform/cstring.h"

// The one place where program text (code page 936) meets the screen (Unicode).
QString ToQString(const CString& cp936);
CString FromQString(const QString& text);
