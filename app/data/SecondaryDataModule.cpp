/*
 * Sets up a second connection with the shared credentials and WIN1252, and at each connect points
 * it at the main module's accounting database.
 */
#include "app/data/SecondaryDataModule.h"

#include "app/data/MainDataModule.h"

namespace app {

TDmFD::TDmFD(const Tdm* principal, QObject* owner)
    : QObject(owner), QRATUALIZA(FDCnx, QStringLiteral("QRATUALIZA")), principal_(principal) {
  setObjectName(QStringLiteral("DmFD"));
  platform::db::ConnectionParams& p = FDCnx.params();
  p.charset = QStringLiteral("WIN1252");
  platform::db::applyCredentials(p);
  FDCnx.beforeConnect = [this](platform::db::Connection& c) { FDCnxBeforeConnect(c); };
}

TDmFD::~TDmFD() {
  FDCnx.close();
}

void TDmFD::FDCnxBeforeConnect(platform::db::Connection& Sender) {
  // Copied at connect time rather than in the constructor, so it picks up what the main connection
  // holds at that moment.
  if (principal_) Sender.params().database = principal_->Conexao.params().database;
}

}  // namespace app
