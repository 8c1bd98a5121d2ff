#pragma once
// The store of the player's whole saved state.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class IQMUserData {
 public:
  using Callback = std::function<void()>;
  using StringList = std::vector<std::string>;
  using StringMap = std::unordered_map<std::string, std::string>;

  // Loads the document, then calls the callback before returning.
  virtual void loadInBackground(Callback callback) = 0;
  // The user file's bytes as stored; the caller frees them with delete[].
  // Null (size 0) when the file cannot be read.
  virtual unsigned char* getFileData(size_t* size) = 0;
  virtual int getInt(const std::string& key) = 0;
  virtual int64_t getInt64(const std::string& key) = 0;
  virtual std::string getString(const std::string& key) = 0;
  virtual bool getBool(const std::string& key) = 0;
  virtual const StringList& getArray(const std::string& key) = 0;
  virtual const StringMap& getDictionary(const std::string& key) = 0;
  virtual void setInt(const std::string& key, int value) = 0;
  virtual void setInt64(const std::string& key, int64_t value) = 0;
  virtual void setString(const std::string& key, const std::string& value) = 0;
  virtual void setBool(const std::string& key, bool value) = 0;
  virtual void setArray(const std::string& key, const StringList& value) = 0;
  virtual void setDictionary(const std::string& key, const StringMap& value) = 0;
  // Saves the document, then calls the callback before returning.
  virtual void saveInBackground(Callback callback) = 0;
  // Replaces the user file with exactly these bytes.
  virtual bool writeToFile(const unsigned char* bytes, size_t length) = 0;

 protected:
  // Stores are destroyed through their own class only.
  ~IQMUserData() = default;
};
