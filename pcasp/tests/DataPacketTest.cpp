// A packet built by hand: fields found by name without regard to case, the
// text of each kind of value, and the errors of a wrong name or position.
#include <gtest/gtest.h>

#include <QDate>

#include "pcasp/tests/AcessoFalso.h"
#include "platform/text/Decimal.h"

namespace pcasp {
namespace {

TEST(DataPacketTest, ReadByNameAndPosition) {
  const DataPacket p({"CONTA", "Valor", "DATA", "DADOS", "NADA", "QTD"},
                     {{QStringLiteral("2.1"), QVariant::fromValue(platform::text::Decimal(1250, 2)),
                       QDate(2024, 1, 5), QByteArray("\xe7\xe3o"), QVariant(), qint64(3)}});
  EXPECT_EQ(p.FieldCount(), 6);
  EXPECT_EQ(p.RecordCount(), 1);
  EXPECT_EQ(p.FindField("valor"), 1);
  EXPECT_EQ(p.FindField("outro"), -1);
  EXPECT_EQ(p.AsString(0, "conta"), "2.1");
  EXPECT_EQ(p.AsString(0, "VALOR"), "12,5");
  EXPECT_EQ(p.AsString(0, "DATA"), "05/01/2024");
  EXPECT_EQ(p.AsString(0, "DADOS"), QStringLiteral("ção"));
  EXPECT_EQ(p.Value(0, "DADOS").toByteArray(), QByteArray("\xe7\xe3o"));
  EXPECT_EQ(p.AsString(0, "NADA"), QString());
  EXPECT_TRUE(p.IsNull(0, 4));
  EXPECT_EQ(p.AsString(0, 5), "3");
  EXPECT_THROW(p.Value(0, "OUTRO"), platform::db::DatasetError);
  EXPECT_THROW(p.Value(0, 6), platform::db::DatasetError);
  EXPECT_THROW(p.Value(1, 0), platform::db::DatasetError);
  EXPECT_THROW(p.FieldName(-1), platform::db::DatasetError);
  EXPECT_THROW(DataPacket({"A", "B"}, {{1}}), platform::db::DatasetError);
  EXPECT_TRUE(DataPacket().IsEmpty());
}

}  // namespace
}  // namespace pcasp
