#include "transport/cte_eventos.h"

#include "nfe/cartacorrecao.h"
#include "nfe/linhas_xml.h"
#include "nfe/monitor_pastas.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/xml.h"
#include "transport/conhecimento.h"
#include "transport/cte_xml.h"
#include "transport/manifesto.h"
#include "transport/mdfe_eventos.h"
#include "platform/text.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace cte {

const mdfe::LeiauteEvento& LeiauteCte()
{
    // Layout 4.00, the only one the authority takes since 3.00 lost its validity (ENCAT, 31/01/2024);
    // its event Id ends with the sequence in three digits (eventoCTeTiposBasico_v4.00.xsd).
    static const mdfe::LeiauteEvento l{QStringLiteral("eventoCTe"), QStringLiteral("chCTe"),
                                       QStringLiteral("http://www.portalfiscal.inf.br/cte"), QStringLiteral("4.00"), 3};
    return l;
}

namespace {

QString SeqCarta(int seq) { return QStringLiteral("%1").arg(seq, 2, 10, QLatin1Char('0')); }

ItemCarta LeItemCarta(db::Recordset& rs)
{
    ItemCarta i;
    i.id = rs["rid"].toLongLong();
    i.nrev = rs["nrev"].toInt();
    i.idgrupo = rs["idgrupo"].toString();
    i.idtag = rs["idtag"].toString();
    i.texto = rs["texto"].toString();
    i.iditem = rs["iditem"].toString();
    return i;
}

QList<ItemCarta> LeItensCarta(db::Database& banco, const QString& sql, const QVariantList& params)
{
    QList<ItemCarta> out;
    for (auto rs = banco.OpenRecordset(sql, params); !rs.Eof(); rs.MoveNext())
        out << LeItemCarta(rs);
    return out;
}

}  // namespace

QString ArquivoPedidoCarta(const QString& chave, int seq) { return chave + u'-' + SeqCarta(seq) + QStringLiteral("-env-cce.xml"); }
QString ArquivoRespostaCarta(const QString& chave, int seq) { return chave + u'-' + SeqCarta(seq) + QStringLiteral("-eve.xml"); }
QString ArquivoErroCarta(const QString& chave, int seq) { return chave + u'-' + SeqCarta(seq) + QStringLiteral("-eve.err"); }

QByteArray PedidoCancelamento(const mdfe::CabecalhoEvento& c, const QString& protocolo, const QString& justificativa)
{
    nfe::LinhasXml x(nfe::Leiaute::Evento);
    mdfe::AbreEvento(x, LeiauteCte(), c, QStringLiteral("110111"));
    x.Linha(1, u"<evCancCTe>");
    x.Texto(1, u"descEvento", QStringLiteral("Cancelamento"));
    x.Texto(1, u"nProt", protocolo.trimmed());
    x.Texto(1, u"xJust", rotinas::TiraAcentos(justificativa.trimmed()));
    x.Linha(1, u"</evCancCTe>");
    mdfe::FechaEvento(x, LeiauteCte());
    return x.bytes();
}

QByteArray PedidoCarta(const mdfe::CabecalhoEvento& c, int seq, const QList<ItemCarta>& itens)
{
    nfe::LinhasXml x(nfe::Leiaute::Evento);
    mdfe::AbreEvento(x, LeiauteCte(), c, QStringLiteral("110110"), seq);
    x.Linha(3, u"<evCCeCTe>");
    x.Texto(5, u"descEvento", QStringLiteral("Carta de Correcao"));
    for (const ItemCarta& i : itens) {
        x.Linha(5, u"<infCorrecao>");
        x.Texto(7, u"grupoAlterado", i.idgrupo.trimmed());
        x.Texto(7, u"campoAlterado", i.idtag.trimmed());
        x.Texto(7, u"valorAlterado", i.texto.trimmed());
        // The layout takes an item number of 1 to 99 or none: an empty one is left out.
        if (!i.iditem.trimmed().isEmpty())
            x.Texto(7, u"nroItemAlterado", i.iditem.trimmed());
        x.Linha(5, u"</infCorrecao>");
    }
    x.Linha(1, u"<xCondUso>A Carta de Correcao e disciplinada pelo Art. 58-B do CONVENIO/SINIEF 06/89: Fica "
               u"permitida a utilizacao de carta de correcao, para regularizacao de erro ocorrido na emissao de "
               u"documentos fiscais relativos a prestacao de servico de transporte, desde que o erro nao esteja "
               u"relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
               u"aliquota, diferenca de preco, quantidade, valor da prestacao;II - a correcao de dados cadastrais "
               u"que implique mudanca do emitente, tomador, remetente ou do destinatario;III - a data de emissao "
               u"ou de saida.</xCondUso>");
    x.Linha(3, u"</evCCeCTe>");
    mdfe::FechaEvento(x, LeiauteCte());
    return x.bytes();
}

bool CartaEnviada(const QString& chave, int seq, const QDate& dte)
{
    if (!mdfe::ChaveEvento(chave))
        return false;
    const auto registrada = [](const QString& resposta) {
        const auto texto = nfe::LeRespostaInteira(resposta);
        return texto && nfe::cce::Registrada(StatusRespostaCarta(*texto));
    };
    return nfe::cce::PedidoAguardando(ArquivoPedidoCarta(chave, seq), ArquivoRespostaCarta(chave, seq), registrada)
           || mdfe::ProcuraEventoArquivado(chave, QFileInfo(EventoCartaCorrecao(dte, chave, seq)).fileName(), dte);
}

int ProximaCarta(db::Database& banco, const QString& serie, const QString& nf, const QString& chave, const QDate& dte)
{
    const QVariant maior = banco.Scalar(
        QStringLiteral("select max(nrev) from CTEcartacorr where serie = ? and nf = ?"), {serie, nf});
    const int gravada = maior.isNull() ? 0 : maior.toInt();
    // A letter sent but whose items were since deleted still holds its number.
    return nfe::cce::MaiorSequenciaAguardando(gravada, kSequenciaMaximaCarta, [&](int n) {
               return CartaEnviada(chave, n, dte);
           }) + 1;
}

QList<ItemCarta> ItensCarta(db::Database& banco, const QString& serie, const QString& nf, int nrev)
{
    return LeItensCarta(banco,
                        QStringLiteral("select *, rowid as rid from CTEcartacorr where serie = ? and nf = ? and nrev = ? "
                                       "order by idgrupo, iditem"),
                        {serie, nf, nrev});
}

QList<ItemCarta> OutrasCartas(db::Database& banco, const QString& serie, const QString& nf, int nrev)
{
    return LeItensCarta(banco,
                        QStringLiteral("select *, rowid as rid from CTEcartacorr where serie = ? and nf = ? and nrev <> ? "
                                       "order by nrev, idgrupo, iditem"),
                        {serie, nf, nrev});
}

void GravaItemCarta(db::Database& banco, const QString& serie, const QString& nf, const ItemCarta& item)
{
    banco.Execute(QStringLiteral("insert into CTEcartacorr (serie, nf, nrev, idgrupo, idtag, texto, iditem) "
                                 "values (?, ?, ?, ?, ?, ?, ?)"),
                  {serie, nf, item.nrev, item.idgrupo, item.idtag, rotinas::TiraAcentos(item.texto), item.iditem});
}

void ApagaItemCarta(db::Database& banco, qint64 id)
{
    banco.Execute(QStringLiteral("delete from CTEcartacorr where rowid = ?"), {id});
}

std::optional<QList<ItemCarta>> ItensRegistrados(const QString& arquivo, const QString& chave, int seq)
{
    if (arquivo.isEmpty() || !mdfe::ChaveEvento(chave.trimmed()) || seq < 1)
        return std::nullopt;
    const auto bytes = nfe::LeRespostaInteira(arquivo);
    xml::Document d;
    if (!bytes || !d.LoadUtf8(*bytes))
        return std::nullopt;
    for (const xml::Node& proc : d.SelectNodes(QStringLiteral("//procEventoCTe"))) {
        const xml::Node inf = proc.child(QStringLiteral("eventoCTe")).child(QStringLiteral("infEvento"));
        const xml::Node ret = proc.child(QStringLiteral("retEventoCTe")).child(QStringLiteral("infEvento"));
        // Only the authority's registration of this very letter says what its text is.
        if (inf.child(QStringLiteral("chCTe")).text().trimmed() != chave.trimmed() ||
            inf.child(QStringLiteral("tpEvento")).text().trimmed() != QLatin1String("110110") ||
            inf.child(QStringLiteral("nSeqEvento")).text().trimmed().toInt() != seq ||
            !nfe::cce::Registrada(ret.child(QStringLiteral("cStat")).text().trimmed()))
            continue;
        QList<ItemCarta> itens;
        for (const xml::Node& c : inf.child(QStringLiteral("detEvento"))
                                      .child(QStringLiteral("evCCeCTe"))
                                      .children(QStringLiteral("infCorrecao"))) {
            ItemCarta i;
            i.nrev = seq;
            i.idgrupo = c.child(QStringLiteral("grupoAlterado")).text().trimmed();
            i.idtag = c.child(QStringLiteral("campoAlterado")).text().trimmed();
            i.texto = c.child(QStringLiteral("valorAlterado")).text().trimmed();
            i.iditem = c.child(QStringLiteral("nroItemAlterado")).text().trimmed();
            itens << i;
        }
        if (!itens.isEmpty())
            return itens;
    }
    return std::nullopt;
}

// A letter's items as the request writer writes them, in one order.
static QStringList ItensComoEscritos(const QList<ItemCarta>& itens)
{
    QStringList out;
    for (const ItemCarta& i : itens)
        out << QStringList{i.idgrupo.trimmed(), i.idtag.trimmed(), rotinas::TiraAcentos(i.texto.trimmed()),
                           i.iditem.trimmed()}
                   .join(QChar(0x1f));
    out.sort();
    return out;
}

bool MesmosItens(const QList<ItemCarta>& a, const QList<ItemCarta>& b)
{
    return ItensComoEscritos(a) == ItensComoEscritos(b);
}

void GravaItensRegistrados(db::Database& banco, const QString& serie, const QString& nf, int nrev,
                           const QList<ItemCarta>& itens)
{
    db::Repete(banco.shared_from_this(), [&] {
        db::Transaction t(banco.shared_from_this());
        // The letter already kept with the registered text stays as it is.
        if (MesmosItens(ItensCarta(banco, serie, nf, nrev), itens))
            return;
        banco.Execute(QStringLiteral("delete from CTEcartacorr where serie = ? and nf = ? and nrev = ?"), {serie, nf, nrev});
        for (ItemCarta i : itens) {
            i.nrev = nrev;
            GravaItemCarta(banco, serie, nf, i);
        }
        t.Commit();
    });
}

QStringList LinhasRespostaCarta(const QByteArray& texto)
{
    QStringList out;
    for (const QString& linha : QString::fromUtf8(texto).split(QRegularExpression(QStringLiteral("\r?\n")))) {
        const QStringList pecas = linha.split(QStringLiteral("<cStat>"));
        // A batch answer carries the batch's status before the event's; the event's own
        // answer (retEventoCTe) carries only the event's.
        for (qsizetype i = pecas.size() == 2 ? 1 : 2; i < pecas.size(); ++i)
            out << pecas.at(i);
    }
    return out;
}

QString StatusRespostaCarta(const QByteArray& texto)
{
    return LinhasRespostaCarta(texto).value(0).left(3).trimmed();
}

}  // namespace cte
