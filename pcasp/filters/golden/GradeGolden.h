#pragma once
// The grid of states, years and arguments whose answers the expected files
// of the filter tests hold. The tool tcera-pcasp-golden writes the files;
// the tests generate the same text and compare.
#include <QSet>
#include <QString>
#include <QStringList>

#include "pcasp/IPCASP.h"

namespace pcasp::golden {

// A check list in memory: captions and the ticked positions.
class ListaMemoria : public ICheckList {
 public:
  QStringList Itens;
  QSet<int> Marcados;
  void Clear() override { Itens.clear(); Marcados.clear(); }
  void Add(const QString& Caption) override { Itens.append(Caption); }
  int Count() const override { return static_cast<int>(Itens.size()); }
  bool Checked(int Index) const override { return Marcados.contains(Index); }
};

// The names of the expected files ("recurso_livre.txt", ...).
QStringList Arquivos();

// The text of one expected file.
QString Gera(const QString& arquivo);

}  // namespace pcasp::golden
