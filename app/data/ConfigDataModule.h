#pragma once
// Data module of the configuration window: the entity list, the responsible
// persons of an entity, the work dataset of the journal renumbering, and the
// entity codes of a group for the generation window.
#include <QObject>
#include <QString>
#include <functional>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace app {

class Tdm_Config : public QObject {
  Q_OBJECT
 public:
  // All datasets work on `conexao` (the main data module's accounting
  // connection in the program).
  explicit Tdm_Config(platform::db::Connection& conexao, QObject* owner = nullptr);
  ~Tdm_Config() override;

  platform::db::Connection& Conexao;
  platform::db::Dataset cdsListaEmpresa;  // "select empresa, nome from tabempresa order by empresa"
  platform::db::Dataset cdsResp;          // responsible persons of one entity (parameter EMPRESA)
  platform::db::Dataset cdsA;             // command text set before each use

  // Table the responsible persons' changes are written to.
  static QString dspRespGetTableName() { return QStringLiteral("RESPONSAVEIS"); }

  // Reopens cdsResp with the responsible persons of entity `Empresa`.
  void AbreResponsaveis(const QString& Empresa);

  // The entity codes of group `GRUPO` as an SQL list, "(12 , 15 , 40)"; an
  // empty text when the group has no members. `TABELA` is not used. The code
  // reaches the database as a bound value.
  QString ACHA_GRUPO(const QString& TABELA, const QString& GRUPO);

  // --- Journal renumbering ------------------------------------------------

  // The check before renumbering `mes` (1..12) of `empresa`: an empty text
  // when it may run, otherwise the message that refuses it.
  QString VerificaTravas(qint64 empresa, int mes);

  struct ProgressoSequencia {
    std::function<void(int totalGrupos)> inicio;
    std::function<void()> avanca;  // after each numbered entry
  };

  // Numbers the journal entries of `empresa` in month `mes` consecutively,
  // continuing from the highest number of the previous month (from 1 in
  // January). One entry is the lines sharing entity type, kind (0 counted as
  // 1), date, event and key; all its lines get the same number. Runs in one
  // transaction: every line of the month is numbered, or, on any failure,
  // nothing changes and the failure is raised. Answers the entries numbered.
  // The work is journal::renumberMonth's (app/journal/Renumbering.h), on
  // this module's connection; cdsA is left closed.
  int AcertaSequenciaDiario(qint64 empresa, int mes, const ProgressoSequencia& progresso = {});
};

}  // namespace app
