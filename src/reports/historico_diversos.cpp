#include "reports/historico_diversos.h"

#include "invoice/totais_nota.h"

#include "shell/rotinas.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/relclientes.h"
#include "reports/historico_cliente.h"

#include <algorithm>

namespace histdiv {

using histnfs::Junta;
using histnfs::Quantia;
using histnfs::Regua;
using histnfs::Texto;

namespace {

const QString kCurta = QStringLiteral("Short Date");

QString DataHora(const QDateTime& t)
{
    return vb::Format(t, kCurta) + u' ' + vb::Format(t, QStringLiteral("Long Time"));
}

QString Periodo(const histnfs::Periodo& p)
{
    return vb::Format(QVariant(p.inicio), kCurta) + u' ' + vb::Format(QVariant(p.fim), kCurta);
}

// A stored date under a date mask; the text as stored when it holds no date.
QString FormataData(const QVariant& dte, const QString& mascara)
{
    const QString t = dte.toString();
    if (t.isEmpty())
        return {};
    try {
        return vb::Format(QVariant(vb::CDate(dte)), mascara);
    } catch (const vb::Error&) {
        return t;
    }
}

// A Jet pattern that finds the text anywhere, its own wildcard characters taken literally.
QString PadraoContem(const QString& texto)
{
    QString p = QStringLiteral("*");
    for (QChar c : texto) {
        if (c == u'*' || c == u'?' || c == u'#' || c == u'[')
            p += u'[' + QString(c) + u']';
        else
            p += c;
    }
    return p + u'*';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Purchase entries

QStringList ListaCfopsEntrada(db::Database& banco)
{
    QStringList out;
    db::Recordset rs = banco.OpenRecordset(QStringLiteral("select cfop, natop from cfops2 order by cfop"));
    for (; !rs.Eof(); rs.MoveNext())
        out << rs["cfop"].toString() + u'|' + rs["natop"].toString();
    return out;
}

QStringList ListaFornecedores(db::Database& banco)
{
    QStringList out;
    db::Recordset rs = banco.OpenRecordset(
        QStringLiteral("select nmcli, cdcli, cidade from clientes where tipo = 'F' order by nmcli"));
    for (; !rs.Eof(); rs.MoveNext())
        out << Texto(rs["nmcli"].toString(), 50) + u'|' + vb::Format(rs["cdcli"].value(), QStringLiteral("0000000000")) +
                   u'|' + rs["cidade"].toString();
    return out;
}

std::optional<qlonglong> CodigoFornecedor(const QString& conteudo)
{
    const QString t = conteudo.mid(51, 10).trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || t.isEmpty() || !t.at(0).isDigit())
        return std::nullopt;
    return v;
}

QStringList ListaEntradas(db::Database& banco, QChar filtro, const histnfs::Periodo& p, const QString& conteudo,
                          std::vector<Entrada>* entradas)
{
    QString sql = QStringLiteral("select nrnf, serie, cdfor from entrada where dte >= ? and dte < ?");
    QVariantList v = histnfs::Limites(p);
    if (filtro == u'1') {
        sql += QStringLiteral(" and cfop = ?");
        v << conteudo.left(4);
    } else if (filtro == u'2') {
        sql += QStringLiteral(" and cdfor = ?");
        v << CodigoFornecedor(conteudo).value_or(-1);
    }
    sql += QStringLiteral(" group by nrnf, serie, cdfor order by min(rowid)");

    QStringList out;
    auto linha = [&](const QString& l, const Entrada& e = {}) {
        out << l;
        if (entradas)
            entradas->push_back(e);
    };
    if (entradas)
        entradas->clear();
    linha(Junta({Texto(QStringLiteral("N.F. No"), histnfs::kLarguraNumero), Texto(QStringLiteral("Serie"), 3),
                 Texto(QStringLiteral("Emissão"), 10), Texto(QStringLiteral("CFOP"), 4),
                 Texto(QStringLiteral("Emitente"), 35), Texto(QStringLiteral("Vr Tl. N.F."), 12)}));
    linha(Regua('-', 80));
    histnfs::Total geral;
    db::Recordset rs = banco.OpenRecordset(sql, v);
    for (; !rs.Eof(); rs.MoveNext()) {
        const Entrada e{rs["nrnf"].toString(), rs["serie"].toString(), rs["cdfor"].value()};
        db::Recordset itens = ItensEntrada(banco, e);
        histnfs::Total total;
        QString campos;
        // The line shows what the entry's last item says: all of them repeat the header.
        for (; !itens.Eof(); itens.MoveNext()) {
            total.soma(itens["vrt"].toDouble());
            campos = Junta({Texto(itens["nrnf"].toString(), histnfs::kLarguraNumero), Texto(itens["serie"].toString(), 3),
                            Texto(histnfs::DataCurta(itens["dte"].value()), 10), Texto(itens["cfop"].toString(), 4),
                            Texto(vb::Format(itens["cdfor"].value(), QStringLiteral("000000")) + u'-' +
                                      itens["nmfor"].toString(),
                                  35)});
        }
        linha(campos + u'|' + Quantia(total.moeda(), 12), e);
        geral.soma(total.valor());
    }
    linha(Regua('_', 80));
    linha(QStringLiteral("Valor Total ....:") + geral.moeda());
    return out;
}

db::Recordset ItensEntrada(db::Database& banco, const Entrada& e)
{
    return banco.OpenRecordset(QStringLiteral("select * from entrada where cdfor is ? and nrnf = ? and serie = ?"
                                              " order by rowid"),
                               {e.cdfor, e.nrnf, e.serie});
}

bool EscreveRelatorioEntrada(const QStringList& linhas, const CabecalhoEntrada& cab, const QString& caminho,
                             QString* erro)
{
    QStringList tudo{cab.titulo.left(80),
                     Regua('=', 80),
                     QStringLiteral("Data e Hora da Impressão.:") + DataHora(cab.impresso),
                     QStringLiteral("HISTÓRIDO DE NOTA FISCAL DE ENTRADA"),
                     QStringLiteral("FILTRO.:") + cab.filtro + QStringLiteral(" - ") + QStringLiteral("CONTEUDO.:") +
                         cab.conteudo,
                     QStringLiteral("PERÍODO.:") + Periodo(cab.periodo),
                     Regua('=', 80)};
    tudo += linhas;
    return histnfs::EscreveLinhas(tudo, caminho, erro);
}

// ---------------------------------------------------------------------------------------------
// Monophasic-product sales

std::optional<QString> PastaCupons(const QString& pastaDados)
{
    const QString arquivo = fs::Resolve(fs::Join(pastaDados, QStringLiteral("CaminhoSAT.txt")));
    if (!fs::FileExists(arquivo))
        return std::nullopt;
    return text::LastLine(arquivo).value_or(QString()).trimmed();
}

QString CabecalhoMonofasico()
{
    return Junta({Texto(QStringLiteral("NCM"), 8), Texto(QStringLiteral("Vr.Total"), 12),
                  Texto(QStringLiteral("Código - Produto"), 40), Texto(QStringLiteral("Serie - N.Fiscal No"), 14),
                  Texto(QStringLiteral("Data"), 10)});
}

QStringList ListaMonofasico(db::Database& dados, db::Database* cupons, const histnfs::Periodo& p)
{
    QStringList codigos;
    {
        db::Recordset rs = dados.OpenRecordset(
            QStringLiteral("select distinct ncm from ncmMono where ncm <> '' order by ncm"));
        for (; !rs.Eof(); rs.MoveNext())
            codigos << rs["ncm"].toString();
    }
    // The longest code an NCM begins with: the item belongs to it alone.
    auto maisLongo = [&](const QString& ncm) {
        QString melhor;
        for (const QString& c : codigos)
            if (ncm.startsWith(c, Qt::CaseInsensitive) && c.size() >= melhor.size())
                melhor = c;
        return melhor;
    };

    QStringList out;
    histnfs::Total total;
    auto linha = [&](const QString& ncm, double valor, const QString& produto, const QString& documento,
                     const QVariant& dte) {
        total.soma(valor);
        out << Junta({Texto(ncm, 8), Quantia(histnfs::Moeda(valor), 12, true), Texto(produto, 40),
                      Texto(documento, 14), Texto(histnfs::DataCurta(dte), 10)});
    };
    const QVariantList limites = histnfs::Limites(p);
    const QString sqlNotas = QStringLiteral(
        "select nf_dados.serie, nf_dados.nfnr, nf_dados.dte, nf_corpo.ncm, nf_corpo.cdbarra, nf_corpo.dspro, ") +
        totais::SqlValorNaNota(QStringLiteral("nf_corpo"), QStringLiteral("nf_dados")) + QStringLiteral(" as valor"
        " from nf_dados inner join nf_corpo on nf_dados.serie = nf_corpo.serie and nf_dados.nfnr = nf_corpo.nfnr"
        " where substr(nf_corpo.ncm, 1, ?) = ? and substr(nf_corpo.vda, 1, 1) = '1'"
        " and nf_dados.dte >= ? and nf_dados.dte < ? and nf_dados.ok = 'S' order by nf_dados.dte, nf_corpo.rowid");
    for (const QString& c : codigos) {
        db::Recordset rs = dados.OpenRecordset(sqlNotas, QVariantList{c.size(), c} + limites);
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString ncm = rs["ncm"].toString();
            if (maisLongo(ncm).compare(c, Qt::CaseInsensitive) != 0)
                continue;
            linha(ncm, rs["valor"].toDouble(), rs["cdbarra"].toString() + QStringLiteral(" - ") + rs["dspro"].toString(),
                  rs["serie"].toString() + QStringLiteral(" - ") + rs["nfnr"].toString(), rs["dte"].value());
        }
    }
    if (cupons) {
        const QString sqlCupons = QStringLiteral(
            "select cfecab.cfenr, cfecab.dte, cfeitem.ncm, cfeitem.cdpro, cfeitem.dspro,"
            " coalesce(cfeitem.vrtl, 0) - coalesce(cfeitem.vrd, 0) as valor"
            " from cfecab inner join cfeitem on cfecab.nointerno = cfeitem.nointerno"
            " where substr(cfeitem.ncm, 1, ?) = ? and cfecab.ok = 'S' and cfecab.chave <> ''"
            " and cfecab.dte >= ? and cfecab.dte < ? order by cfecab.dte, cfeitem.rowid");
        for (const QString& c : codigos) {
            db::Recordset rs = cupons->OpenRecordset(sqlCupons, QVariantList{c.size(), c} + limites);
            for (; !rs.Eof(); rs.MoveNext()) {
                const QString ncm = rs["ncm"].toString();
                if (maisLongo(ncm).compare(c, Qt::CaseInsensitive) != 0)
                    continue;
                linha(ncm, rs["valor"].toDouble(), rs["cdpro"].toString() + QStringLiteral(" - ") + rs["dspro"].toString(),
                      rs["cfenr"].toString(), rs["dte"].value());
            }
        }
    }
    out << Regua('-', 88) << QStringLiteral("Total Faturado Monofásico.:") + total.moeda();
    return out;
}

QString NomeMonofasico(const QDate& inicio, const QString& extensao)
{
    return QStringLiteral("Fat_Mono_") + QString::number(inicio.month()) + QString::number(inicio.year()) + extensao;
}

bool EscreveRelatorioMonofasico(const QStringList& linhas, const CabecalhoPaginado& cab, const QString& caminho,
                                QString* erro)
{
    const QStringList cabecalho{Regua('=', 88),
                                cab.titulo.left(88),
                                Regua('-', 88),
                                cab.usuario + u' ' + DataHora(cab.impresso),
                                QString(),
                                QStringLiteral("RESUMO DO FATURAMENTO MONOFÁSICO - PERÍODO.:") + Periodo(cab.periodo),
                                Regua('-', 88),
                                CabecalhoMonofasico(),
                                Regua('-', 88)};
    return histnfs::EscrevePaginas(caminho, cabecalho, 9, {Regua('_', 88), relclientes::LinhaFabricante()}, linhas,
                                   true, erro);
}

// ---------------------------------------------------------------------------------------------
// Invoices by plate

QString CabecalhoPlaca()
{
    return Junta({Texto(QStringLiteral("DATA"), 8), Texto(QStringLiteral("SERIE/No NF"), 14),
                  Texto(QStringLiteral("TP.FRETE"), 10), Texto(QStringLiteral("VR.FRETE"), 8),
                  Texto(QStringLiteral("DESTINATÁRIO"), 46)});
}

QStringList ListaPlaca(db::Database& banco, bool reboque, const QString& placa, const histnfs::Periodo& p)
{
    const QString coluna = reboque ? QStringLiteral("placareb") : QStringLiteral("placa");
    QVariantList v = histnfs::Limites(p);
    // The plate is compared as stored, letter case included; a blank plate (NULL equals nothing)
    // finds none of the invoices kept without one.
    v << (rotinas::SemChave(placa) ? QVariant() : QVariant(placa));
    db::Recordset rs = banco.OpenRecordset(
        QStringLiteral("select dte, serie, nfnr, tipofrete, VRFRETE, nmcli from nf_dados where processada = 'S'"
                       " and ok = 'S' and dte >= ? and dte < ? and ") +
            coluna + QStringLiteral(" = ? collate binary order by dte, serie, nfnr"),
        v);
    QStringList out;
    int n = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++n)
        out << Junta({Texto(FormataData(rs["dte"].value(), QStringLiteral("dd/mm/yy")), 8),
                      Texto(vb::Format(rs["serie"].value(), QStringLiteral("000")) + u'/' +
                                vb::Format(rs["nfnr"].value(), QStringLiteral("0000000000")),
                            14),
                      Texto(rs["tipofrete"].toString(), 10),
                      Quantia(vb::Format(QVariant(rs["VRFRETE"].toDouble()), QStringLiteral("####0.00")), 8),
                      Texto(rs["nmcli"].toString(), 46)});
    out << Regua('-', 91) << QStringLiteral("Quantidade: ") + QString::number(n);
    return out;
}

bool EscreveRelatorioPlaca(const QStringList& linhas, const CabecalhoPaginado& cab, const QString& caminho,
                           QString* erro)
{
    const QStringList cabecalho{cab.titulo.left(80),
                                Regua('=', 91),
                                QStringLiteral("Data e Hora da Impressão.:") + DataHora(cab.impresso),
                                QStringLiteral("HISTÓRIDO DE EMISSÃO DE NOTA FISCAL POR PLACA"),
                                QStringLiteral("FILTRO.:") + cab.filtro + QStringLiteral(" - ") +
                                    QStringLiteral("PLACA.:") + cab.placa,
                                QStringLiteral("PERÍODO.:") + Periodo(cab.periodo),
                                Regua('=', 91),
                                CabecalhoPlaca(),
                                Regua('=', 91)};
    return histnfs::EscrevePaginas(caminho, cabecalho, 10, {Regua('_', 91), relclientes::LinhaFabricante()}, linhas,
                                   true, erro);
}

// ---------------------------------------------------------------------------------------------
// Search by product text

QStringList BuscaPorDescricao(db::Database& banco, const QString& codigo, const histnfs::Periodo& p,
                              const QString& palavra)
{
    QString sql = QStringLiteral("select nf_dados.chave from nf_corpo inner join nf_dados on nf_corpo.nfnr ="
                                 " nf_dados.nfnr and nf_corpo.serie = nf_dados.serie where ");
    QVariantList v;
    if (!codigo.trimmed().isEmpty()) {
        const histcli::CondicaoCliente c = histcli::CondicaoDoCodigo(codigo.trimmed(), QStringLiteral("nf_dados.cdcli"));
        sql += c.sql + QStringLiteral(" and ");
        v += c.valores;
    }
    sql += QStringLiteral("nf_dados.dte >= ? and nf_dados.dte < ? and jetlike(nf_corpo.dspro, ?)"
                          " group by nf_dados.chave order by nf_dados.chave");
    v += histnfs::Limites(p);
    v << PadraoContem(palavra);
    QStringList out;
    db::Recordset rs = banco.OpenRecordset(sql, v);
    for (; !rs.Eof(); rs.MoveNext())
        out << rs["chave"].toString();
    return out;
}

db::Recordset ItensDaChave(db::Database& banco, const QString& chave)
{
    const QString serie = QString::number(qlonglong(vb::Val(chave.mid(22, 3))));
    const QString nfnr = QString::number(qlonglong(vb::Val(chave.mid(25, 9))));
    // The invoice's day (its header's), whatever day each row was keyed on.
    return banco.OpenRecordset(
        QStringLiteral("select coalesce((select h.dte from nf_dados h where h.serie = c.serie and h.nfnr = c.nfnr "
                       "order by h.rowid limit 1), c.dte) as dte, c.serie, c.nfnr, c.dspro from nf_corpo c where "
                       "c.serie = ? and c.nfnr = ? order by c.nritemnf"),
        {serie, nfnr});
}

}  // namespace histdiv
