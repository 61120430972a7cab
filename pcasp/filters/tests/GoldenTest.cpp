// Each operation's answers over the grid of states, years and arguments
// against the expected files (written by tcera-pcasp-golden and reviewed).
#include <gtest/gtest.h>

#include <QFile>

#include "pcasp/filters/golden/GradeGolden.h"

namespace {

TEST(FiltrosGolden, EveryOperationAnswersAsTheExpectedFile) {
  for (const QString& nome : pcasp::golden::Arquivos()) {
    SCOPED_TRACE(nome.toStdString());
    QFile f(QStringLiteral(TCERA_SOURCE_DIR "/pcasp/filters/tests/data/") + nome);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QStringList obtido = pcasp::golden::Gera(nome).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::min(esperado.size(), obtido.size()); ++i)
      ASSERT_EQ(obtido.at(i).toStdString(), esperado.at(i).toStdString()) << "line " << i + 1;
    EXPECT_EQ(obtido.size(), esperado.size());
  }
}

}  // namespace
