/*
 * Checks that Funcoes::MostraMensagem gives warning, error and information their fixed captions,
 * and uses the title from setApplicationTitle when there is no icon.
 */
#include "platform/ui/MostraMensagem.h"

#include <gtest/gtest.h>

using platform::ui::MsgIcon;

namespace {
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TEST(MostraMensagem, PicksCaptionAndIconByType) {
  platform::ui::setApplicationTitle(u("TCE-RA [ZORBI]"));
  platform::ui::MessageRecorder rec;
  // The carriage return inside the text must come back unchanged in the recorded message.
  Funcoes::MostraMensagem(u("Para utilizar\rlinha 2"), MsgIcon::Warning);
  Funcoes::MostraMensagem(u("b"), MsgIcon::Error);
  Funcoes::MostraMensagem(u("c"), MsgIcon::Information);
  Funcoes::MostraMensagem(u("d"), MsgIcon::None);
  ASSERT_EQ(rec.count(), 4);
  EXPECT_EQ(rec.messages()[0].caption, u("Aviso"));
  EXPECT_EQ(rec.messages()[0].text, u("Para utilizar\rlinha 2"));
  EXPECT_EQ(rec.messages()[0].icon, MsgIcon::Warning);
  EXPECT_FALSE(rec.messages()[0].question);
  EXPECT_EQ(rec.messages()[1].caption, u("Erro"));
  EXPECT_EQ(rec.messages()[2].caption, u("Informação"));
  EXPECT_EQ(rec.messages()[3].caption, u("TCE-RA [ZORBI]"));
}
