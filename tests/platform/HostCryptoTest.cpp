/*
 * Checks the encrypted file functions by writing files in the temporary folder and reading them
 * back with the same key. Intact files must return their text, and damaged ones must be refused
 * without touching the caller's string.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/HostCrypto.h"
#include "tests/support/KitTestFixture.h"

namespace {

class HostCryptoTest : public qmtest::KitTest {
 protected:
  std::string path(const char* name) const { return (tempDir() / name).string(); }
};

TEST_F(HostCryptoTest, EachWriteUsesAFreshIv) {
  ASSERT_TRUE(qmhost::writeEncryptedFile("same text", path("a"), "k"));
  ASSERT_TRUE(qmhost::writeEncryptedFile("same text", path("b"), "k"));
  // Text and key are equal, so only the IV can make the bytes differ. The read below passes no IV,
  // so it has to come from the file.
  EXPECT_NE(qmtest::readFile(path("a")), qmtest::readFile(path("b")));
  std::string text;
  EXPECT_TRUE(qmhost::readEncryptedFile(path("b"), "k", text));
  EXPECT_EQ(text, "same text");
}

TEST_F(HostCryptoTest, DamagedFilesDoNotAuthenticate) {
  // The text is long enough that a cut at 40 bytes and a flip at index 30 both land inside the
  // body.
  ASSERT_TRUE(qmhost::writeEncryptedFile(std::string(300, 'x'), path("ODUD"), "k"));
  const std::string good = qmtest::readFile(path("ODUD"));
  // The lambdas each change their own copy of the good file, so every case holds a single kind of
  // damage: index 3 lies in the magic, 5 in the IV and the last byte in the tag.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"magic only", good.substr(0, 4)},
      {"truncated tag", good.substr(0, good.size() - 1)},
      {"truncated body", good.substr(0, 40)},
      {"flipped body byte", [&] { auto s = good; s[30] ^= 1; return s; }()},
      {"flipped iv byte", [&] { auto s = good; s[5] ^= 1; return s; }()},
      {"flipped tag byte", [&] { auto s = good; s.back() ^= 1; return s; }()},
      {"other magic", [&] { auto s = good; s[3] = '2'; return s; }()},
      {"plain JSON", "{\"coin\":1}"},
  };
  for (const auto& c : cases) {
    qmtest::writeFile(tempDir() / "bad", c.bytes);
    // Preset so that a failed read which writes partial or empty text is noticed.
    std::string text = "unchanged";
    EXPECT_FALSE(qmhost::readEncryptedFile(path("bad"), "k", text)) << c.what;
    EXPECT_EQ(text, "unchanged") << c.what;
  }
}

TEST_F(HostCryptoTest, ReplacingWriteGivesTheNewText) {
  ASSERT_TRUE(qmhost::writeEncryptedFile("old", path("ODUD"), "k"));
  // Writing to an existing path must succeed and replace the content, with nothing of the first
  // text left.
  ASSERT_TRUE(qmhost::writeEncryptedFile("new", path("ODUD"), "k"));
  std::string text;
  ASSERT_TRUE(qmhost::readEncryptedFile(path("ODUD"), "k", text));
  EXPECT_EQ(text, "new");
}

}  // namespace
