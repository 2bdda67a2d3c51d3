#pragma once

#include "platform/cstring.h"
#include "tracker/http_client.h"

// The error text of a transfer that failed in the client: the client's own message (at most
// 255 bytes), "FileException occur【n】!" or "Unknow Exception occur【n】!".
CString HttpFailureText(const CHttpGetResult& result);
