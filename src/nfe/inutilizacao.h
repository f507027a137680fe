// The voiding of an NF-e number (inutNFe 4.00) without its window: the identifier, the request,
// the names of its answers and archive, and the recording of a voided number.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nfe::inut {

// A series (up to 3 digits) or a number (up to 9 digits, not 0) as the request and nf_dados
// carry them: digits only, without leading zeros. nullopt when the text is not such a value.
std::optional<QString> Serie(const QString& texto);
std::optional<QString> Numero(const QString& texto);

struct Pedido {
    QString cUF;     // empresa.cdUF
    QString cnpj;    // empresa.cpf, written without its mask
    QString tpAmb;   // Ambiente
    QDate hoje;
    QString serie;   // normalised (Serie)
    QString numero;  // normalised (Numero)
};
// State (2), year (2), CNPJ (14), "55", series "000", first and last number "000000000".
QString Identificador(const Pedido& p);
QStringList LinhasPedido(const Pedido& p);

QString ArquivoPedido(const QString& id);    // PastaEnvio I-ped-inu.xml
QString ArquivoResposta(const QString& id);  // PastaRetorno I-inu.txt
QString ArquivoErro(const QString& id);      // PastaRetorno I-inu.err
// The archive of an accepted voiding: PastaAutorizados + month of hoje + I-ProcInutNfe.xml.
QString ArquivoConfirmacao(const QDate& hoje, const QString& id);


// The pieces of the text answer's last line, split at ";".
QStringList LinhasResposta(const QString& caminho);

// Records (as the voiding's owner does, dated by the protocol it carries) every voiding of the company's numbers filed in a month
// folder of the authorised folder (I-ProcInutNfe.xml) whose invoice row is not yet voided: a
// voiding the authority accepted after the window's wait was given up, or never confirmed in
// the window; before them, what the authority answered the voidings still out (RegistraRespostas).
// Returns how many. Throws db::DbError.
int RegistraInutilizacoesArquivadas(db::Database& dados, const QDate& hoje);
// Whether the filed voiding at caminho is the authority's acceptance (its answer, retInutNFe,
// with status 102) of the voiding of that number of the company: every identification it
// carries (CNPJ, series, first and last number) is this one's, and the answer's environment
// is tpAmb. An empty, cut or refused file, or a homologation answer in production, is none.
bool InutilizacaoArquivadaAceita(const QString& caminho, const QString& cnpj, const QString& serie,
                                 const QString& numero, const QString& tpAmb);

// The day of the authority's protocol of a voiding (dhRecbto, "a data e a hora do recebimento da
// solicitação"), as the authority states it in its own offset: a voided number is kept under that
// day however late its answer is read. From an ISO date and time ("2026-10-31T23:52:00-03:00"), from
// the filed acceptance at caminho (its answer, retInutNFe), or from the pieces of the text answer's
// last line at caminho. An invalid date where none is readable.
QDate DiaDoRecebimento(const QString& dhRecbto);
QDate DiaDoProtocoloArquivado(const QString& caminho);
QDate DiaDoProtocoloResposta(const QString& caminho);

// A service of the authority a state ended (rule 998 of data/regras-vigencia.tsv): from the production
// date in production (tpAmb "1"), from the homologation date in homologation, the authority
// answers its every request 998 ("Serviço desativado").
struct ServicoEncerrado {
    QString uf;       // "SP"
    QString cUF;      // its IBGE code, "35"
    QString servico;  // "inutilizacao"
    QDate producao, homologacao;
    QString fonte;    // the act that ended it
    // The day it ended in that environment.
    QDate Desde(const QString& tpAmb) const { return tpAmb.trimmed() == QLatin1String("1") ? producao : homologacao; }
};
// The services a dated rules table's text (as data/regras-vigencia.tsv) says a state ended; a
// line without a valid production and homologation date, or of a state not known, is left out.
QList<ServicoEncerrado> LeServicosEncerrados(const QByteArray& texto);
// The shipped table, read once.
const QList<ServicoEncerrado>& ServicosEncerrados();
// The end of the voiding of numbers in the state of IBGE code cUF, when a request of that day in
// that environment falls after it; nullopt when the state still voids numbers. tabela: the
// shipped one when not given.
std::optional<ServicoEncerrado> InutilizacaoEncerrada(const QString& cUF, const QDate& dia, const QString& tpAmb,
                                                      const QList<ServicoEncerrado>* tabela = nullptr);
// What the clerk is told: the state ended the voiding (since when, by which act), nothing is
// sent, and what may be done with a number that will not be used.
QString AvisoInutilizacaoEncerrada(const ServicoEncerrado& s, const QString& tpAmb);

}  // namespace nfe::inut
