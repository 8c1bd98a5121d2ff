/*
 * Moves the user data to the server and back. zdsh_updateODUD serializes the document, XORs it,
 * turns it into base64 and uploads it in return for a password; zdsh_restoreODUD sends that
 * password, and the answer's reader undoes the steps and replaces the local document. The restored
 * data keeps the password as a pending note, which zdsh_restoreConsumeRequestIfNeeded reports to
 * the server and clears once confirmed. The readers work on a received answer alone, apart from
 * the sending.
 */
#include "shell/ZDServerBackup.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

#include "data/ZDUserData.h"
#include "foundation/services/QMUserDataLocal.h"

namespace {

// The pattern repeats after this many bytes. Encoding and decoding share it, so a change here or
// in the table makes documents uploaded earlier unreadable.
constexpr size_t kScrambleBytes = 38;
constexpr unsigned char kScramble[kScrambleBytes] = {
    0x5a, 0xc3, 0x17, 0x8e, 0x41, 0xf0, 0x2b, 0x96, 0x6d, 0x0c, 0xb4, 0x79, 0xe2,
    0x35, 0x9f, 0x58, 0x03, 0xca, 0x7e, 0x21, 0xd6, 0x4b, 0xa8, 0x10, 0x63, 0xfd,
    0x8a, 0x37, 0xc1, 0x5e, 0x94, 0x0f, 0x72, 0xeb, 0x26, 0xb9, 0x44, 0xd8};

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// XOR with the same pattern undoes itself, so this one function serves both directions. The result
// is built with an explicit length, because the buffer has no terminator and may contain zero
// bytes.
std::string scrambled(const std::string& bytes) {
  char* out = nullptr;
  const long n = zdsh_simpleXOREncrypt(bytes.data(), static_cast<long>(bytes.size()), &out);
  std::string result(out, static_cast<size_t>(n));
  free(out);
  return result;
}

void sendForm(const std::string& path, const zdsh_ParamMap& params, zdsh_HttpAnswerCallback onAnswer) {
  const std::string urlPath = path + zdsh_getCommonURLPath();
  zdsh_sendHttpRequest(zdsh_makeRequest("POST", urlPath, zdsh_makeFormBody(params), params, true),
                       std::move(onAnswer));
}

// The transfer and JSON-object tests: 0 with root filled, else the failure's code.
ZDGameCommon::ERROR_CODE objectAnswer(const zdsh_HttpAnswer& answer, picojson::object& root) {
  const ZDGameCommon::ERROR_CODE code = zdsh_transferCode(answer);
  if (code != ZDGameCommon::ERROR_CODE_SUCCESS) return code;
  return qm_parseJSON(root, answer.body) == 0 ? code : ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
}

// A "res_code" other than "0".
bool refused(const picojson::object& root) {
  // An answer without "res_code" doesn't count as refused.
  const auto resCode = root.find("res_code");
  return resCode != root.end() && qm_getStringFromJSONValue(resCode->second) != "0";
}

void saveUserData() {
  if (ZDUserData* user = ZDUserData::getInstance()) user->saveInBackground([] {});
}

}  // namespace

// The caller owns *out and releases it with free. Null data or a length of 0 or less returns 0,
// but still allocates one byte, so there is a buffer to free. The pattern wraps around: byte 40
// uses table entry 40 % 38 = 2.
long zdsh_simpleXOREncrypt(const char* data, long length, char** out) {
  const size_t n = data && length > 0 ? static_cast<size_t>(length) : 0;
  char* buffer = static_cast<char*>(malloc(n > 0 ? n : 1));
  for (size_t i = 0; i < n; ++i)
    buffer[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ kScramble[i % kScrambleBytes]);
  if (out) {
    *out = buffer;
  } else {
    free(buffer);
  }
  return static_cast<long>(n);
}

std::string zdsh_base64Encode(const std::string& bytes) {
  if (bytes.empty()) return "";
  // Four characters for each started group of 3 bytes, and one more for the terminator
  // EVP_EncodeBlock writes: 5 bytes need 4 * 2 + 1 = 9. The resize to n = 8 then drops the
  // terminator.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

bool zdsh_base64Decode(const std::string& text, std::string& bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      // '=' may stand in the last two places, and nothing but '=' may follow it: "QQ==" passes,
      // "QQ=A" and "Q===" don't.
      if (i < text.size() - 2) return false;
      ++padding;
    } else if (padding > 0 || !std::strchr(kAlphabet, c) || c == '\0') {
      // strchr also finds the alphabet's own terminator, so a zero byte needs its separate test to
      // be refused.
      return false;
    }
  }
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < padding) return false;
  // EVP_DecodeBlock counts the padding as decoded zero bytes: "QQ==" gives n = 3, and taking off 2
  // leaves the single byte "A".
  out.resize(static_cast<size_t>(n) - padding);
  bytes = std::move(out);
  return true;
}

std::string zdsh_encodeUserDocument(const picojson::object& document) {
  return zdsh_base64Encode(scrambled(picojson::value(document).serialize()));
}

bool zdsh_decodeUserDocument(const std::string& text, picojson::object& document) {
  std::string bytes;
  if (!zdsh_base64Decode(text, bytes) || bytes.empty()) return false;
  return qm_parseJSON(document, scrambled(bytes)) == 0;
}

zdsh_updateODUDReturnData zdsh_readUpdateODUDAnswer(const zdsh_HttpAnswer& answer) {
  zdsh_updateODUDReturnData result;
  picojson::object root;
  result.code = objectAnswer(answer, root);
  if (result.code != ZDGameCommon::ERROR_CODE_SUCCESS) return result;
  // Assumed until the password is found, so the early returns below report an invalid response.
  result.code = ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
  if (refused(root)) return result;
  const auto password = root.find("password");
  if (password == root.end()) return result;
  result.password = password->second.to_str();
  result.code = ZDGameCommon::ERROR_CODE_SUCCESS;
  return result;
}

zdsh_restoreODUDReturnData zdsh_readRestoreODUDAnswer(const zdsh_HttpAnswer& answer, const std::string& password) {
  zdsh_restoreODUDReturnData result;
  picojson::object root;
  result.code = objectAnswer(answer, root);
  if (result.code != ZDGameCommon::ERROR_CODE_SUCCESS) return result;
  result.code = ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
  if (refused(root)) {
    result.code = ZDGameCommon::ERROR_CODE_BACKUP_REFUSED;
    return result;
  }
  const auto data = root.find("data");
  if (data == root.end()) return result;
  // The document replaces the player's whole state: only a signed answer is taken.
  if (!zdsh_isAnswerSigned(answer.body, qm_parseHttpHeaders(answer.rawHeaders))) return result;
  picojson::object document;
  // Decoded into a local object, so a document that can't be read leaves the player's current data
  // as it was.
  if (!zdsh_decodeUserDocument(data->second.to_str(), document)) {
    result.code = ZDGameCommon::ERROR_CODE_BACKUP_REFUSED;
    return result;
  }
  ZDUserData* user = ZDUserData::getInstance();
  QMUserDataLocal* store = user ? dynamic_cast<QMUserDataLocal*>(user->getData()) : nullptr;
  if (!store) return result;
  // Has to come before the two setString calls: it replaces the whole document, and values set
  // earlier would go with the old one.
  store->setRawData(document);
  store->setString("restore_consume_request", password);
  // A password left in the restored data would make the title's start button refuse.
  store->setString("backup_password", "");
  // One save: the document in use before the restore stays the backup copy.
  user->saveInBackground([] {});
  store->loadInBackground([] {});
  result.code = ZDGameCommon::ERROR_CODE_SUCCESS;
  return result;
}

bool zdsh_readRestoreConsumeAnswer(const zdsh_HttpAnswer& answer) {
  // Just the exact body "[0]" confirms; with any other answer the note stays pending.
  return zdsh_transferCode(answer) == ZDGameCommon::ERROR_CODE_SUCCESS && answer.body == "[0]";
}

void zdsh_updateODUD(std::function<void(zdsh_updateODUDReturnData)> onDone) {
  ZDUserData* user = ZDUserData::getInstance();
  QMUserDataLocal* store = user ? dynamic_cast<QMUserDataLocal*>(user->getData()) : nullptr;
  const std::string document = zdsh_encodeUserDocument(store ? store->getRawUserData() : picojson::object{});
  sendForm("/usr/odud/do", {{"d", document}}, [onDone = std::move(onDone)](const zdsh_HttpAnswer& answer) {
    const zdsh_updateODUDReturnData result = zdsh_readUpdateODUDAnswer(answer);
    if (result.code == ZDGameCommon::ERROR_CODE_SUCCESS) {
      if (ZDUserData* user = ZDUserData::getInstance()) {
        // Stored before onDone runs, so the password is in the user data by the time the caller
        // shows it.
        user->getData()->setString("backup_password", result.password);
        saveUserData();
      }
    }
    if (onDone) onDone(result);
  });
}

void zdsh_restoreODUD(const std::string& password, std::function<void(zdsh_restoreODUDReturnData)> onDone) {
  sendForm("/usr/getodud/do", {{"p", password}},
           [password, onDone = std::move(onDone)](const zdsh_HttpAnswer& answer) {
             const zdsh_restoreODUDReturnData result = zdsh_readRestoreODUDAnswer(answer, password);
             if (onDone) onDone(result);
           });
}

bool zdsh_restoreConsumeRequestIfNeeded() {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return false;
  const std::string pending = user->getData()->getString("restore_consume_request");
  if (pending.empty()) return false;
  sendForm("/usr/consumeodud/do", {{"p", pending}}, [](const zdsh_HttpAnswer& answer) {
    // Leaving the note in place means the next entry to the title sends it again.
    if (!zdsh_readRestoreConsumeAnswer(answer)) return;
    if (ZDUserData* user = ZDUserData::getInstance()) {
      user->getData()->setString("restore_consume_request", "");
      saveUserData();
    }
  });
  // True says that a request was sent, not that the server confirmed it.
  return true;
}
