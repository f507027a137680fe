// The ICMS rates of each state as the sales to them are taxed: the general internal rate in
// force, and the state's poverty fund (FCP) apart from it, with the goods it falls on and the
// percentages the authority admits for it, each fund for the days its act charges it. Read from the
// table shipped with the program (data/icms-estados.tsv, compiled in).
//
// The internal rate seeds the register of the states' rates (Icms_Partilha), where the clerk
// keeps it; the FCP is never taken from that rate: a state whose rate is above another's does
// not have a fund for it.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace saida {

// The state's poverty fund as one act charges it: the percentage, the goods it falls on, and the
// first and last day the act charges it on (invalid: no bound on that side). A fund with a term
// (Minas Gerais's FEM, 2024 to 2026) is charged on no document of a day after it; an extension is
// one more period with its act.
// A state's act may list its goods item by item, one line each with its own citation, and charge a
// lower percentage on every other good: those are periods of the same days, the first that takes
// the goods deciding.
// Who a fund falls on, as its act says it: every operation with its goods inside the state (an
// addition to the rate the goods pay, whoever buys), or only the operation destined to a final
// consumer, contributor or not (the NF-e's indFinal 1), the ST carrying the fund on its whole base
// for the sale that reaches one; or the act was not read on this point.
enum class IncidenciaFundo { NaoLida, TodaOperacao, ConsumidorFinal };

struct FundoEstado {
    double percentual = 0;   // the FCP percentage charged on the goods it falls on
    bool emTodas = false;    // the FCP falls on every good ("*") but those the list leaves out
    QStringList ncms;        // the goods whose NCM starts so; "-" before a prefix leaves it out
    // The line stands for items of the act not read to their end ("?"): a good no line read takes
    // may be one of them. A line with no goods and no "?" is an item whose goods no code picks: it
    // takes none and stands for nothing else.
    bool naoLido = false;
    QDate inicio, fim;
    QString ato;
    // Who the line's fund falls on (the table's `fcp_incidencia`: "todas", "consumidor"; anything
    // else, not read) and the act's words that say it (`fcp_incidencia_ato`).
    IncidenciaFundo incidencia = IncidenciaFundo::NaoLida;
    QString incidenciaAto;
};

struct EstadoIcms {
    QString uf, cduf;       // "RJ", "33"
    double interna = 0;     // general internal rate, percent, without the FCP
    // The periods of its fund, one per line of the table, in its order; none for a state without
    // a fund.
    QList<FundoEstado> fundos;
    // The percentages of FCP the authority admits for the state: exactly these, or any above 0
    // up to fcpAte when fcpAte > 0; none at all for a state without a fund.
    QList<double> fcpAdmitidos;
    double fcpAte = 0;
    // The internal rates the state's law sets apart from its general one for goods, each
    // "prefix=rate" (the NCM's first digits, the rate in percent, without the fund); "-prefix"
    // leaves a code out of a broader one, back at the general rate.
    QStringList aliquotasMercadorias;
};

// The states of a table's text (UTF-8, tab-separated, one header line, the columns of
// data/icms-estados.tsv): a state's later line adds a period of its fund, its rates being its
// first line's.
QList<EstadoIcms> LeEstadosIcms(const QByteArray& texto);

// Every state of the shipped table, in its order; empty when it cannot be read.
const QList<EstadoIcms>& EstadosIcms();

// The state by its abbreviation ("rj", " RJ") or its IBGE code ("33"); nullptr when none.
const EstadoIcms* EstadoIcmsDe(const QString& ufOuCodigo);

// The state's fund as its act charges it on a document of the day (the first period that holds
// the day; an invalid day: today's); nullptr where none does, the state has no fund or is unknown.
const FundoEstado* FundoDoDia(const EstadoIcms& estado, const QDate& dia);

// Whether the line of the fund takes goods of the NCM (masked or not): the longest prefix of its
// list decides, "*" taking every good the list does not leave out.
bool FundoAlcanca(const FundoEstado& fundo, const QString& ncm);

// The line of the state's fund that charges goods of the NCM (masked or not) on a document of the
// day (its emission; invalid: today's), with the act and item it cites: the first line holding
// the day that takes the goods; nullptr where none does, outside the fund's term, in a state
// without a fund, abroad or for an unknown state.
const FundoEstado* FundoDaMercadoria(const QString& ufOuCodigo, const QString& ncm, const QDate& dia);

// The FCP percentage the state charges on goods of the NCM on a document of the day: that line's
// percentage (FundoDaMercadoria), 0 where no line takes the goods.
double FcpDaMercadoria(const QString& ufOuCodigo, const QString& ncm, const QDate& dia);

// The state's fund on goods of the NCM (masked or not) on a document of the day (its emission;
// invalid: today's) as the issuer's own state charges it: the one rule for an item's own fund and
// the fund on its ST inside the state (ADCT art. 82 § 1º: the fund is an addition to the rate the
// state's own law charges on the goods it names). The line of the day that takes the goods decides
// (FundoDaMercadoria), whatever the register says; a good no line read takes pays the rate the
// product's register keys for it (cadastro) where a line of the day stands for items of the act not
// read ("?"), none where the act was read to its end; outside the fund's term none; a state whose
// authority admits no fund percentage none; a state the table does not know (none given), the
// register's. The register is the issuer's own: never call this for another state's fund.
double FcpDoEstado(const EstadoIcms* estado, const QString& ncm, const QDate& dia, double cadastro);
double FcpDoEstado(const QString& ufOuCodigo, const QString& ncm, const QDate& dia, double cadastro);

// Another state's fund on goods of the NCM on a document of the day, on the roads into it (the fund
// on the ST of a sale to a contributor there, the consumer's share): the line of the day that takes
// the goods decides; a good no line read takes, where a line of the day stands for items of the act
// not read ("?"), pays what the clerk typed in the item's fund box for that sale (daVenda; none
// where nothing was typed), never the issuer's register; none where the act was read to its end,
// outside the fund's term, in a state without a fund (or whose act the table keeps no line of) and
// abroad.
double FcpDeOutroEstado(const EstadoIcms* estado, const QString& ncm, const QDate& dia, std::optional<double> daVenda);
double FcpDeOutroEstado(const QString& ufOuCodigo, const QString& ncm, const QDate& dia,
                        std::optional<double> daVenda);

// The line of the state's fund that stands for the items of its act not read ("?") which goods of
// the NCM may be among on the day: nullptr where a line read takes them, where the act was read to
// its end, outside the fund's term, for a state without a fund or unknown.
const FundoEstado* LinhaNaoLida(const QString& ufOuCodigo, const QString& ncm, const QDate& dia);

// The clerk's notice on an item whose goods may be among the items of another state's act not read
// (LinhaNaoLida): the state, the act and what was charged (the rate typed for the sale, daVenda, or
// none); empty where the table reads the goods' fund whole.
QString AvisoFundoNaoLido(const QString& ufOuCodigo, const QString& ncm, const QDate& dia,
                          std::optional<double> daVenda);

// The line of the issuer's state's fund that decides its own fund on goods of the NCM on a document
// of the day (as FcpDoEstado charges it): the line that takes the goods, else the line of the items
// of its act not read that the register's rate stands for; nullptr where none does.
const FundoEstado* LinhaDoFundoProprio(const QString& ufOuCodigo, const QString& ncm, const QDate& dia);

// Whether the issuer's state's fund on goods of the NCM falls on the item's own operation inside the
// state, its final-consumer mark being consumidorFinal (indFinal 1, the window's "Cons. Final",
// whether or not the buyer keeps a state registration): the one rule for the own fund on every
// road. An act that charges every operation charges it; one that charges only the operation
// destined to a final consumer charges it there alone (a sale to a reseller bears none, and its ST
// carries the fund on the whole ST base); where the act was not read on this point, the fund is
// charged as its line gives it and the item's save tells the clerk (AvisoIncidenciaNaoLida). A
// state or goods no line decides: true (the rate, if any, is the register's).
bool FundoNaOperacaoPropria(const QString& ufOuCodigo, const QString& ncm, const QDate& dia, bool consumidorFinal);

// The clerk's notice on an item whose own fund falls on a sale not destined to a final consumer
// only because the act was not read on who bears it (LinhaDoFundoProprio's incidence not read):
// the state, the act and what was charged; empty where the act says it, or the sale is one to a
// final consumer.
QString AvisoIncidenciaNaoLida(const QString& ufOuCodigo, const QString& ncm, const QDate& dia, bool consumidorFinal,
                               double cobrado);

// The clerk's notice on an item whose fund's rate typed for the sale (digitado) is not the rate the
// item was charged (cobrado) by the state whose fund falls on it (the issuer's inside the state, the
// destination's between two states): the state, its act on the goods (LinhaDoFundoProprio, else the
// day's first line), both rates, and that the box now shows the one charged; where an act that
// falls only on the operation to a final consumer charged nothing on a sale inside the state that
// is not one (semConsumidorFinal), that reason. Empty where they agree or the state is unknown. The
// law decides the rate, not the box: this says so once.
QString AvisoFcpDigitadoDiferente(const QString& ufOuCodigo, const QString& ncm, const QDate& dia,
                                  bool semConsumidorFinal, double digitado, double cobrado);

// The internal rate, without the fund, the state's law sets apart from its general rate for goods
// of the NCM (masked or not), where the table keeps one; nullopt where the general rate holds,
// abroad or for an unknown state.
std::optional<double> AliquotaInternaDaMercadoria(const QString& ufOuCodigo, const QString& ncm);

// Whether the authority admits the FCP percentage for the state (the published table of FCP
// percentages by state): false for any percentage in a state without a fund.
bool FcpAdmitido(const QString& ufOuCodigo, double percentual);

// The percentages admitted, as the clerk reads them ("2,00%", "até 4,00%", "nenhum").
QString FcpAdmitidosTexto(const QString& ufOuCodigo);

}  // namespace saida
