/*
 * Returns the SQL select, join or group-by fragment for an MSC information type, looked up through
 * a fixed per-era table and the shared template table. GetInfoMSC turns the part letter and the
 * year into table indexes. For the type-6 join it asks the caller for the revenue-code level
 * count, and JuncaoReceita builds a key specific to the level count and state. Type 0 always
 * answers an empty fragment once the part letter is valid.
 */
#include "pcasp/filters/InfoMSC.h"

#include "pcasp/filters/ModelosSQL.h"

namespace pcasp {

namespace {

// The fragments of each type (1 to 9) per era: select, join, group-by. "L6"
// is the type-6 join, chosen by the revenue structure; null means the era
// has no such type.
struct Tipo {
  // Indexed by era and then by part. A null pointer marks a type the era lacks, as type 9 in 2018
  // does.
  const char* fragmentos[3][3];  // [era: 2018, 2019, other][S, L, G]
};

const Tipo kTipos[] = {
    /* 1 */ {{{"S1", "L1", "G1"}, {"S1", "L1", "G1"}, {"S1", "L1", "G1"}}},
    /* 2 */ {{{"S2", "L1", "G2"}, {"S2", "L1", "G2"}, {"S2", "L1", "G2"}}},
    /* 3 */ {{{"S3", "L1", "G2"}, {"S3", "L1", "G2"}, {"S3", "L1", "G2"}}},
    /* 4 */ {{{"S4", "L1", "G4"}, {"S4", "L1", "G4"}, {"S4", "L1", "G4"}}},
    /* 5 */ {{{"S5", "L1", "G5"}, {"S5", "L1", "G5"}, {"S5", "L1", "G5"}}},
    /* 6 */ {{{"S6a", "L6", "G6a"}, {"S6a", "L6", "G6a"}, {"S6b", "L6", "G6b"}}},
    /* 7 */ {{{"S7a", "L7a", "G7a"}, {"S7b", "L7b", "G7b"}, {"S7c", "L7b", "G7c"}}},
    /* 8 */ {{{"S8a", "L1", "G4"}, {"S8b", "L1", "G8b"}, {"S8b", "L1", "G8b"}}},
    /* 9 */ {{{nullptr, nullptr, nullptr}, {"S9b", "L7b", "G9b"}, {"S9c", "L7b", "G9c"}}},
};

// The type-6 join of the era for the revenue structure.
std::optional<QString> JuncaoReceita(int era, const QString& Estado, const QString& UFReceita, int niveis) {
  // Only 8 to 11 levels have joins. Any other count, including 0 from a missing callback, yields
  // nothing.
  if (niveis < 8 || niveis > 11) return std::nullopt;
  static const char* const kEras[] = {"2018", "2019", "x"};
  QString chave = QStringLiteral("MSC/L6-") + QLatin1String(kEras[era]) + QLatin1Char('-') + QString::number(niveis);
  // The PB variant follows the revenue state, exists only from 2019 on and only for 8 levels. The
  // PA variant follows the client's state, for later years and 9 levels only. Example: era 1, 8
  // levels, UFReceita "PB" gives "MSC/L6-2019-8PB". Every key built here is in the table.
  if (era > 0 && niveis == 8 && UFReceita == QLatin1String("PB")) chave += QStringLiteral("PB");
  if (era == 2 && niveis == 9 && Estado == QLatin1String("PA")) chave += QStringLiteral("PA");
  return filtros::Modelo(chave);
}

}  // namespace

std::optional<QVariant> GetInfoMSC(const QString& Estado, const QString& UFReceita, const QString& Exercicio,
                                   int Tipo, const QString& Parte, const std::function<int()>& NiveisReceita) {
  int parte = -1;
  if (Parte == QLatin1String("S")) parte = 0;
  else if (Parte == QLatin1String("L")) parte = 1;
  else if (Parte == QLatin1String("G")) parte = 2;
  if (parte < 0) return std::nullopt;

  const int era = Exercicio == QLatin1String("2018") ? 0 : Exercicio == QLatin1String("2019") ? 1 : 2;
  if (Tipo == 0) return QVariant(QString());
  if (Tipo < 1 || Tipo > 9) return std::nullopt;
  const char* fragmento = kTipos[Tipo - 1].fragmentos[era][parte];
  if (!fragmento) return std::nullopt;
  if (QLatin1String(fragmento) == QLatin1String("L6")) {
    // The level callback runs only here, so a year whose levels cannot be computed still gets its
    // other fragments.
    const std::optional<QString> juncao = JuncaoReceita(era, Estado, UFReceita, NiveisReceita ? NiveisReceita() : 0);
    if (!juncao) return std::nullopt;
    return QVariant(*juncao);
  }
  return QVariant(filtros::Modelo(QString(QStringLiteral("MSC/") + QLatin1String(fragmento))));
}

}  // namespace pcasp
