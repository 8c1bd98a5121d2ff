/*
 * Builds the crystal, registration and receipt requests and turns their list answers into callback
 * arguments. Each zdsh_do function sends a signed request and hands the answer to its zdsh_read
 * counterpart. That one calls zdsh_readListAnswer for the tests they have in common and then
 * interprets the elements by position. The read functions call onDone without testing it for
 * emptiness, so a caller must pass a real callback.
 */
#include "shell/ZDServerListRequests.h"

#include "data/ZDUserData.h"

namespace {

using Code = ZDGameCommon::ERROR_CODE;

// The number of an element; -1 when it is none.
int number(const std::string& element) { return qm_stoir(element, -1); }

}  // namespace

bool zdsh_checkMaintenanceFromResponseBody(const std::string& body, std::string& start, std::string& end) {
  // The body must start with exactly these characters, so ordinary lists are turned away without
  // being parsed. start and end keep their old values unless a "data" object is found.
  if (!qm_startsWith("{\"res_code\"", body)) return false;
  picojson::object root;
  if (qm_parseJSON(root, body) != 0) return false;
  const auto resCode = root.find("res_code");
  if (resCode == root.end() || qm_getStringFromJSONValue(resCode->second) != "510") return false;
  const auto data = root.find("data");
  if (data != root.end() && data->second.is<picojson::object>()) {
    const picojson::object& times = data->second.get<picojson::object>();
    start = qm_mapAt(times, "maintenanceStart").to_str();
    end = qm_mapAt(times, "maintenanceEnd").to_str();
  }
  return true;
}

zdsh_ListAnswer zdsh_readListAnswer(const zdsh_HttpAnswer& answer, size_t count, bool maintenanceTest,
                                    int sequenceAt) {
  zdsh_ListAnswer list;
  list.code = zdsh_transferCode(answer);
  if (list.code != ZDGameCommon::ERROR_CODE_SUCCESS) return list;
  if (maintenanceTest &&
      zdsh_checkMaintenanceFromResponseBody(answer.body, list.maintenanceStart, list.maintenanceEnd)) {
    list.code = ZDGameCommon::ERROR_CODE_MAINTENANCE;
    return list;
  }
  // From here on every early return means an invalid response; only the end of the function sets
  // success.
  list.code = ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
  if (!zdsh_isAnswerSigned(answer.body, qm_parseHttpHeaders(answer.rawHeaders))) return list;
  std::string bare;
  for (char c : answer.body)
    if (c != '[' && c != ']' && c != '"') bare += c;
  // The body [0,12,5,120] becomes the four elements 0, 12, 5 and 120. A comma inside a quoted text
  // splits as well, so such an answer fails the count test.
  list.elements = qm_split(bare, ',');
  // This test is what lets the callers index the elements without checking. A caller must pass a
  // sequenceAt below its count.
  if (list.elements.size() != count) return list;
  if (sequenceAt >= 0) {
    zdsh_reloadUserData();
    ZDUserData* user = ZDUserData::getInstance();
    if (!user || qm_stoir(list.elements[sequenceAt], -10) != user->getConnectionSequence()) {
      // The elements stay in the result, because zdsh_readDiaDecAnswer still passes on the message
      // from a mismatched answer.
      list.sequenceMismatch = true;
      return list;
    }
  }
  list.code = ZDGameCommon::ERROR_CODE_SUCCESS;
  return list;
}

void zdsh_readUserRegistrationAnswer(const zdsh_HttpAnswer& answer, const zdsh_RegistrationCallback& onDone) {
  // Registration has no sequence test, hence the -1. The two text arguments of the callback serve
  // twice: number and identifier on success, start and end times during maintenance.
  const zdsh_ListAnswer list = zdsh_readListAnswer(answer, 3, true, -1);
  if (list.code == ZDGameCommon::ERROR_CODE_MAINTENANCE) {
    onDone(false, list.code, list.maintenanceStart, list.maintenanceEnd);
  } else if (list.code != ZDGameCommon::ERROR_CODE_SUCCESS) {
    onDone(false, list.code, "", "");
  } else if (list.elements[0] == "0") {
    onDone(true, ZDGameCommon::ERROR_CODE_SUCCESS, list.elements[1], list.elements[2]);
  } else {
    onDone(false, ZDGameCommon::ERROR_CODE_INVALID_RESPONSE, "", "");
  }
}

void zdsh_readDiaDecAnswer(const zdsh_HttpAnswer& answer, const zdsh_DiaDecCallback& onDone) {
  const zdsh_ListAnswer list = zdsh_readListAnswer(answer, 4, true, 1);
  if (list.code == ZDGameCommon::ERROR_CODE_MAINTENANCE) {
    // The message argument carries the end of the maintenance here, which zdsh_diaDecSequence
    // passes on to the maintenance box.
    onDone(false, list.code, list.maintenanceEnd, -1);
    return;
  }
  // This has to come before the general failure test: a mismatch has the code of an invalid
  // response too, and its message would be lost there.
  if (list.sequenceMismatch) {
    onDone(false, ZDGameCommon::ERROR_CODE_INVALID_RESPONSE, list.elements[2], -1);
    return;
  }
  if (list.code != ZDGameCommon::ERROR_CODE_SUCCESS) {
    onDone(false, list.code, "", -1);
    return;
  }
  const std::string& message = list.elements[2];
  const int result = number(list.elements[0]);
  const int dia = number(list.elements[3]);
  // -1 stands for an element that is no number, so it cannot be told from a real -1; both count as
  // an invalid answer.
  if (result == -1 || dia == -1) {
    onDone(false, ZDGameCommon::ERROR_CODE_INVALID_RESPONSE, message, -1);
  } else if (result == 0) {
    onDone(true, ZDGameCommon::ERROR_CODE_SUCCESS, message, dia);
  } else if (result == 1) {
    onDone(false, ZDGameCommon::ERROR_CODE_DIA_REFUSED, message, dia);
  } else {
    // Other results arrive with ok false although the code is SUCCESS, so callers must decide by
    // ok and not by the code.
    onDone(false, ZDGameCommon::ERROR_CODE_SUCCESS, message, dia);
  }
}

void zdsh_readDiaIncAnswer(const zdsh_HttpAnswer& answer, const zdsh_DiaIncCallback& onDone) {
  // The answer [0,12,x,120,3] with a local sequence of 12 gives a count of 120 and 3 medals;
  // element 2 is not used.
  const zdsh_ListAnswer list = zdsh_readListAnswer(answer, 5, true, 1);
  if (list.code != ZDGameCommon::ERROR_CODE_SUCCESS) {
    onDone(list.code, -1, -1);
    return;
  }
  const int result = number(list.elements[0]);
  const int dia = number(list.elements[3]);
  const int medals = number(list.elements[4]);
  if (result == -1 || dia == -1 || medals == -1) {
    onDone(ZDGameCommon::ERROR_CODE_INVALID_RESPONSE, -1, -1);
  } else if (result == 0) {
    onDone(ZDGameCommon::ERROR_CODE_SUCCESS, dia, medals);
  } else {
    // The count is still reported so that the caller can store it, while the medals are withheld
    // as -1.
    onDone(ZDGameCommon::ERROR_CODE_INVALID_RESPONSE, dia, -1);
  }
}

void zdsh_readDiaPurchaseAnswer(const zdsh_HttpAnswer& answer, const zdsh_DiaPurchaseCallback& onDone) {
  // The maintenance test is switched off here, so a maintenance body has to pass the same list
  // tests as any other body.
  const zdsh_ListAnswer list = zdsh_readListAnswer(answer, 4, false, 1);
  if (list.code != ZDGameCommon::ERROR_CODE_SUCCESS) {
    onDone(list.code, -1);
    return;
  }
  const int result = number(list.elements[0]);
  const int dia = number(list.elements[3]);
  if (result == -1 || dia == -1) {
    onDone(ZDGameCommon::ERROR_CODE_INVALID_RESPONSE, -1);
  } else if (result == 0) {
    onDone(ZDGameCommon::ERROR_CODE_SUCCESS, dia);
  } else if (result == 1) {
    // Results 1 and 2 keep codes of their own, and the count goes along with them, so the caller
    // can tell them apart from a broken answer.
    onDone(ZDGameCommon::ERROR_CODE_PURCHASE_RESULT_1, dia);
  } else if (result == 2) {
    onDone(ZDGameCommon::ERROR_CODE_PURCHASE_RESULT_2, dia);
  } else {
    onDone(ZDGameCommon::ERROR_CODE_INVALID_RESPONSE, dia);
  }
}

void zdsh_doUserRegistration(const std::string& name, zdsh_RegistrationCallback onDone) {
  const std::string path = "/usr/add/do/name/" + qm_urlEncode(name) + zdsh_getCommonURLPath();
  zdsh_sendHttpRequest(zdsh_makeRequest("GET", path, "", {}, true),
                       [onDone = std::move(onDone)](const zdsh_HttpAnswer& answer) {
                         zdsh_readUserRegistrationAnswer(answer, onDone);
                       });
}

void zdsh_doDiaDecHttpRequest(const std::string& type, int num, const std::string& ts,
                              zdsh_DiaDecCallback onDone) {
  // The spelling "modefy" goes into the request path as it stands, so it has to match here and at
  // the callers.
  if (type != "checkonly" && type != "modefy") return;
  // The check passes no stamp and gets the current time. A real spending must bring its stored
  // stamp, or a resend would look like a new spending.
  const std::string stamp = ts.empty() ? qm_i64tos(qm_getTimestamp()) : ts;
  const std::string path = "/dia/dec/do" + zdsh_getCommonURLPath() + "/type/" + type + "/num/" +
                           qm_itos(num) + "/ts/" + qm_urlEncode(stamp);
  zdsh_sendHttpRequest(zdsh_makeRequest("GET", path, "", {}, true),
                       [onDone = std::move(onDone)](const zdsh_HttpAnswer& answer) {
                         zdsh_readDiaDecAnswer(answer, onDone);
                       });
}

void zdsh_doDiaIncHttpRequest(const std::string& presentId, zdsh_DiaIncCallback onDone) {
  // The id comes from the server's present list: encoded, it can only ever
  // be one path piece.
  const std::string path = "/dia/inc/do" + zdsh_getCommonURLPath() + "/present_id/" + qm_urlEncode(presentId);
  zdsh_sendHttpRequest(zdsh_makeRequest("GET", path, "", {}, true),
                       [onDone = std::move(onDone)](const zdsh_HttpAnswer& answer) {
                         zdsh_readDiaIncAnswer(answer, onDone);
                       });
}

void zdsh_doDiaPurchaseHttpRequest(const std::string& receipt, zdsh_DiaPurchaseCallback onDone) {
  // The signature is Base64 and holds no ","; the purchase data is JSON and
  // may hold many, so the receipt splits at its last ",".
  const size_t comma = receipt.rfind(',');
  // The receipt {"a":1,"b":2},QUJD is cut into {"a":1,"b":2} and QUJD. Without any comma there is
  // one piece, which the next test rejects.
  const std::vector<std::string> pieces =
      comma == std::string::npos ? std::vector<std::string>{receipt}
                                 : std::vector<std::string>{receipt.substr(0, comma), receipt.substr(comma + 1)};
  if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
    // This callback runs before the function returns, unlike the ones that wait for an answer.
    if (onDone) onDone(ZDGameCommon::ERROR_CODE_INVALID_RECEIPT, -1);
    return;
  }
  // Receipts are JSON and signatures Base64: both are percent-encoded like
  // every form value, so that "+", "/", "=" and "&" arrive as they are.
  const std::string body = "purchase_data=" + qm_urlEncode(pieces[0]) + "&signature=" + qm_urlEncode(pieces[1]);
  // The signing step gets the raw values while the body holds the encoded ones. A field added to
  // one must be added to the other.
  const zdsh_ParamMap signedParams{{"purchase_data", pieces[0]}, {"signature", pieces[1]}};
  const std::string path = "/dia/purchaseandroid/do" + zdsh_getCommonURLPath();
  zdsh_sendHttpRequest(zdsh_makeRequest("POST", path, body, signedParams, true),
                       [onDone = std::move(onDone)](const zdsh_HttpAnswer& answer) {
                         zdsh_readDiaPurchaseAnswer(answer, onDone);
                       });
}
