#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/md5.h"
#include "platform/core/rc4.h"

namespace {

using pelmaris::core::DeriveRc4KeyFromPassPhrase;
using pelmaris::core::Md5;
using pelmaris::core::Rc4;

std::vector<uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::string Hex(std::span<const uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

TEST(Md5, SuiteOfTheStandard) {
  struct Row {
    std::string input;
    const char* digest;
  };
  const Row rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(Hex(Md5::Of(BytesOf(row.input))), row.digest);
  }
}

// Padding edges (55, 56, 63, 64 bytes) and feeding in uneven pieces must give the one-shot digest.
TEST(Md5, PiecewiseUpdatesMatchOneShot) {
  EXPECT_EQ(Hex(Md5::Of(std::vector<uint8_t>(1000000, 'a'))), "7707d6ae4e027c70eea2a935c2296f21");
  for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 127u, 128u, 200u}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> data(length);
    for (std::size_t idx = 0; idx < length; ++idx) data[idx] = static_cast<uint8_t>(idx * 7 + 3);
    Md5 md5;
    for (std::size_t pos = 0, piece = 1; pos < length; pos += piece, piece = piece * 2 + 1) {
      md5.Update(std::span<const uint8_t>(data).subspan(pos, std::min(piece, length - pos)));
    }
    EXPECT_EQ(md5.Finish(), Md5::Of(data));
  }
}

TEST(Rc4, KnownKeyStreams) {
  struct Row {
    std::string key;
    std::string plain;
    const char* cipher;
  };
  const Row rows[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    std::vector<uint8_t> data = BytesOf(row.plain);
    Rc4(BytesOf(row.key)).Apply(data);
    EXPECT_EQ(Hex(data), row.cipher);
    Rc4(BytesOf(row.key)).Apply(data);
    EXPECT_EQ(std::string(data.begin(), data.end()), row.plain);
  }
  // The stream continues across calls: two halves equal one whole.
  std::vector<uint8_t> whole = BytesOf("Plaintext");
  Rc4 split(BytesOf("Key"));
  split.Apply(std::span<uint8_t>(whole).first(4));
  split.Apply(std::span<uint8_t>(whole).subspan(4));
  EXPECT_EQ(Hex(whole), "bbf316e8d940af0ad3");
}

// The key is the MD5 of the pass phrase's UTF-16LE bytes; a password encrypted with it reads back.
TEST(Rc4, KeyFromPassPhraseAndPasswordRoundTrip) {
  EXPECT_EQ(DeriveRc4KeyFromPassPhrase(u"abc"), Md5::Of(std::vector<uint8_t>{'a', 0, 'b', 0, 'c', 0}));
  EXPECT_NE(DeriveRc4KeyFromPassPhrase(u"abc"), DeriveRc4KeyFromPassPhrase(u"abd"));
  auto key = DeriveRc4KeyFromPassPhrase(u"\u00e9t\u00e9 pass phrase \U0001F600");
  std::u16string password = u"p\u00e4ss w\u00f6rd";
  std::vector<uint8_t> stored;
  for (char16_t unit : password) {
    stored.push_back(static_cast<uint8_t>(unit & 0xFF));
    stored.push_back(static_cast<uint8_t>(unit >> 8));
  }
  std::vector<uint8_t> plain = stored;
  Rc4(key).Apply(stored);
  EXPECT_NE(stored, plain);
  Rc4(key).Apply(stored);
  EXPECT_EQ(stored, plain);
}

}  // namespace
