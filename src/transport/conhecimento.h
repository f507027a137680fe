// The transport document (CT-e, model 57) without a window: its database bdCTE.mdb, the number
// taken for a new CT-e, its access key, the two settings files, the list's selections, the
// command lines of the printing monitor and the interstate ICMS rate table.
//
// A CT-e is the pair series + number, both digit texts without leading zeros; every value
// reaches SQL as a bound parameter.
#pragma once

#include "invoice/chave_acesso.h"
#include "output/monitor_acbr.h"
#include "platform/db.h"
#include "transport/estado_cte.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace cte {

// The annulment declaration date typed when a CT-e of annulment is handed over for issue (a date
// text as typed; empty for the other finalities), read by the request writer.
inline QString DataDeclaracaoAnulacao;

// bdCTE.mdb of the data folder; made from the shipped schema when it is missing, and its tables
// added when the file is one of the empty databases shipped before them. Throws db::DbError.
db::DatabasePtr BancoCte();
// Whether the data folder holds bdCTE.mdb (an installation that never issued a CT-e has none).
bool BancoCteExiste();

// Takes the next number of the series (the highest ctenumero plus one, 1 for a new series) and
// adds its row in state "P" dated dte, safe against another workstation taking one at the same
// moment. Returns 0, writing nothing, when the number would not fit the access key (above
// 999999). Throws db::DbError.
qint64 TomaNumeroCte(const db::DatabasePtr& banco, const QString& serie, const QDate& dte);
inline QString MsgNumeracaoEsgotada(const QString& serie)
{
    return saida::TextoSerieEsgotada(QStringLiteral("CT-e"), serie,
                                     QStringLiteral("Configure outra série em Parametros."));
}

// The 44-digit key of a CT-e (model 57): see saida::ChaveTransporte.
std::optional<QString> ChaveCte(const QString& cUF, const QString& cnpj, const QDate& emissao, const QString& serie,
                                const QString& numero, QString* erro = nullptr);

// Settings. The series of new CT-e: the last line of CteSerie.txt of the data folder as a
// number without leading zeros ("001" gives "1"); nullopt when the file is missing.
std::optional<QString> SerieConfigurada();
// The printing monitor's folder: the last line of RedeAcbrPDF.txt of the program folder,
// trimmed, as a folder ending in '/'; nullopt when the file is missing.
std::optional<QString> PastaMonitorConfigurada();
// The two settings as the parameters window shows them: the series as "##0", the folder as
// written; empty when the file is missing.
QString SerieGravada();
QString PastaMonitorGravada();
// Writes both files (one line each) as typed. False with the reason in erro.
bool GravaParametros(const QString& serie, const QString& pastaMonitor, QString* erro = nullptr);
// A series as typed in the parameters window is accepted when it is a whole number of at most
// three digits (0 to 999, the width of the key's series field).
bool SerieAceita(const QString& serie);
// The folder of a chosen file, ending in the separator it uses ("" for an empty path).
QString PastaDoArquivo(const QString& arquivo);

// A selection of the list window: the query, its values and the grid's caption.
struct Selecao {
    QString sql;
    QVariantList params;
    QString titulo;
};
Selecao SelecaoTodos();
// Both days included; the caption shows the two answers as typed.
Selecao SelecaoPeriodo(const QDate& inicio, const QDate& fim, const QString& textoInicio, const QString& textoFim);
Selecao SelecaoNumero(const QString& numero);
// The taker's document as the picker left it; the rows hold its digits.
Selecao SelecaoTomador(const QString& documento);
// "A" authorised, "C" cancelled, "P" begun.
Selecao SelecaoSituacao(const QString& ok);

// The authorised XML of a CT-e: <authorised folder><MMYYYY of dte>/<key>-proccte.xml.
QString XmlAutorizado(const QDate& dte, const QString& chave);
// Command lines of the printing monitor; nullopt when a path cannot go into the line intact.
std::optional<QString> LinhaImprimeDacte(const QString& xml, bool cancelado);
std::optional<QString> LinhaDactePdf(const QString& xml);
std::optional<QString> LinhaImprimeEvento(const QString& evento, const QString& xml);
// The event XML of a CT-e's cancellation, and of its correction letter number seq.
QString EventoCancelamento(const QDate& dte, const QString& chave);
QString EventoCartaCorrecao(const QDate& dte, const QString& chave, int seq);
// Writes the line into ent.txt of Var.PastaAcbrCte, replacing an untaken command, as an exchange
// that holds that monitor's channel (danfe::EnviaComando with the CT-e's folder) while the caller
// keeps it; let go, it gives a taken command a moment for its answer. nullopt with the reason in
// erro (no folder configured, the channel another's, the folder unreachable).
[[nodiscard]] std::optional<acbr::Pedido> EnviaComando(const QString& linha, QString* erro = nullptr);

// The interstate ICMS rate table TAbIcm.
// The 27 federative units in the order of their IBGE codes.
const QStringList& UfsFederacao();
std::optional<double> Aliquota(db::Database& banco, const QString& uf, const QString& ufdest);
// Adds the pair or changes its rate: one row per pair.
void GravaAliquota(const db::DatabasePtr& banco, const QString& uf, const QString& ufdest, double aliquota);
void ExcluiAliquota(db::Database& banco, const QString& uf, const QString& ufdest);
// The list of the rate table: per origin three lines in columns of three characters (the
// origin, the destinations, the rates) and a line of 81 "-". ultimaOrigem keeps the origin
// last listed between two fills; a fill opens with an empty block when the first origin differs
// from it.
struct UltimoListado {
    QString uf = QStringLiteral("\x01\x01\x01");  // matches no state before the first fill
    QString ufdest, aliquota;
};
QStringList ListaAliquotas(db::Database& banco, UltimoListado& ultimo);

}  // namespace cte
