/*
 * Runs the engine's SQL through a dataset and copies every row into a DataPacket, so the answer no
 * longer depends on the dataset staying open. The reference side reuses one shared dataset and
 * drops its connection after each query; the accounting side makes a dataset per call.
 */
#include "pcasp/TPCASPDataVELQ.h"

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace pcasp {

namespace {

std::shared_ptr<const DataPacket> Le(platform::db::Dataset& ds, const QString& sql,
                                     const std::vector<platform::db::Value>& params) {
  // Closing first lets a dataset still open from an earlier query take the new text and
  // parameters; the rows are copied before any caller closes it.
  ds.close();
  ds.setCommandText(sql);
  ds.setParams(params);
  ds.open();
  return DataPacket::FromDataset(ds);
}

}  // namespace

std::shared_ptr<const DataPacket> TPCASPDataVELQ::ConsultaPCASP(const QString& Sql,
                                                                const std::vector<platform::db::Value>& Params) {
  // The dataset is shared: its bound values go with the query.
  struct LimpaValores {
    platform::db::Dataset& ds;
    // Runs on every exit, after the normal closes or during the rethrow, so the next user of the
    // shared dataset starts with no parameters bound.
    ~LimpaValores() { ds.setParams({}); }
  } limpa{cdsPCASP_};
  std::shared_ptr<const DataPacket> dados;
  try {
    dados = Le(cdsPCASP_, Sql, Params);
  } catch (...) {
    // The query's failure is the one to report.
    try {
      cdsPCASP_.close();
      cdsPCASP_.connection().close();
    } catch (...) {
    }
    throw;
  }
  cdsPCASP_.close();
  cdsPCASP_.connection().close();
  return dados;
}

std::shared_ptr<const DataPacket> TPCASPDataVELQ::Consulta(const QString& Sql,
                                                           const std::vector<platform::db::Value>& Params) {
  // A fresh dataset for each call, destroyed on return once its rows are in the packet; the
  // accounting connection itself is left open.
  platform::db::Dataset ds(Conexao_, QStringLiteral("TPCASPDataVELQ"));
  return Le(ds, Sql, Params);
}

}  // namespace pcasp
