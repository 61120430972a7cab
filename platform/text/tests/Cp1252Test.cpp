/*
 * Tests the Windows-1252 conversions. Every single byte is decoded: the five bytes the code page
 * leaves undefined must give U+FFFD, and every other byte must round-trip through toCp1252 and be
 * accepted by fitsCp1252. Further cases pin known upper-half characters and show that characters
 * the code page cannot hold become one '?' each.
 */
#include "platform/text/Cp1252.h"
#include "platform/testing/PrintQString.h"

#include <gtest/gtest.h>

using namespace platform::text;

namespace {
bool undefinedByte(int b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }
}  // namespace

TEST(Cp1252, EveryDefinedByteRoundTripsAndUndefinedOnesDecodeToReplacement) {
  for (int b = 0; b < 256; ++b) {
    const QByteArray one(1, char(b));
    const QString decoded = fromCp1252(one);
    ASSERT_EQ(decoded.size(), 1) << b;
    if (undefinedByte(b)) {
      EXPECT_EQ(decoded[0].unicode(), 0xFFFD) << b;
    } else {
      EXPECT_NE(decoded[0].unicode(), 0xFFFD) << b;
      EXPECT_EQ(toCp1252(decoded), one) << b;
      EXPECT_TRUE(fitsCp1252(decoded)) << b;
    }
  }
}

TEST(Cp1252, KnownCharactersOfTheUpperHalf) {
  EXPECT_EQ(fromCp1252(QByteArray("\x80\x87\x99\xE7\xE3", 5)), QString::fromUtf8("€‡™çã"));
  EXPECT_EQ(toCp1252(QString::fromUtf8("Ação")), QByteArray("A\xE7\xE3o"));
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
  EXPECT_EQ(toCp1252(QString::fromUtf8("a\u4E2Db")), QByteArray("a?b"));
  // A character above U+FFFF is two UTF-16 units, yet it yields a single '?'.
  EXPECT_EQ(toCp1252(QString::fromUtf8("x\U0001F600y")), QByteArray("x?y"));  // surrogate pair
  // U+0081 has no byte, since 0x81 is one of the undefined bytes.
  EXPECT_EQ(toCp1252(QString(QChar(0x0081))), QByteArray("?"));                // C1 control
  EXPECT_FALSE(fitsCp1252(QString::fromUtf8("Ωmega")));
  EXPECT_TRUE(toCp1252(QString()).isEmpty());
}
