#include "platform/text/SystemErrors.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace platform::text {
namespace {

struct Entry {
  int error;
  const char* name;
  const char* reason;  // UTF-8
};

// The errors a clerk's file work can meet: the output folder, the files
// written there, the configuration file, a network share or a removable
// disk. A damaged disk answers with EBADMSG (a checksum that does not match)
// or EUCLEAN (a file system that needs repair); a network folder whose server
// went away with ENOTCONN, EHOSTDOWN or EREMOTEIO. On Linux ENOTSUP is
// EOPNOTSUPP and EWOULDBLOCK is EAGAIN: one entry each, under the name the C
// library gives.
constexpr Entry kTable[] = {
    {EPERM, "EPERM", "operação não permitida"},
    {ENOENT, "ENOENT", "arquivo ou pasta inexistente"},
    {EINTR, "EINTR", "operação interrompida"},
    {EIO, "EIO", "erro de entrada/saída"},
    {ENXIO, "ENXIO", "dispositivo ou endereço inexistente"},
    {EBADF, "EBADF", "descritor de arquivo inválido"},
    {EAGAIN, "EAGAIN", "recurso temporariamente indisponível"},
    {ENOMEM, "ENOMEM", "memória insuficiente"},
    {EACCES, "EACCES", "permissão negada"},
    {EBUSY, "EBUSY", "dispositivo ou recurso ocupado"},
    {EEXIST, "EEXIST", "arquivo ou pasta já existente"},
    {EXDEV, "EXDEV", "não é possível mover entre sistemas de arquivos diferentes"},
    {ENODEV, "ENODEV", "dispositivo inexistente"},
    {ENOTDIR, "ENOTDIR", "não é uma pasta"},
    {EISDIR, "EISDIR", "é uma pasta"},
    {EINVAL, "EINVAL", "argumento inválido"},
    {ENFILE, "ENFILE", "arquivos abertos demais no sistema"},
    {EMFILE, "EMFILE", "arquivos abertos demais"},
    {ETXTBSY, "ETXTBSY", "arquivo executável em uso"},
    {EFBIG, "EFBIG", "arquivo grande demais"},
    {ENOSPC, "ENOSPC", "não há espaço livre no dispositivo"},
    {EROFS, "EROFS", "sistema de arquivos somente para leitura"},
    {EMLINK, "EMLINK", "links demais"},
    {ENAMETOOLONG, "ENAMETOOLONG", "nome de arquivo longo demais"},
    {ENOLCK, "ENOLCK", "não há travas disponíveis"},
    {ENOSYS, "ENOSYS", "função não implementada pelo sistema"},
    {ENOTEMPTY, "ENOTEMPTY", "a pasta não está vazia"},
    {ELOOP, "ELOOP", "links simbólicos em excesso"},
    {ENOMEDIUM, "ENOMEDIUM", "não há mídia no dispositivo"},
    {EOPNOTSUPP, "EOPNOTSUPP", "operação não suportada"},
    {ETIMEDOUT, "ETIMEDOUT", "tempo de espera esgotado"},
    {ESTALE, "ESTALE", "referência de arquivo obsoleta"},
    {EDQUOT, "EDQUOT", "cota de disco excedida"},
    {EBADMSG, "EBADMSG", "dados corrompidos ou ilegíveis"},
    {EUCLEAN, "EUCLEAN", "o sistema de arquivos está danificado e precisa de reparo"},
    {EOVERFLOW, "EOVERFLOW", "valor grande demais para o tipo de dado"},
    {ENOTCONN, "ENOTCONN", "a conexão não está ativa"},
    {EHOSTDOWN, "EHOSTDOWN", "o computador remoto está fora do ar"},
    {EREMOTEIO, "EREMOTEIO", "erro de entrada/saída no computador remoto"},
};

const Entry* find(int error) {
  for (const Entry& e : kTable)
    if (e.error == error) return &e;
  return nullptr;
}

// The system's text in the C locale: the same words whatever the machine's
// language, as the rest of the module's texts.
QString untranslated(int error) {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
  return QString::fromUtf8(c ? ::strerror_l(error, c) : std::strerror(error));
}

}  // namespace

QString systemErrorReason(int error) {
  const Entry* e = find(error);
  return e ? QString::fromUtf8(e->reason) : QString();
}

QString systemErrorName(int error) {
  if (const Entry* e = find(error)) return QString::fromLatin1(e->name);
  const char* name = ::strerrorname_np(error);
  return name ? QString::fromLatin1(name) : QString();
}

QString systemErrorText(int error) {
  const Entry* e = find(error);
  const QString text = e ? QString::fromUtf8(e->reason) : untranslated(error);
  const QString name = systemErrorName(error);
  return name.isEmpty() ? text : text + QStringLiteral(" (") + name + QLatin1Char(')');
}

}  // namespace platform::text
