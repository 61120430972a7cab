#pragma once
// The engine the start-up builds while the chart rules are not part of the
// program: it reads nothing at construction and keeps the state code and the
// fiscal year it was given.
#include <QString>
#include <memory>

#include "pcasp/IPCASP.h"

namespace pcasp {

class TPCASPNulo : public IPCASP {
 public:
  TPCASPNulo(QString Estado, QString Exercicio) : FEstado(std::move(Estado)), FExercicio(std::move(Exercicio)) {}

  // The client's own state code, as given: with no chart settings to read,
  // the client's state is the state whose chart applies (what the engine
  // answers for a state without settings of its own).
  QString GetUFPlano() override { return FEstado; }

  // The new revenue-nature structure applies from the fiscal year 2018 on,
  // except for TO in 2018; a year that is not a whole number raises
  // platform::ConversionError.
  bool UtilizaNovaNaturezaReceita() override;

  // Nothing else is known without the chart rules: empty answers.
  std::shared_ptr<IPCASPDespesaResult> GetDespesa(const QString&) override { return nullptr; }
  std::shared_ptr<IPCASPReceitaResult> GetReceita(const QString&) override { return nullptr; }
  bool UtilizaPCASP() override { return false; }
  bool UtilizaPCASPEstadual() override { return false; }
  bool GetUtilizaPlanoPadrao() override { return false; }
  QString GetUFReceita() override { return FEstado; }
  QString GetUFDespesa() override { return FEstado; }
  int GetNiveisReceita() override { return 0; }
  QString GetMascaraReceita() override { return {}; }
  int GetTamanhoSubdesdobro(const QString&) override { return 0; }
  QString GetContaParEvento(const QString&) override { return {}; }
  std::optional<QVariant> GetContaCorrente(int, const QString&) override { return std::nullopt; }
  std::optional<QVariant> GetInfoMSC(int, const QString&) override { return std::nullopt; }
  std::optional<QVariant> GetArquivoAuxiliar(const QString&) override { return std::nullopt; }
  QString GetFiltroRecursoLivre(const QString&) override { return {}; }
  bool CatecExisteNacional(const QString&, bool) override { return false; }
  QString GetFiltroCatecNacional(const QString&) override { return {}; }
  QString GetFiltroEnsinoSaude(const QString&, std::uint8_t, ICheckList*) override { return {}; }
  QString GetFiltroEnsinoSaudeDetalhado(const QString&, const QString&, std::uint8_t, ICheckList*) override {
    return {};
  }
  bool ExisteMovimento(std::uint8_t, const QString&) override { return false; }
  bool PreencheComplementoFonte(IValueCombo*, const QString&) override { return false; }
  std::shared_ptr<const DataPacket> GetTabelaCatecNacional() override { return nullptr; }
  bool EhMaterialConsumo(const QString&) override { return false; }

 private:
  QString FEstado;
  QString FExercicio;
};

// The factory of that engine (the data access is not used and may be null).
EngineFactory nullEngineFactory();

}  // namespace pcasp
