// The month's packages' one exit (NF-e, CT-e, MDF-e): every file a package carries is checked
// where it leaves, whatever road kept it (the monitor's month folder, the owner's copies, a file
// someone put there). A document (nfeProc, cteProc, mdfeProc) against the schema of its own
// layout and version; an event (procEventoNFe, procEventoCTe, procEventoMDFe) against its
// archive's schema; each of the company (its CNPJ, in the key and as the issuer), of its key (the
// one its name and its protocol or answer carry) and of the company's environment. A file that
// fails is never carried: it is named to the clerk, counted apart from what the monitor never
// filed.
#pragma once

#include "nfe/pacote_mes.h"
#include "platform/fs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Database;
}

namespace pacote {

// Whose files a package carries: the company's CNPJ (digits) and environment ("1" production,
// "2" homologation; "" when none is set, which takes either, as the transport owners take it).
struct Emitente {
    QString cnpj;
    QString tpAmb;
};
// The company as the register (empresa.cpf of dados) and the environment set for it say.
Emitente EmitenteDaEmpresa(db::Database& dados);
// The same of the data folder's database the windows share (no CNPJ without one).
Emitente EmitenteAtual();
// The same as the transport owners take it: the environment loaded at the start, none taking any
// (transporte::AmbienteDaEmpresa).
Emitente EmitenteDoTransporte();

// A file the exit did not let through: its path and why, in the clerk's words.
struct Recusado {
    QString arquivo;
    QString motivo;
};

// One file at the exit (xml its text, nome its file name): "" when it goes, else why not.
QString RecusaNaSaida(const QByteArray& xml, const QString& nome, const Emitente& e);

// How the exit answered for each file of a call: checked now, by a verdict this process gave the
// very same file, or by one the data folder's database kept (another start, another workstation).
struct Contagem {
    qsizetype conferidos = 0;
    qsizetype daMemoria = 0;
    qsizetype daTabela = 0;
};

// The files (full paths) at the exit, checked on the processor's cores at once (each schema is
// compiled once for the process): those that may not go, in the files' order. A file that cannot
// be read is refused too. Each verdict is kept, in the process and in the data folder's database,
// for the file as it was read (its size, write time, inode and content's digest): the same file
// at a later package, or after the program started again, is answered by it; a file changed in
// any of these is checked again.
// With conferidos, each file's content digest (SHA-1) as the exit read and judged it, in the
// files' order ("" for one refused or unread): what a copy of it must hold to be what was checked.
QList<Recusado> ConfereNaSaida(const QStringList& arquivos, const Emitente& e, Contagem* contagem = nullptr,
                               QList<QByteArray>* conferidos = nullptr);

// Tests only: run with the files of each ConfereNaSaida once it has judged them (a file rewritten
// there is one changed between the check and its copy); none given, nothing runs.
void SetAposConferirTestHook(std::function<void(const QStringList& arquivos)> gancho);

// Why a copy is left out of the package: its source was rewritten between the check and the copy.
inline constexpr char16_t kAlteradoDepoisDeConferido[] = u"alterado depois de conferido";

// The copies of files the exit let through (conferido: the digest it checked of each source, as
// ConfereNaSaida gave it; copiado: whether each landed) whose content is not what was checked,
// each as its source with kAlteradoDepoisDeConferido: such a copy is removed and its copiado
// turned false, so a package carries only the bytes its exit checked. Each copy is read once,
// just written; a step of the window's progress per copy.
QList<Recusado> ConfereCopias(const QList<fs::FileCopy>& copias, const QList<QByteArray>& conferido,
                              QList<bool>& copiado);

// What a new start of the program finds: no verdict of this process, only those the database
// keeps.
void EsqueceVereditosDoProcesso();

// The paths of the files refused, to leave them out.
QStringList ArquivosRecusados(const QList<Recusado>& recusados);

// The clerk's lines naming the files the exit refused (after AvisoForaDoPacote's): "" when none.
// documento the kind as the clerk says it ("NF-e", "CT-e", "MDF-e").
QString AvisoRecusados(const QString& documento, const QString& mesAno, const QList<Recusado>& recusados);

// The clerk's lines naming the files changed between the exit's check and their copy (ConfereCopias),
// left out of the package: "" when none.
QString AvisoAlterados(const QString& documento, const QString& mesAno, const QList<Recusado>& alterados);

// The whole notice before a package goes: what it leaves out unfiled (AvisoForaDoPacote), then
// what its exit refused (AvisoRecusados), then what changed after it was checked
// (AvisoAlterados); "" when none.
QString AvisoDoPacote(const QString& documento, const QString& mesAno, const QList<Autorizado>& fora,
                      const QList<Recusado>& recusados, const QList<Recusado>& alterados);

}  // namespace pacote
