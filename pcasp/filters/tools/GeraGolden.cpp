// Writes the expected files of the filter tests into the folder given as the
// first argument (pcasp/filters/tests/data): tcera-pcasp-golden <folder>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

#include "pcasp/filters/golden/GradeGolden.h"

int main(int argc, char** argv) {
  QCoreApplication aplicacao(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: tcera-pcasp-golden <folder>\n");
    return 2;
  }
  const QDir pasta(args.at(1));
  for (const QString& nome : pcasp::golden::Arquivos()) {
    QSaveFile f(pasta.filePath(nome));
    if (!f.open(QIODevice::WriteOnly) || f.write(pcasp::golden::Gera(nome).toUtf8()) < 0 || !f.commit()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
      return 1;
    }
  }
  return 0;
}
