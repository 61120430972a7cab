/*
 * Checks the Portuguese text given for C errno values. systemErrorReason gives the translated
 * reason only for errors in the table, systemErrorName gives the C library's symbolic name, and
 * systemErrorText joins them as "reason (NAME)". Errors outside the table fall back to the
 * system's English text. Each row is checked against glibc's strerrorname_np, so a translation
 * never sits beside the wrong number.
 */
#include "platform/text/SystemErrors.h"
#include "platform/testing/PrintQString.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace platform::text;

namespace {

// One row per errno: its number, the name expected from both systemErrorName and the C library,
// and the full text.
struct Case {
  int error;
  const char* name;
  const char* text;  // as the clerk reads it after a colon
};

// ENOTSUP and EWOULDBLOCK carry the same numbers as EOPNOTSUPP and EAGAIN in the C library here.
// Their rows therefore expect the other name and the other text.
const Case kCases[] = {
    {EACCES, "EACCES", "permissão negada (EACCES)"},
    {ENOSPC, "ENOSPC", "não há espaço livre no dispositivo (ENOSPC)"},
    {EROFS, "EROFS", "sistema de arquivos somente para leitura (EROFS)"},
    {EIO, "EIO", "erro de entrada/saída (EIO)"},
    {ENOENT, "ENOENT", "arquivo ou pasta inexistente (ENOENT)"},
    {EFBIG, "EFBIG", "arquivo grande demais (EFBIG)"},
    {EDQUOT, "EDQUOT", "cota de disco excedida (EDQUOT)"},
    {ENAMETOOLONG, "ENAMETOOLONG", "nome de arquivo longo demais (ENAMETOOLONG)"},
    {EOPNOTSUPP, "EOPNOTSUPP", "operação não suportada (EOPNOTSUPP)"},
    {ENOTSUP, "EOPNOTSUPP", "operação não suportada (EOPNOTSUPP)"},
    {EBUSY, "EBUSY", "dispositivo ou recurso ocupado (EBUSY)"},
    {EMFILE, "EMFILE", "arquivos abertos demais (EMFILE)"},
    {ENFILE, "ENFILE", "arquivos abertos demais no sistema (ENFILE)"},
    {EPERM, "EPERM", "operação não permitida (EPERM)"},
    {ENOSYS, "ENOSYS", "função não implementada pelo sistema (ENOSYS)"},
    {EISDIR, "EISDIR", "é uma pasta (EISDIR)"},
    {ENOTDIR, "ENOTDIR", "não é uma pasta (ENOTDIR)"},
    {EEXIST, "EEXIST", "arquivo ou pasta já existente (EEXIST)"},
    {EXDEV, "EXDEV", "não é possível mover entre sistemas de arquivos diferentes (EXDEV)"},
    {ELOOP, "ELOOP", "links simbólicos em excesso (ELOOP)"},
    {ETXTBSY, "ETXTBSY", "arquivo executável em uso (ETXTBSY)"},
    {ESTALE, "ESTALE", "referência de arquivo obsoleta (ESTALE)"},
    {ENOMEM, "ENOMEM", "memória insuficiente (ENOMEM)"},
    {EAGAIN, "EAGAIN", "recurso temporariamente indisponível (EAGAIN)"},
    {EWOULDBLOCK, "EAGAIN", "recurso temporariamente indisponível (EAGAIN)"},
    {EINTR, "EINTR", "operação interrompida (EINTR)"},
    {EBADF, "EBADF", "descritor de arquivo inválido (EBADF)"},
    {EINVAL, "EINVAL", "argumento inválido (EINVAL)"},
    {ETIMEDOUT, "ETIMEDOUT", "tempo de espera esgotado (ETIMEDOUT)"},
    {ENOTEMPTY, "ENOTEMPTY", "a pasta não está vazia (ENOTEMPTY)"},
    {EMLINK, "EMLINK", "links demais (EMLINK)"},
    {ENOLCK, "ENOLCK", "não há travas disponíveis (ENOLCK)"},
    {ENXIO, "ENXIO", "dispositivo ou endereço inexistente (ENXIO)"},
    {ENODEV, "ENODEV", "dispositivo inexistente (ENODEV)"},
    {ENOMEDIUM, "ENOMEDIUM", "não há mídia no dispositivo (ENOMEDIUM)"},
    {EBADMSG, "EBADMSG", "dados corrompidos ou ilegíveis (EBADMSG)"},
    {EUCLEAN, "EUCLEAN", "o sistema de arquivos está danificado e precisa de reparo (EUCLEAN)"},
    {EOVERFLOW, "EOVERFLOW", "valor grande demais para o tipo de dado (EOVERFLOW)"},
    {ENOTCONN, "ENOTCONN", "a conexão não está ativa (ENOTCONN)"},
    {EHOSTDOWN, "EHOSTDOWN", "o computador remoto está fora do ar (EHOSTDOWN)"},
    {EREMOTEIO, "EREMOTEIO", "erro de entrada/saída no computador remoto (EREMOTEIO)"},
};

}  // namespace

// Every error of the table reads in Portuguese with its name, and the name
// is the one the C library gives that number (a name paired with the wrong
// number would send support the wrong way).
TEST(SystemErrors, TableReadsInPortugueseWithTheErrorsName) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(systemErrorText(c.error), QString::fromUtf8(c.text));
    EXPECT_EQ(systemErrorName(c.error), QString::fromLatin1(c.name));
    // strerrorname_np is a GNU extension that returns an errno's symbolic name. Matching it ties
    // each name in the table to the number the C library uses.
    EXPECT_STREQ(::strerrorname_np(c.error), c.name);
    // The full text is exactly the reason, a blank, and the name in parentheses.
    EXPECT_EQ(systemErrorText(c.error), systemErrorReason(c.error) + QStringLiteral(" (") + c.name + ')');
  }
}

// An error outside the table keeps the system's untranslated text, with its
// name where it has one; a number with no name keeps the text alone.
TEST(SystemErrors, ErrorsOutsideTheTableKeepTheSystemsText) {
  struct Outside {
    int error;
    QString text;
    QString name;
  };
  // ECHILD and EPIPE have names but no translation, so the system's English text is followed by
  // the name. The number 4000 has no name, so it keeps "Unknown error 4000" alone, with an empty
  // name.
  const Outside cases[] = {
      {ECHILD, QStringLiteral("No child processes (ECHILD)"), QStringLiteral("ECHILD")},
      {EPIPE, QStringLiteral("Broken pipe (EPIPE)"), QStringLiteral("EPIPE")},
      {4000, QStringLiteral("Unknown error 4000"), QString()},
  };
  for (const Outside& c : cases) {
    SCOPED_TRACE(c.error);
    // An empty reason marks an error outside the table.
    EXPECT_TRUE(systemErrorReason(c.error).isEmpty());
    EXPECT_EQ(systemErrorName(c.error), c.name);
    EXPECT_EQ(systemErrorText(c.error), c.text);
  }
}
