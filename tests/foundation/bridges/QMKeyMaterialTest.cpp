/*
 * Reads key material from JSON files, checks which files are refused, and derives the file key,
 * archive password and signing key from it. The key files are either a fixture or built here from
 * hex strings, so that one property can be wrong at a time. The configuration names the key file
 * and the deployed material is cached from it for the whole process, hence the pattern of setting
 * the configuration, calling reloadDeployment and only then asking for deployment.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "foundation/bridges/QMAppConfig.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "kit/Log.h"
#include "tests/support/KitTestFixture.h"

namespace {

std::string testKeyFile() { return (qmtest::fixturesDir() / "keys" / "TEST-ONLY-keys.json").string(); }

std::string hexOf(const std::string& bytes) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  // Unsigned, so that a byte such as 0xa7 splits into a and 7; a negative char would index outside
  // the digits.
  for (unsigned char c : bytes) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

// Two digits per byte: hexBytes(2) is aaaa.
std::string hexBytes(size_t n, char digit = 'a') { return std::string(n * 2, digit); }

// Builds a JSON array as text: tableOf(2, 1) gives ["aa","aa"].
std::string tableOf(size_t entries, size_t bytes) {
  std::string s = "[";
  for (size_t i = 0; i < entries; ++i) s += (i ? ",\"" : "\"") + hexBytes(bytes) + "\"";
  return s + "]";
}

// The table goes in as ready JSON, the other two between quotes without escaping, so they have to
// be plain text such as hex.
std::string keyFileText(const std::string& table, const std::string& mask, const std::string& store) {
  return "{\"key_array_2\":" + table + ",\"xor_key\":\"" + mask + "\",\"store_key_table\":\"" + store +
         "\"}";
}

class QMKeyMaterialTest : public qmtest::KitTest {
 protected:
  void TearDown() override {
    QMAppConfig::resetToDefaults();
    // Follows the reset of the configuration, so that the next use reads from the defaults and no
    // test key stays cached for later tests.
    QMKeyMaterial::reloadDeployment();
    KitTest::TearDown();
  }
};

TEST_F(QMKeyMaterialTest, ReadsTheTestKeyFileWithItsStatedSizes) {
  QMKeyMaterial m;
  std::string error;
  ASSERT_TRUE(QMKeyMaterial::readFile(testKeyFile(), m, &error)) << error;
  ASSERT_EQ(m.keyArray2.size(), 60u);
  // Sizes count decoded bytes; the file holds twice as many hex digits.
  for (const auto& e : m.keyArray2) EXPECT_EQ(e.size(), 80u);
  EXPECT_EQ(m.xorKey.size(), 748u);
  EXPECT_EQ(m.storeKeyTable.size(), 392u);
}

TEST_F(QMKeyMaterialTest, RejectsMalformedKeyFilesAndKeepsTheOutputUntouched) {
  const std::string goodTable = tableOf(60, 80);
  const std::string goodMask = hexBytes(748);
  const std::string goodStore = hexBytes(392);
  // Cases built from the good form spoil one part of it. The bad hex mask keeps its right length,
  // 747 bytes plus two letters, so only the digits can be at fault; the odd length mask has one
  // digit over.
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"not JSON", "{key_array_2"},
      {"number beyond the double range", "{\"key_array_2\":1e999}"},
      {"an array", "[]"},
      {"no store table", "{\"key_array_2\":" + goodTable + ",\"xor_key\":\"" + goodMask + "\"}"},
      {"59 entries", keyFileText(tableOf(59, 80), goodMask, goodStore)},
      {"short entry", keyFileText(tableOf(60, 79), goodMask, goodStore)},
      {"short mask", keyFileText(goodTable, hexBytes(747), goodStore)},
      {"bad hex", keyFileText(goodTable, hexBytes(747) + "zz", goodStore)},
      {"odd length", keyFileText(goodTable, goodMask + "a", goodStore)},
      {"store not text", "{\"key_array_2\":" + goodTable + ",\"xor_key\":\"" + goodMask +
                             "\",\"store_key_table\":7}"},
  };
  // The good form passes, so each case fails for its own reason.
  qmtest::writeFile(tempDir() / "good.json", keyFileText(goodTable, goodMask, goodStore));
  QMKeyMaterial good;
  ASSERT_TRUE(QMKeyMaterial::readFile((tempDir() / "good.json").string(), good));
  for (const auto& c : cases) {
    auto path = tempDir() / "keys.json";
    qmtest::writeFile(path, c.content);
    QMKeyMaterial out;
    // A marker: a refused file must leave the caller's material as it was, not half filled.
    out.xorKey = "before";
    std::string error;
    EXPECT_FALSE(QMKeyMaterial::readFile(path.string(), out, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(out.xorKey, "before") << c.what;
  }
  QMKeyMaterial out;
  EXPECT_FALSE(QMKeyMaterial::readFile((tempDir() / "missing.json").string(), out));
}

TEST_F(QMKeyMaterialTest, DeploymentMaterialComesFromTheConfiguredKeyFile) {
  QMAppConfig config;
  config.keyFile = testKeyFile();
  QMAppConfig::setCurrent(config);
  QMKeyMaterial::reloadDeployment();
  EXPECT_EQ(QMKeyMaterial::deployment().keyArray2.size(), 60u);

  QMAppConfig::resetToDefaults();
  QMKeyMaterial::reloadDeployment();
  // Cleared after the reload, so the one line counted is written by deployment itself. The second
  // call adds none, as the empty result is kept too.
  kit::logsink::clear();
  EXPECT_TRUE(QMKeyMaterial::deployment().empty());
  EXPECT_EQ(kit::logsink::count("QMKeyMaterial"), 1u);
  QMKeyMaterial::deployment();
  EXPECT_EQ(kit::logsink::count("QMKeyMaterial"), 1u);
}

TEST_F(QMKeyMaterialTest, ConfigurationNamesTheKeyFileRelativeToItsOwnFolder) {
  ASSERT_TRUE(QMAppConfig::loadFromFile(
      (qmtest::fixturesDir() / "keys" / "TEST-ONLY-app-config.json").string()));
  QMKeyMaterial::reloadDeployment();
  EXPECT_EQ(QMKeyMaterial::deployment().xorKey.size(), 748u);
}

TEST_F(QMKeyMaterialTest, AnUnusableKeyFileIsReportedWithoutItsContent) {
  QMKeyMaterial real;
  ASSERT_TRUE(QMKeyMaterial::readFile(testKeyFile(), real));
  // A mask of the wrong size that is otherwise the real material.
  auto path = tempDir() / "keys.json";
  std::string table = "[";
  for (size_t i = 0; i < real.keyArray2.size(); ++i)
    table += (i ? ",\"" : "\"") + hexOf(real.keyArray2[i]) + "\"";
  table += "]";
  // Dropping the first mask byte leaves 747, one too few, which makes the file unusable.
  qmtest::writeFile(path, keyFileText(table, hexOf(real.xorKey.substr(1)), hexOf(real.storeKeyTable)));
  QMAppConfig config;
  config.keyFile = path.string();
  QMAppConfig::setCurrent(config);
  QMKeyMaterial::reloadDeployment();
  EXPECT_TRUE(QMKeyMaterial::deployment().empty());
  for (const auto& line : kit::logsink::lines()) {
    EXPECT_EQ(line.find(hexOf(real.keyArray2[0]).substr(0, 16)), std::string::npos) << line;
    // Skips two digits, the byte that was cut from the mask, and looks for the next 8 bytes, which
    // the refused file did hold.
    EXPECT_EQ(line.find(hexOf(real.xorKey).substr(2, 16)), std::string::npos) << line;
  }
}

class SecretKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QMKeyMaterial::readFile(testKeyFile(), m)); }
  QMKeyMaterial m;
};

TEST_F(SecretKeysTest, FileKeyIs256BitsOfHexAndFixed) {
  std::string key = qm_makeSecretKeyForAES(m.keyArray2, m.xorKey);
  ASSERT_EQ(key.size(), 64u);
  for (char c : key) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)));
  EXPECT_EQ(key, qm_makeSecretKeyForAES(m.keyArray2, m.xorKey));
}

TEST_F(SecretKeysTest, ArchivePasswordIsTwentyLettersAndDigits) {
  std::string password = qm_makeSecretKeyForZipEncryption(m.keyArray2, m.xorKey);
  ASSERT_EQ(password.size(), 20u);
  for (char c : password) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
  EXPECT_EQ(password, qm_makeSecretKeyForZipEncryption(m.keyArray2, m.xorKey));
}

TEST_F(SecretKeysTest, SigningKeyFollowsTheMessage) {
  std::set<std::string> keys;
  // The messages differ only in the seq number. More than 20 keys out of 40 are asked for, not 40,
  // so two messages may share a key.
  for (int i = 0; i < 40; ++i) {
    std::string message = "GET\nhost\n/usr/sync/do\nseq=" + std::to_string(i);
    std::string key = qm_makeSecretKeyForSignature(message, m.keyArray2, m.xorKey);
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key, qm_makeSecretKeyForSignature(message, m.keyArray2, m.xorKey));
    keys.insert(key);
  }
  EXPECT_GT(keys.size(), 20u);
}

TEST_F(SecretKeysTest, KeysDependOnTheMaterial) {
  QMKeyMaterial other = m;
  // One bit in each of two mask bytes is enough to change both results. The positions matter: a
  // byte that a derivation does not read would leave its key as it was.
  other.xorKey[211] ^= 1;
  other.xorKey[433] ^= 1;
  EXPECT_NE(qm_makeSecretKeyForAES(m.keyArray2, m.xorKey), qm_makeSecretKeyForAES(other.keyArray2, other.xorKey));
  EXPECT_NE(qm_makeSecretKeyForZipEncryption(m.keyArray2, m.xorKey),
            qm_makeSecretKeyForZipEncryption(other.keyArray2, other.xorKey));
}

TEST_F(SecretKeysTest, MissingOrShortMaterialGivesNoKey) {
  std::vector<std::string> shortTable(m.keyArray2.begin(), m.keyArray2.begin() + 10);
  std::vector<std::string> shortEntries = m.keyArray2;
  // Entry 3 keeps 12 of its 80 bytes, so the count of entries is right and only one length is
  // wrong. An empty key is the sign of failure for all three derivations.
  shortEntries[3].resize(12);
  struct Case {
    const char* what;
    std::vector<std::string> table;
    std::string mask;
  } cases[] = {
      {"nothing", {}, ""},
      {"no mask", m.keyArray2, ""},
      {"few entries", shortTable, m.xorKey},
      {"short entry", shortEntries, m.xorKey},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qm_makeSecretKeyForAES(c.table, c.mask), "") << c.what;
    EXPECT_EQ(qm_makeSecretKeyForZipEncryption(c.table, c.mask), "") << c.what;
    EXPECT_EQ(qm_makeSecretKeyForSignature("GET\nh\n/\n", c.table, c.mask), "") << c.what;
  }
}

}  // namespace
