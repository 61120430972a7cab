/*
 * Plain holders behind the two lookup-answer interfaces: each setter overwrites one private field,
 * so the last text set wins, and the matching getter returns a copy of it. Nothing is checked or
 * converted on the way in or out, so an empty or malformed text passes through unchanged.
 */
#pragma once
// The answers of the expense and revenue lookups: four texts each, empty
// until set.
#include <QString>

#include "pcasp/IPCASP.h"

namespace pcasp {

// Expense answer: the debit and credit accounts and the filter of each, four independent fields,
// so setting one never changes another and a caller may fill them in any order.
class TPCASPDespesaResult : public IPCASPDespesaResult {
 public:
  QString GetContaDebito() const override { return FContaDebito; }
  QString GetFiltroDebito() const override { return FFiltroDebito; }
  QString GetContaCredito() const override { return FContaCredito; }
  QString GetFiltroCredito() const override { return FFiltroCredito; }
  void SetContaDebito(const QString& Value) override { FContaDebito = Value; }
  void SetContaCredito(const QString& Value) override { FContaCredito = Value; }
  void SetFiltroDebito(const QString& Value) override { FFiltroDebito = Value; }
  void SetFiltroCredito(const QString& Value) override { FFiltroCredito = Value; }

 private:
  QString FFiltroCredito;
  QString FFiltroDebito;
  QString FContaCredito;
  QString FContaDebito;
};

// Revenue answer: an account and a filter for the V side and for the C side, kept apart so a
// caller can fill one side and leave the other empty.
class TPCASPReceitaResult : public IPCASPReceitaResult {
 public:
  QString GetCONTA_BALCO_PATRIM_V() const override { return FCONTA_BALCO_PATRIM_V; }
  QString GetCONTA_BALCO_PATRIM_C() const override { return FCONTA_BALCO_PATRIM_C; }
  QString GetFILTRO_BALCO_PATRIM_V() const override { return FFILTRO_BALCO_PATRIM_V; }
  QString GetFILTRO_BALCO_PATRIM_C() const override { return FFILTRO_BALCO_PATRIM_C; }
  void SetCONTA_BALCO_PATRIM_V(const QString& Value) override { FCONTA_BALCO_PATRIM_V = Value; }
  void SetCONTA_BALCO_PATRIM_C(const QString& Value) override { FCONTA_BALCO_PATRIM_C = Value; }
  void SetFILTRO_BALCO_PATRIM_V(const QString& Value) override { FFILTRO_BALCO_PATRIM_V = Value; }
  void SetFILTRO_BALCO_PATRIM_C(const QString& Value) override { FFILTRO_BALCO_PATRIM_C = Value; }

 private:
  QString FCONTA_BALCO_PATRIM_V;
  QString FFILTRO_BALCO_PATRIM_V;
  QString FCONTA_BALCO_PATRIM_C;
  QString FFILTRO_BALCO_PATRIM_C;
};

}  // namespace pcasp
