#include "app/data/SecondaryDataModule.h"

#include "app/data/MainDataModule.h"

namespace app {

namespace BaseDadosFD {
TDmFD* DmFD = nullptr;
}

TDmFD::TDmFD(QObject* owner) : QObject(owner), QRATUALIZA(FDCnx, QStringLiteral("QRATUALIZA")) {
  setObjectName(QStringLiteral("DmFD"));
  platform::db::ConnectionParams& p = FDCnx.params();
  p.charset = QStringLiteral("WIN1252");
  platform::db::applyCredentials(p);
  FDCnx.beforeConnect = [this](platform::db::Connection& c) { FDCnxBeforeConnect(c); };
}

TDmFD::~TDmFD() {
  FDCnx.close();
  if (BaseDadosFD::DmFD == this) BaseDadosFD::DmFD = nullptr;
}

void TDmFD::FDCnxBeforeConnect(platform::db::Connection& Sender) {
  if (Tdm* dm = BaseDados::dm) Sender.params().database = dm->Conexao.params().database;
}

}  // namespace app
