#pragma once
// Data module of the configuration window: the entity list, the responsible
// persons of an entity, the work dataset of the journal renumbering, and the
// entity codes of a group for the generation window.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Value.h"

namespace journal { class RenumberingRun; }

namespace app {

class Tdm_Config : public QObject {
  Q_OBJECT
 public:
  // All datasets work on `conexao` (the main data module's accounting
  // connection in the program).
  explicit Tdm_Config(platform::db::Connection& conexao, QObject* owner = nullptr);
  ~Tdm_Config() override;

  platform::db::Connection& Conexao;

  // Table the responsible persons' changes are written to.
  static QString dspRespGetTableName() { return QStringLiteral("RESPONSAVEIS"); }

  // --- Entity lists ---------------------------------------------------------

  struct Entidade {
    qint64 codigo = 0;
    QString nome;
  };
  // Every entity, by code.
  QList<Entidade> ListaEmpresas();
  // The entities not incorporated into another, by name.
  QList<Entidade> EntidadesAtivas();

  // --- Responsible persons ------------------------------------------------

  // Reopens the list of the responsible persons of entity `Empresa`.
  void AbreResponsaveis(const QString& Empresa);
  // That list (every column of RESPONSAVEIS), as the page shows and browses
  // it; its statement is this module's.
  platform::db::Dataset& Responsaveis() { return cdsResp; }

  // The saves of the page: every value reaches the database as a bound
  // parameter. Each runs in a transaction of its own when none is active
  // (committed, or rolled back and the failure raised); inside the caller's
  // transaction it only runs. A key taken raises platform::db::KeyViolation.
  // A new row with the given columns.
  void IncluiResponsavel(const QMap<QString, platform::db::Value>& valores);
  // The row of `empresa` and `codigo` (the key as it was read) with the
  // given columns.
  void AlteraResponsavel(const QMap<QString, platform::db::Value>& valores, const platform::db::Value& empresa,
                         const platform::db::Value& codigo);
  // The row of `empresa` and `codigo`.
  void ExcluiResponsavel(const platform::db::Value& empresa, const platform::db::Value& codigo);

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
  // this module's connection, run on a thread of its own while this one
  // waits (`progresso` is called on that thread); cdsA is left closed.
  int AcertaSequenciaDiario(qint64 empresa, int mes, const ProgressoSequencia& progresso = {});

  // The same renumbering without waiting: it runs on a thread of its own,
  // which holds the connection until it ends, and reports through the
  // signals below, queued to this module's thread. One at a time.
  void IniciaAcertoSequencia(qint64 empresa, int mes);
  // The renumbering started has ended (fimSequencia is on its way).
  bool AcertoTerminado();
  // Waits for the renumbering started to end and answers the entries it
  // numbered, or raises its failure (the month then as it was).
  int ConcluiAcertoSequencia();
  // Gives up the renumbering started: its statement is cancelled, its
  // transaction rolled back and its thread ended before this returns, so
  // the month stays as it was; its failure is not raised. Nothing without
  // one. The module's destruction does the same.
  void CancelaAcertoSequencia();

 signals:
  // Of the renumbering started: the entries, once they are known; the
  // entries numbered so far (each hundredth of them, and the last); the end.
  void inicioSequencia(int entradas);
  void avancoSequencia(int numeradas);
  void fimSequencia();

 private:
  // Runs `grava` in a transaction of its own when none is active.
  void naTransacao(const std::function<void()>& grava);

  platform::db::Dataset cdsListaEmpresa;  // "select empresa, nome from tabempresa order by empresa"
  platform::db::Dataset cdsResp;          // responsible persons of one entity (parameter EMPRESA)
  platform::db::Dataset cdsA;             // command text set before each use
  std::unique_ptr<journal::RenumberingRun> acerto_;  // the renumbering started
};

}  // namespace app
