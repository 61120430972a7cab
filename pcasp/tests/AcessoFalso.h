#pragma once
// A data access for the engine tests: it records every query (which
// database, SQL text, bound values) and answers from canned packets chosen by
// a piece of the SQL text.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "pcasp/DataPacket.h"
#include "pcasp/IPCASP.h"
#include "platform/Errors.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace pcasp::testing {

using Linhas = std::vector<std::vector<QVariant>>;

inline std::shared_ptr<const DataPacket> Pacote(const QStringList& campos, const Linhas& linhas = {}) {
  return std::make_shared<DataPacket>(campos, linhas);
}

class AcessoFalso : public IPCASPDataAccess {
 public:
  struct Chamada {
    bool referencia;  // ConsultaPCASP (else Consulta)
    QString sql;
    std::vector<platform::db::Value> valores;
    // The bound values as text (QString values only; others as "#").
    QStringList textos() const {
      QStringList t;
      for (const auto& v : valores) t << (std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("#"));
      return t;
    }
  };
  struct Resposta {
    bool referencia;
    QString trecho;  // case-insensitive piece of the SQL
    std::shared_ptr<const DataPacket> pacote;  // null: the query fails
  };

  // Answers queries on the reference database whose SQL contains `trecho`.
  AcessoFalso& Referencia(const QString& trecho, std::shared_ptr<const DataPacket> pacote) {
    respostas.push_back({true, trecho, std::move(pacote)});
    return *this;
  }
  AcessoFalso& Contabil(const QString& trecho, std::shared_ptr<const DataPacket> pacote) {
    respostas.push_back({false, trecho, std::move(pacote)});
    return *this;
  }
  // The client row of the accounting database: chart flag and registry number.
  AcessoFalso& Cliente(const QString& pcasp, const QString& cgc = QString()) {
    Contabil(QStringLiteral("select pcasp from cadcli"), Pacote({QStringLiteral("PCASP")}, {{pcasp}}));
    return Contabil(QStringLiteral("select cgc from cadcli"), Pacote({QStringLiteral("CGC")}, {{cgc}}));
  }
  // The ESTADOS_PCASP row of the rule states ("" for no row).
  AcessoFalso& Estado(const QString& receita, const QString& despesa, const QString& plano, bool temLinha = true) {
    const QStringList campos = {QStringLiteral("UTILIZA_RECEITA_PADRAO"), QStringLiteral("UTILIZA_DESPESA_PADRAO"),
                                QStringLiteral("UTILIZA_PLANO_PADRAO")};
    return Referencia(QStringLiteral("UTILIZA_RECEITA_PADRAO"),
                      temLinha ? Pacote(campos, {{receita, despesa, plano}}) : Pacote(campos));
  }

  std::shared_ptr<const DataPacket> ConsultaPCASP(const QString& Sql,
                                                  const std::vector<platform::db::Value>& Params) override {
    return responde(true, Sql, Params);
  }
  std::shared_ptr<const DataPacket> Consulta(const QString& Sql,
                                             const std::vector<platform::db::Value>& Params) override {
    return responde(false, Sql, Params);
  }

  // The queries made since the last Limpa.
  std::vector<Chamada> chamadas;
  void Limpa() { chamadas.clear(); }
  int Quantas(bool referencia) const {
    int n = 0;
    for (const auto& c : chamadas) n += c.referencia == referencia ? 1 : 0;
    return n;
  }

  std::vector<Resposta> respostas;

 private:
  std::shared_ptr<const DataPacket> responde(bool referencia, const QString& sql,
                                             const std::vector<platform::db::Value>& params) {
    chamadas.push_back({referencia, sql, params});
    // The latest canned answer wins, so a test can override the defaults.
    for (auto it = respostas.rbegin(); it != respostas.rend(); ++it) {
      if (it->referencia != referencia || !sql.contains(it->trecho, Qt::CaseInsensitive)) continue;
      if (!it->pacote) throw platform::Error(QStringLiteral("query failed: ") + sql);
      return it->pacote;
    }
    return std::make_shared<DataPacket>();
  }
};

}  // namespace pcasp::testing
