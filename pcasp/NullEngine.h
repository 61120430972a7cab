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

 private:
  QString FEstado;
  QString FExercicio;
};

// The factory of that engine (the data access is not used and may be null).
EngineFactory nullEngineFactory();

}  // namespace pcasp
