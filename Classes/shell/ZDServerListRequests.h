#pragma once
// Requests whose answers are short bracketed lists such as [0,12,5,120]:
// registration of a new player, the crystal decrease and increase, and the
// store receipt. They share the URL, common path and signing rules of every
// request; their answers go through the list reader below. None of them
// shows anything.
#include <functional>
#include <string>
#include <vector>

#include "shell/ZDServerRequest.h"

// Whether a body that should be a list is the maintenance answer: it must
// begin with {"res_code" and be an object whose "res_code" reads "510".
// start and end get the "data" object's times when it has one.
bool zdsh_checkMaintenanceFromResponseBody(const std::string& body, std::string& start, std::string& end);

// The list reader: transfer, maintenance (unless skipped), signature, then
// the elements (brackets and double quotes removed, split at ",") must be
// `count`; with sequenceAt >= 0 that element must equal the local connection
// sequence (read after the user data was reloaded).
struct zdsh_ListAnswer {
  ZDGameCommon::ERROR_CODE code = ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
  std::vector<std::string> elements;
  std::string maintenanceStart;
  std::string maintenanceEnd;
  // The failure was the sequence test (the elements are there).
  bool sequenceMismatch = false;
};
zdsh_ListAnswer zdsh_readListAnswer(const zdsh_HttpAnswer& answer, size_t count, bool maintenanceTest,
                                    int sequenceAt);

using zdsh_RegistrationCallback =
    std::function<void(bool ok, ZDGameCommon::ERROR_CODE code, std::string first, std::string second)>;
using zdsh_DiaDecCallback =
    std::function<void(bool ok, ZDGameCommon::ERROR_CODE code, std::string message, int dia)>;
using zdsh_DiaIncCallback = std::function<void(ZDGameCommon::ERROR_CODE code, int dia, int medals)>;
using zdsh_DiaPurchaseCallback = std::function<void(ZDGameCommon::ERROR_CODE code, int dia)>;

// The answers' own rules (after the list reader).
void zdsh_readUserRegistrationAnswer(const zdsh_HttpAnswer& answer, const zdsh_RegistrationCallback& onDone);
void zdsh_readDiaDecAnswer(const zdsh_HttpAnswer& answer, const zdsh_DiaDecCallback& onDone);
void zdsh_readDiaIncAnswer(const zdsh_HttpAnswer& answer, const zdsh_DiaIncCallback& onDone);
void zdsh_readDiaPurchaseAnswer(const zdsh_HttpAnswer& answer, const zdsh_DiaPurchaseCallback& onDone);

// Registers a new player; a successful answer gives the user number (first)
// and the user identifier (second).
void zdsh_doUserRegistration(const std::string& name, zdsh_RegistrationCallback onDone);
// type "checkonly" asks whether num crystals may be taken, "modefy" takes
// them; ts identifies the change ("" means now). Any other type sends nothing
// and never answers.
void zdsh_doDiaDecHttpRequest(const std::string& type, int num, const std::string& ts,
                              zdsh_DiaDecCallback onDone);
// Receives the crystals and gacha medals of a present.
void zdsh_doDiaIncHttpRequest(const std::string& presentId, zdsh_DiaIncCallback onDone);
// Sends one stored receipt ("purchase data,signature", split at the last
// ","); a receipt without both pieces is not sent and answers (8, -1).
void zdsh_doDiaPurchaseHttpRequest(const std::string& receipt, zdsh_DiaPurchaseCallback onDone);
