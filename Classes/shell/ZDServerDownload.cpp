/*
 * Fetches a URL through the shared HTTP client and writes the body to a file, reporting the first
 * stage that failed.
 */
#include "shell/ZDServerDownload.h"

#include <fstream>

#include "shell/ZDServerRequest.h"

void zdsh_wget(const std::string& url, const std::string& path,
               std::function<void(ZDGameCommon::ERROR_CODE)> onDone) {
  zdsh_HttpRequestData request;
  request.url = url;
  zdsh_sendHttpRequest(request, [path, onDone = std::move(onDone)](const zdsh_HttpAnswer& answer) {
    ZDGameCommon::ERROR_CODE code = ZDGameCommon::ERROR_CODE_SUCCESS;
    if (!answer.succeeded) {
      code = ZDGameCommon::ERROR_CODE_NO_RESPONSE;
    } else if (answer.status != 200) {
      code = ZDGameCommon::ERROR_CODE_HTTP_STATUS;
    } else {
      // The file is opened only after a status of 200, so a failed transfer leaves the old content
      // in place. Opening truncates it, so a failed write does not.
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      if (file) file.write(answer.body.data(), static_cast<std::streamsize>(answer.body.size()));
      // A short write is as much a failure as a file that would not open.
      if (!file || !(file.flush())) code = ZDGameCommon::ERROR_CODE_FILE_NOT_WRITABLE;
    }
    if (onDone) onDone(code);
  });
}
