// What the version check and the tool downloads decide without a window: the release files
// of the program folder, the comparison of two releases, the automatic-check switch, the
// update server's address and credentials, the digest a downloaded program must match and
// the command that runs it.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace atualizacao {

// A release: number, date and time (hh:mm) as the release files hold them.
struct Versao {
    QString numero;
    QDate data;
    QString hora;
};

// versao.ini: three lines whose value starts at character 9 and runs for at most 10
// characters (the first 8 are a label). Nothing when a line is missing or the date does
// not read as one.
std::optional<Versao> LeVersaoInstalada(const QStringList& linhas);
// ver.txt as the server publishes it: number, date and time, one a line, without labels.
std::optional<Versao> LeVersaoPublicada(const QStringList& linhas);

// A release number with "." (or ",") before its decimals, whatever the workstation's number
// rules say: "4.05" is 4.05, never 405. Nothing for any other text.
std::optional<double> NumeroVersao(const QString& texto);

enum class Oferta { Nenhuma, Versao, Data, Hora };
// Whether the published release is to be offered over the installed one. Nothing when either
// number or time cannot be read (the check is then dropped).
std::optional<Oferta> Compara(const Versao& instalada, const Versao& publicada);
// "Existe uma versão mais recente disponivel - V!" (D!, H!).
QString TextoOferta(Oferta oferta);
// The question that offers the published release.
QString PerguntaOferta(Oferta oferta, const Versao& publicada);

// nfe_update.txt: '0' (check on) when missing, else the first character of its last line.
QChar ChaveAutomatica(const QString& pastaPrograma);
inline const QStringList OpcoesChave{QStringLiteral("0 - Sim"), QStringLiteral("1 - Não")};
// The option the file selects: the first character of each line in turn picks option 0 or 1,
// the last line deciding; option 0 when the file is missing or no line picks one.
int OpcaoChave(const QString& pastaPrograma);
bool GravaChave(const QString& pastaPrograma, int opcao);

// The update server: the address that the connection test asks (its root page) followed by
// the path ("/down/dor4/ver.txt").
QString Url(const QString& caminho);

struct Credenciais {
    QString usuario;
    QString senha;
};
// The account of the release and updater downloads: the user name from atualizacao.ini
// ("usuario=", the server's account unless set), the password from the workstation's secret
// store, where it is kept at its first use when no other was set.
Credenciais CredenciaisServidor();
// Keeps another password for the update server (the installation's command). False when the
// secret store cannot be written.
bool DefineSenhaServidor(const QString& senha);

// The digest the server publishes beside a program, as sha256sum writes it: 64 hexadecimal
// digits at the start of "<name>.sha256". Nothing when the text holds no such digest.
std::optional<QByteArray> DigestoPublicado(const QByteArray& conteudo);
// True when the file's SHA-256 is the digest given (hexadecimal, either case).
bool ConfereDigesto(const QString& arquivo, const QByteArray& digestoHex);

// How a downloaded program is run: on Windows the file itself; elsewhere the command that
// atualizacao.ini names under chave ("atualizador=" for the updater, "instalador=" for the
// PDF generator's installer), its words split as a shell would but never run by one, with the
// downloaded file as its last argument. Empty when no command is set.
struct Comando {
    QString programa;
    QStringList argumentos;
};
std::optional<Comando> ComandoPara(const QString& chave, const QString& arquivo);

// A program that will be run is only ever downloaded over https: over plain http anyone on the
// way could serve a program and a digest that match each other. False, with the reason in
// *erro, for any other address (internet.ini may name an http one for the other downloads).
bool EnderecoDeProgramaSeguro(const QString& url, QString* erro);

// Checks a finished download of a program against the digest the server publishes beside it
// ("<url>.sha256", fetched with the same account). False, with the reason in *erro, when the
// digest is missing or differs, or the address is not https; the file is then deleted, so that
// nothing unchecked is left to be run.
bool ConfereProgramaBaixado(const QString& url, const QString& arquivo, const Credenciais& conta, QString* erro);
// Starts a checked program through ComandoPara, without waiting for it. False, with the
// reason in *erro, when no command is set or the program does not start.
bool IniciaPrograma(const QString& chave, const QString& arquivo, QString* erro);
// What IniciaPrograma answers when no command is set.
QString SemComando(const QString& chave, const QString& arquivo);

}  // namespace atualizacao
