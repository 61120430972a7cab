#include "platform/text/Branco.h"
#include "platform/testing/PrintQString.h"

#include <gtest/gtest.h>

using namespace platform::text;

// Every character up to U+0020 is blank, the control characters and NUL
// included; nothing above is, however blank it looks.
TEST(Branco, EveryCharacterUpToASpaceAndNoOther) {
  for (char16_t c = 0; c <= 0x20; ++c) EXPECT_TRUE(EhBranco(QChar(c))) << int(c);
  for (char16_t c : {u'!', u'\x7F', u'\x85', u'\xA0', u'\x2007', u'\x3000', u'\xFEFF'})
    EXPECT_FALSE(EhBranco(QChar(c))) << int(c);
}

// A blank text holds blanks only; the ends are cut, what is inside is kept.
TEST(Branco, BlankTextsAndTheEndsCut) {
  struct Caso {
    QString texto;
    bool emBranco;
    QString semPontas;
  };
  const Caso casos[] = {
      {QString(), true, QString()},
      {QStringLiteral(" \t\r\n"), true, QString()},
      {QString(QChar(0)) + QChar(0x1F), true, QString()},
      {QStringLiteral("\u00A0"), false, QStringLiteral("\u00A0")},
      {QStringLiteral(" \u00A0S\u00A0 "), false, QStringLiteral("\u00A0S\u00A0")},
      {QStringLiteral("\t a \x01 b\r\n"), false, QStringLiteral("a \x01 b")},
      {QStringLiteral("x"), false, QStringLiteral("x")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto.toStdString());
    EXPECT_EQ(EmBranco(c.texto), c.emBranco);
    EXPECT_EQ(SemBrancosNasPontas(c.texto), c.semPontas);
  }
}
