#pragma once
// The SQL texts of the chart filters and of the MSC information fragments,
// held as one table of templates. A template's key names its family, item
// and variant (state, era, table); in its text {A} stands for the table
// alias, {R} for the carried-over alias and {T} for whichever of the two the
// item uses. Every other character is the text the callers receive.
#include <QString>
#include <QStringView>

namespace pcasp::filtros {

// The template of `chave`. An unknown key is a fault of this library and
// raises platform::Error.
const QString& Modelo(QStringView chave);
// The template of `chave`, or null when there is none.
const QString* ProcuraModelo(QStringView chave);

// The template with its placeholders replaced. The aliases are checked
// beforehand (blank or a plain identifier), so no replacement can bring in a
// placeholder of its own.
QString Aplica(const QString& modelo, const QString& A, const QString& R = QString(), const QString& T = QString());

}  // namespace pcasp::filtros
