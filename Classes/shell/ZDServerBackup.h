#pragma once
// Moving the game to another device: the whole user document is uploaded
// under a password that the server returns, fetched back with that password
// on the new device, and the server is then told that the backup was taken.
// The document travels scrambled with a fixed 38-byte table (a file format,
// not a protection) and then Base64-encoded. Nothing here shows anything.
#include <functional>
#include <string>
#include <vector>

#include "shell/ZDServerRequest.h"

struct zdsh_updateODUDReturnData {
  ZDGameCommon::ERROR_CODE code = ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
  std::string password;
};

struct zdsh_restoreODUDReturnData {
  ZDGameCommon::ERROR_CODE code = ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
};

// out[i] = data[i] XOR table[i mod 38] for every i below length, into a new
// buffer from malloc (the caller frees it); returns length. The same call
// unscrambles. A null or empty input gives an empty buffer and 0.
long zdsh_simpleXOREncrypt(const char* data, long length, char** out);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string zdsh_base64Encode(const std::string& bytes);
// False for anything but whole, correctly padded Base64 of that alphabet.
bool zdsh_base64Decode(const std::string& text, std::string& bytes);

// The document as it is uploaded: compact JSON (members in key order),
// scrambled, Base64-encoded.
std::string zdsh_encodeUserDocument(const picojson::object& document);
// The reverse; false unless the text decodes to a JSON object.
bool zdsh_decodeUserDocument(const std::string& text, picojson::object& document);

// The answers' rules.
zdsh_updateODUDReturnData zdsh_readUpdateODUDAnswer(const zdsh_HttpAnswer& answer);
zdsh_restoreODUDReturnData zdsh_readRestoreODUDAnswer(const zdsh_HttpAnswer& answer, const std::string& password);
// True when the answer confirms the consumption.
bool zdsh_readRestoreConsumeAnswer(const zdsh_HttpAnswer& answer);

// Uploads the document; a success stores and reports the password.
void zdsh_updateODUD(std::function<void(zdsh_updateODUDReturnData)> onDone);
// Fetches the backup under the password and replaces the local document
// with it (saved through the store, so the previous save becomes the backup
// copy); the consumption is then pending.
void zdsh_restoreODUD(const std::string& password, std::function<void(zdsh_restoreODUDReturnData)> onDone);
// Sends the pending consumption, if any; true when a request was sent.
bool zdsh_restoreConsumeRequestIfNeeded();
