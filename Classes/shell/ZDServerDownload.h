#pragma once
// A plain file download: GET of the URL as given (no signature, no common
// path); the body replaces the file's content.
#include <functional>
#include <string>

#include "ZDGameCommon.h"

// onDone(1) when the transfer failed, 2 for a status other than 200, 6 when
// the file cannot be written, 0 when every byte was written.
void zdsh_wget(const std::string& url, const std::string& path,
               std::function<void(ZDGameCommon::ERROR_CODE)> onDone);
