// Writes the answer space of the detail-account column sets to the file
// given as the argument (or to the standard output), for the expected file
// of the column-set tests:
//   lista_conta_corrente pcasp/colsets/tests/data/conta_corrente.txt
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "pcasp/colsets/tools/Listagem.h"

int main(int argc, char** argv) {
  const QByteArray texto = pcasp::colsets::ListagemContaCorrente().toUtf8();
  if (argc < 2) {
    std::fwrite(texto.constData(), 1, size_t(texto.size()), stdout);
    return 0;
  }
  QSaveFile f(QString::fromLocal8Bit(argv[1]));
  if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
