#pragma once
// The chart-of-accounts engine as the rest of the module sees it. The engine
// and its data access are reference counted (shared_ptr to abstract classes);
// the start-up builds the engine and the main data module holds it for the
// life of the program.
//
// An operation whose answer can be "nothing assigned" returns std::optional:
// std::nullopt is "no value", distinct from an empty text.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/Value.h"

namespace pcasp {

class DataPacket;  // pcasp/DataPacket.h: the rows of one query, detached from its connection

// Runs SQL for the engine: ConsultaPCASP on the reference database, Consulta
// on the accounting database. Values taken from arguments go in as bound
// parameters ('?' markers, in order).
class IPCASPDataAccess {
 public:
  virtual ~IPCASPDataAccess() = default;
  virtual std::shared_ptr<const DataPacket> ConsultaPCASP(const QString& Sql,
                                                          const std::vector<platform::db::Value>& Params = {}) = 0;
  virtual std::shared_ptr<const DataPacket> Consulta(const QString& Sql,
                                                     const std::vector<platform::db::Value>& Params = {}) = 0;
};

// The answer of an expense lookup.
class IPCASPDespesaResult {
 public:
  virtual ~IPCASPDespesaResult() = default;
  virtual QString GetContaDebito() const = 0;
  virtual QString GetFiltroDebito() const = 0;
  virtual QString GetContaCredito() const = 0;
  virtual QString GetFiltroCredito() const = 0;
  virtual void SetContaDebito(const QString& Value) = 0;
  virtual void SetContaCredito(const QString& Value) = 0;
  virtual void SetFiltroDebito(const QString& Value) = 0;
  virtual void SetFiltroCredito(const QString& Value) = 0;
};

// The answer of a revenue lookup: V the budget-variation side, C the accrual side.
class IPCASPReceitaResult {
 public:
  virtual ~IPCASPReceitaResult() = default;
  virtual QString GetCONTA_BALCO_PATRIM_V() const = 0;
  virtual QString GetCONTA_BALCO_PATRIM_C() const = 0;
  virtual QString GetFILTRO_BALCO_PATRIM_V() const = 0;
  virtual QString GetFILTRO_BALCO_PATRIM_C() const = 0;
  virtual void SetCONTA_BALCO_PATRIM_V(const QString& Value) = 0;
  virtual void SetCONTA_BALCO_PATRIM_C(const QString& Value) = 0;
  virtual void SetFILTRO_BALCO_PATRIM_V(const QString& Value) = 0;
  virtual void SetFILTRO_BALCO_PATRIM_C(const QString& Value) = 0;
};

// A list of captions with a ticked state (a check-list box). The spending
// filters fill it with their item captions and combine the ticked items.
class ICheckList {
 public:
  virtual ~ICheckList() = default;
  virtual void Clear() = 0;
  virtual void Add(const QString& Caption) = 0;
  virtual int Count() const = 0;
  virtual bool Checked(int Index) const = 0;
};

// A combo box that carries display texts and values side by side (the
// funding-source complement options).
class IValueCombo {
 public:
  virtual ~IValueCombo() = default;
  virtual void SetItems(const std::vector<QString>& Items, const std::vector<QString>& Values) = 0;
};

// The engine. The operations, in their fixed order.
class IPCASP {
 public:
  virtual ~IPCASP() = default;
  virtual std::shared_ptr<IPCASPDespesaResult> GetDespesa(const QString& Catec) = 0;              // 1
  virtual std::shared_ptr<IPCASPReceitaResult> GetReceita(const QString& Codre) = 0;             // 2
  virtual bool UtilizaPCASP() = 0;                                                               // 3
  virtual bool UtilizaPCASPEstadual() = 0;                                                       // 4
  virtual bool GetUtilizaPlanoPadrao() = 0;                                                      // 5
  virtual QString GetUFReceita() = 0;                                                            // 6
  virtual QString GetUFDespesa() = 0;                                                            // 7
  virtual QString GetUFPlano() = 0;                                                              // 8
  virtual bool UtilizaNovaNaturezaReceita() = 0;                                                 // 9
  virtual int GetNiveisReceita() = 0;                                                            // 10
  virtual QString GetMascaraReceita() = 0;                                                       // 11
  virtual int GetTamanhoSubdesdobro(const QString& UF) = 0;                                      // 12
  virtual QString GetContaParEvento(const QString& Conta) = 0;                                   // 13
  // Part "A" answers a QStringList of column names; every other part a QString.
  virtual std::optional<QVariant> GetContaCorrente(int Tipo, const QString& Parte) = 0;          // 14
  virtual std::optional<QVariant> GetInfoMSC(int Tipo, const QString& Parte) = 0;                // 15
  virtual std::optional<QVariant> GetArquivoAuxiliar(const QString& NomeArquivo) = 0;            // 16
  virtual QString GetFiltroRecursoLivre(const QString& Alias) = 0;                               // 17
  virtual bool CatecExisteNacional(const QString& Catec, bool Analitico) = 0;                    // 18
  virtual QString GetFiltroCatecNacional(const QString& Catec) = 0;                              // 19
  virtual QString GetFiltroEnsinoSaude(const QString& Alias, std::uint8_t Item, ICheckList* Lista) = 0;  // 20
  virtual QString GetFiltroEnsinoSaudeDetalhado(const QString& Alias, const QString& AliasRestos,
                                                std::uint8_t Item, ICheckList* Lista) = 0;       // 21
  virtual bool ExisteMovimento(std::uint8_t Mes, const QString& Empresa) = 0;                    // 22
  virtual bool PreencheComplementoFonte(IValueCombo* Combo, const QString& Fonte) = 0;           // 23
  virtual std::shared_ptr<const DataPacket> GetTabelaCatecNacional() = 0;                        // 24
  virtual bool EhMaterialConsumo(const QString& Catec) = 0;                                      // 25
};

// How the main data module builds the engine: state code, fiscal year and the
// data access.
using EngineFactory = std::function<std::shared_ptr<IPCASP>(const QString& Estado, const QString& Exercicio,
                                                            std::shared_ptr<IPCASPDataAccess> DataAccess)>;

}  // namespace pcasp
