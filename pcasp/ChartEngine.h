#pragma once
// The chart-of-accounts engine: the rules of the national public-sector
// chart of accounts as the state's audit court applies them, for one client
// (state and fiscal year). It reads both databases through its data access.
#include <QString>
#include <memory>

#include "pcasp/Codigos.h"
#include "pcasp/DataPacket.h"
#include "pcasp/IPCASP.h"

namespace pcasp {

class TPCASP : public IPCASP {
 public:
  // Builds the engine: reads the client's chart flag (and, in MG, its
  // registry number) from the accounting database and the state's rule
  // states from the reference database. Query failures propagate.
  // `CnpjFonteConcatenada`: the registry number (CNPJ) of the one MG client
  // whose funding-source expression stays the concatenation of group and
  // code up to 2017; empty (the default) matches no client. The start-up
  // reads it from VELQ.INI.
  TPCASP(const QString& Estado, const QString& Exercicio, std::shared_ptr<IPCASPDataAccess> DataAccess,
         const QString& CnpjFonteConcatenada = QString());
  ~TPCASP() override;

  // The factory the start-up uses, with the installation's registry number.
  static EngineFactory Fabrica(const QString& CnpjFonteConcatenada = QString());

  std::shared_ptr<IPCASPDespesaResult> GetDespesa(const QString& Catec) override;
  std::shared_ptr<IPCASPReceitaResult> GetReceita(const QString& Codre) override;
  bool UtilizaPCASP() override;
  bool UtilizaPCASPEstadual() override;
  bool GetUtilizaPlanoPadrao() override { return FUtilizaPlanoPadrao; }
  QString GetUFReceita() override { return F_UF_RECEITA; }
  QString GetUFDespesa() override { return F_UF_DESPESA; }
  QString GetUFPlano() override { return F_UF_PLANO; }
  bool UtilizaNovaNaturezaReceita() override;
  int GetNiveisReceita() override;
  QString GetMascaraReceita() override;
  int GetTamanhoSubdesdobro(const QString& UF) override;
  QString GetContaParEvento(const QString& Conta) override;
  std::optional<QVariant> GetContaCorrente(int Tipo, const QString& Parte) override;
  std::optional<QVariant> GetInfoMSC(int Tipo, const QString& Parte) override;
  std::optional<QVariant> GetArquivoAuxiliar(const QString& NomeArquivo) override;
  QString GetFiltroRecursoLivre(const QString& Alias) override;
  bool CatecExisteNacional(const QString& Catec, bool Analitico) override;
  QString GetFiltroCatecNacional(const QString& Catec) override;
  QString GetFiltroEnsinoSaude(const QString& Alias, std::uint8_t Item, ICheckList* Lista) override;
  QString GetFiltroEnsinoSaudeDetalhado(const QString& Alias, const QString& AliasRestos, std::uint8_t Item,
                                        ICheckList* Lista) override;
  bool ExisteMovimento(std::uint8_t Mes, const QString& Empresa) override;
  bool PreencheComplementoFonte(IValueCombo* Combo, const QString& Fonte) override;
  std::shared_ptr<const DataPacket> GetTabelaCatecNacional() override;
  bool EhMaterialConsumo(const QString& Catec) override;

  // What the column sets, filters and information fragments work from.
  const QString& Estado() const { return FEstado; }
  const QString& Exercicio() const { return FExercicio; }
  const QString& FiltroFonte() const { return FFiltroFonte; }
  const QString& UFPlano() const { return F_UF_PLANO; }
  const QString& UFReceita() const { return F_UF_RECEITA; }
  IPCASPDataAccess& DataAccess() const { return *FDataAccess; }

 protected:
  std::shared_ptr<IPCASPDataAccess> FDataAccess;
  bool FPCASPAtivo = false;        // cadcli.pcasp is "S"
  QString FExercicio;              // fiscal year, four digits
  QString FEstado;                 // the client's state code
  QString FFiltroFonte;            // funding-source expression (MG only)
  bool FUtilizaPcasp = false;      // UtilizaPCASP, once computed
  bool FUtilizaPlanoPadrao = false;
  bool FCunsultaUtilizaPcasp = true;  // UtilizaPCASP still to be computed
  QString F_UF_RECEITA;            // state whose revenue rules apply
  QString F_UF_DESPESA;            // state whose expense rules apply
  QString F_UF_PLANO;              // state whose chart applies

 private:
  struct Nacional;
  void CarregaUFsPadrao();
  bool ConsultaUtilizaPCASP();
  // The national table of the year, loaded on first use.
  const Nacional& CarregaNacional();
  std::unique_ptr<Nacional> _CdsNMSC;
};

}  // namespace pcasp
