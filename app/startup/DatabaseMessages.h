#pragma once
// The Portuguese messages of failures: the dataset-error and other-failure
// tables the application's exception handler shows (ExceptionHandler.h),
// the Firebird client error codes, the reason a database could not be
// reached, and the messages of a failed save (TrataErroBanco). Every box goes
// to the application's notices (AvisosAplicacao).
#include <QString>
#include <exception>

namespace app {

// One carriage return: the line break of composed message texts.
inline const QString CR = QStringLiteral("\r");

// The message of a dataset error (`Msg` its text): the first row of the
// table that holds shows its box; when none holds, Msg itself (nothing for
// an empty Msg). A failed network request starts the reconnection.
void MostraErroDataset(const QString& Msg);
// The message of a text that is not a valid number or date.
void MostraErroConversao(const QString& Msg);
// The message of any other failure (the database driver's among them).
void MostraOutroErro(const QString& Msg);

// Shows the message of a Firebird (InterBase) client error by its error
// code; codes outside the table show nothing.
void TraduzErroInterBase(long Codigo, const QString& Msg);
// The text of that message (empty for a code outside the table).
QString TextoErroInterBase(long Codigo, const QString& Msg);

// Why a database could not be reached, as one text: for a database failure,
// the message of the first of its codes that the table above knows, else
// the database's own text; for any other failure its text (empty when it
// has none). The connections' password is masked wherever it shows.
QString MotivoErroBanco(std::exception_ptr E);

// The support e-mail address the message of a corrupted database names:
// key "Email_Suporte" of section "VELQ" of the configuration file (empty
// when not set).
QString EmailSuporte();

// Turns the database message of a failed save into messages of its own (one
// box per token found); always answers True.
bool TrataErroBanco(const QString& Mensagem);

// Upper-cases the letters a to z only (every position keeps its character
// count, so positions found in the result hold in the original).
QString MaiusculasAscii(const QString& texto);

}  // namespace app
