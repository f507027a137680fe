#include "orders/importa_inventario.h"

#include "invoice/controle_dados.h"
#include "invoice/frmsaida.h"
#include "invoice/impostos_item.h"
#include "nfe/acoes_nfe.h"
#include "orders/pedido_trabalho.h"
#include "orders/regras_cfop.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace pedidos {

namespace {

// A rate of the item entry: a field the lookup left empty or without a number counts as 0.
double TaxaCampo(const QLineEdit* c) { return Numero(c->text()); }

// Everything the invoice window's item entry gave for one line, as the row will hold it.
saida::ItemNovo ItemDaEntrada(frmsaida& w, const LinhaInventario& l, const QString& cfop, double aliqSt,
                              QStringList* avisos)
{
    const double total = saida::Centavos(l.valor * l.qtde);
    saida::EntradaImpostosItem e;
    e.valor = total;
    e.reducao = TaxaCampo(w.txtrbcicms);
    e.aliqIcms = TaxaCampo(w.txticms);
    e.aliqIcmsSt = aliqSt;
    e.ncm = w.txtncm->text();
    e.aliqFcpSt = saida::AliquotaFcpSt(w.txtufcli->text(), w.txtncm->text(), w.txtdte->date(), std::nullopt);
    e.aliqIpi = TaxaCampo(w.txtipi);
    e.iva = TaxaCampo(w.txtiva);
    e.aliqPis = TaxaCampo(w.txtpis);
    e.aliqCofins = TaxaCampo(w.txtcofins);
    e.percIbpt = TaxaCampo(w.txtperibt);
    e.calculo = w.txtcalc->text();
    e.situacao = w.txtST->text();
    // The row's rement below: the ST base is the reduced base, here and when a later share of
    // freight or discount taxes the row again.
    const QString semOpcao = QStringLiteral("0 - NAO");
    e.reduzBaseSt = semOpcao;
    // An operation that is no sale bears no contribution, unless the clerk typed the code.
    auto codigo = [&](const QLineEdit* c) {
        return c->isModified() ? c->text() : saida::CstPisCofinsDaOperacao(*saida::BancoDados(), cfop, c->text());
    };
    e.cstPis = codigo(w.txtcstpis);
    e.cstCofins = codigo(w.txtcstcf);
    e.pDif = saida::DiferimentoDoCfop(*saida::BancoDados(), cfop);
    e.dia = w.txtdte->date();
    const saida::ImpostosItem t = saida::CalculaImpostosItem(e);
    const double pDif = e.pDif;

    struct Campos {
        QString xNPed, xnitped, cest, cdanp, ufanp, cdgtin, cstpis, cstcf, ncm, st, origem, cdpro, dspro, un, calc;
        double pis, cofins, icms, rbc, iva, ipi, peribt, pIbtEstado, pIbtFed, pIbtMun;
        QDate dte, dts;
        double aliqSt;
    };
    const Campos c{vb::Trim(w.txtxNPed->text()), vb::Trim(w.txtxnItPed->text()), vb::Trim(w.txtcest->text()),
                   vb::Trim(w.txtcdanp->text()), vb::Trim(w.txtufanp->text()), vb::Trim(w.txtcdgtin->text()),
                   e.cstPis, e.cstCofins, w.txtncm->text(), w.txtST->text(),
                   w.Combo2->currentText().left(1), w.CdProItem, vb::Trim(w.txtDsPro->text()),
                   w.txtunpro->text(), w.txtcalc->text(), e.aliqPis, e.aliqCofins, e.aliqIcms, e.reducao, e.iva,
                   e.aliqIpi, e.percIbpt, w.PercIbptEstado, w.PercIbptFederal, w.PercIbptMunicipal,
                   w.txtdte->date(), w.txtdts->date(), e.aliqIcmsSt};
    const QString tipop = cfop.startsWith(u'1') || cfop.startsWith(u'2') ? QStringLiteral("1") : QStringLiteral("0");

    saida::ItemNovo item;
    item.serie = w.txtSerie->text();
    item.nfnr = w.txtnfnr->text();
    item.codigo = l.codigo;
    const double ivaCadastro = w.MargemDoCadastro();
    item.preenche = [c, t, l, cfop, tipop, total, semOpcao, pDif, ivaCadastro, avisos](db::Recordset& rs) {
        rs["xNPed"] = c.xNPed;
        rs["xnitped"] = c.xnitped;
        rs["cest"] = c.cest;
        rs["cdanp"] = c.cdanp;
        rs["ufanp"] = c.ufanp;
        rs["cf"] = QStringLiteral("1 - SIM");
        rs["cdgtin"] = c.cdgtin;
        rs["PPIS"] = c.pis;
        rs["PCOFINS"] = c.cofins;
        rs["cstpis"] = c.cstpis;
        rs["cstcf"] = c.cstcf;
        rs["ok"] = QStringLiteral("N");
        rs["icmSN"] = 0;
        rs["vrcred"] = 0;
        rs["dte"] = db::DateIso(c.dte);
        rs["infocompl"] = QString();
        rs["ncm"] = c.ncm;
        rs["lc"] = QString();
        rs["st"] = c.st;
        rs["origem"] = c.origem;
        rs["dts"] = db::DateIso(c.dts);
        rs["cdpro"] = c.cdpro;
        rs["cdbarra"] = l.codigo;
        rs["dspro"] = c.dspro;
        rs["un"] = c.un;
        rs["cfop"] = cfop;
        rs["Icms"] = c.icms;
        rs["calcicms"] = c.calc.mid(0, 1);
        rs["rbcicms"] = c.rbc;
        rs["calcst"] = c.calc.mid(1, 1);
        rs["iva"] = c.iva;
        rs["ivacad"] = ivaCadastro;
        rs["ipi"] = c.ipi;
        rs["calcipi"] = c.calc.mid(2, 1);
        // No FCP: the inventory items carry none.
        rs["pfcp"] = 0;
        rs["picmsst"] = c.aliqSt;
        rs["pfcpst"] = t.pfcpst;
        saida::GravaImpostos(rs, t, saida::Imposto::PisCofins | saida::Imposto::Ibpt);
        rs["calciss"] = QStringLiteral("0");
        rs["iss"] = 0;
        rs["vriss"] = 0;
        rs["movest"] = QStringLiteral("0");  // the import moves no stock
        rs["tipop"] = tipop;
        rs["vda"] = semOpcao;
        rs["retrem"] = semOpcao;
        rs["rement"] = semOpcao;
        rs["pdif"] = pDif;
        rs["qtde"] = l.qtde;
        rs["qtum"] = 1;
        rs["vru"] = l.valor;
        rs["vrt"] = total;
        rs["peribt"] = c.peribt;
        rs["pIbtEstado"] = c.pIbtEstado;
        rs["pIbtFed"] = c.pIbtFed;
        rs["pIbtMun"] = c.pIbtMun;
        rs["VRFRETE"] = 0;
        rs["VRSEG"] = 0;
        rs["VRDESC"] = 0;
        rs["VROUT"] = 0;
        // The item's notice (another state's act not read for the goods) goes to the clerk with
        // the import's end.
        if (const QString aviso = saida::RecalculaImpostos(rs); !aviso.isEmpty() && avisos)
            *avisos << aviso;
    };
    return item;
}

void LimpaEntrada(frmsaida& w)
{
    for (QLineEdit* c : {w.txtCdPro, w.txtcfop, w.txtQtde, w.txtvru, w.txtvrt})
        c->setText(QString());
}

}  // namespace

LeituraInventario LeInventario(const QString& caminho)
{
    LeituraInventario r;
    text::TextReader f;
    if (!f.open(caminho))
        return r;
    r.lido = true;
    QString ultima;
    int nUltima = 0;
    for (int n = 1; !f.AtEnd(); ++n) {
        const QString linha = f.LineInput();
        ultima = linha;
        nUltima = n;
        const QString qtde = linha.mid(61, 10);
        const QString valor = vb::Trim(linha.mid(50, 10));
        // A quantity ends at column 71: a line that stops before it lost the quantity's last
        // digits ("12" of 1250). Read as it stands, it would bill another quantity.
        const bool quantidadeLida = !qtde.isEmpty() && vb::IsNumeric(qtde) && linha.size() >= 71;
        if (!quantidadeLida) {
            // A title or a blank line has neither a unit value nor a quantity; an item line does.
            const bool item = (!qtde.isEmpty() && vb::IsNumeric(qtde)) || (!valor.isEmpty() && vb::IsNumeric(valor));
            if (item && !r.quantidadeInvalida)
                r.quantidadeInvalida = n;
            continue;
        }
        if (!vb::IsNumeric(valor)) {
            if (!r.valorInvalido)
                r.valorInvalido = n;
            continue;
        }
        // The item keeps its value and total as currency amounts: a value beyond them refuses
        // the file here, not halfway through the invoice.
        try {
            const LinhaInventario l{n, vb::Trim(linha.left(13)), saida::ValorMoeda(vb::CDbl(valor)),
                                    saida::QuantidadeItem(vb::CDbl(qtde))};
            saida::ValorMoeda(l.qtde);
            saida::ValorMoeda(l.valor * l.qtde);
            r.linhas << l;
        } catch (const vb::Error&) {
            if (!r.foraDoLimite)
                r.foraDoLimite = n;
        }
    }
    if (f.failed()) {
        r.lido = false;
        r.erroLeitura = f.errorText();
        r.linhas.clear();
        return r;
    }
    // A last line without its line end that stops before the quantity's last column was cut
    // there: inside the code it has neither value nor quantity and would pass for a title. One
    // that reaches column 71 holds its quantity whole (an editor may leave the last line end
    // out; a remark after it is not read), and a blank one lost nothing.
    if (!ultima.trimmed().isEmpty() && ultima.size() < 71 && !fiscal::TerminaEmFimDeLinha(caminho))
        r.linhaCortada = nUltima;
    return r;
}

QString SubstituiItensNota(const QString& serie, const QString& nfnr, const QList<saida::ItemNovo>& itens)
{
    // Asked before the transaction: an outcome filed meanwhile is recorded first.
    if (QString recusa = nfe::RecusaEdicao(BancoDados(), serie, nfnr); !recusa.isEmpty())
        return recusa;
    const auto cadastro = saida::CadastroProdutos::Atual();
    saida::TransacaoItem t(cadastro);
    QList<double> antigos;
    auto rs = t.dados().OpenRecordset(
        QStringLiteral("select NrItemNF from nf_corpo where serie = ? and nfnr = ? and tipoprod = 'P' order by NrItemNF"),
        {serie, nfnr});
    for (; !rs.Eof(); rs.MoveNext())
        antigos << rs["NrItemNF"].toDouble();
    rs.Close();
    // The item save and deletion open their own transactions inside this one.
    for (double nr : antigos)
        saida::ExcluiItemProduto(serie, nfnr, nr);
    for (const saida::ItemNovo& item : itens)
        saida::GravaItemProduto(item);
    t.Commit();
    return {};
}

bool ImportaArquivoInventario(frmsaida& w, QLineEdit* txtcfop, const std::function<void(const QString&)>& progresso)
{
    const QString arquivo = dlg::GetOpenFileName(QStringLiteral("Arquivo do Inventário"));
    if (arquivo.isEmpty())
        return false;  // no file chosen: nothing changes
    const QString cfop = dlg::InputBoxEx(QStringLiteral("CFOP:"), QStringLiteral("Informe o CFOP")).value_or(QString());
    QString chaves;
    try {
        chaves = cfop.isEmpty() ? QStringLiteral("N") : ChavesCfop(*BancoDados(), cfop);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao consultar o CFOP: ") + e.message(), dlg::vbCritical, kAtencao);
        return false;
    }
    if (chaves == QLatin1String("N")) {
        dlg::MsgBox(QStringLiteral("ERRO NO CFOP!"), dlg::vbCritical, kAtencao);
        return false;
    }
    txtcfop->setText(chaves);

    progresso(QStringLiteral("Aguarde... lendo o arquivo do inventário"));
    const LeituraInventario leitura = LeInventario(arquivo);
    const QString nadaMudou = QStringLiteral("\rNenhum item da nota foi alterado.");
    if (!leitura.lido) {
        dlg::MsgBox((leitura.erroLeitura.isEmpty() ? QStringLiteral("Não foi possível abrir o arquivo do inventário!\r")
                                                   : QStringLiteral("Não foi possível ler o arquivo do inventário até o "
                                                                    "fim (%1)!\r")
                                                         .arg(leitura.erroLeitura)) +
                        arquivo + nadaMudou,
                    dlg::vbCritical, kAtencao);
        return false;
    }
    if (leitura.valorInvalido) {
        dlg::MsgBox(QStringLiteral("Erro! Valor unitário inválido na linha ") + QString::number(*leitura.valorInvalido) +
                        QStringLiteral(" do arquivo do inventário!") + nadaMudou,
                    dlg::vbCritical, kAtencao);
        return false;
    }
    if (leitura.quantidadeInvalida) {
        dlg::MsgBox(QStringLiteral("Erro! Quantidade ilegível ou incompleta na linha ") +
                        QString::number(*leitura.quantidadeInvalida) +
                        QStringLiteral(" do arquivo do inventário (colunas 62 a 71)!") + nadaMudou,
                    dlg::vbCritical, kAtencao);
        return false;
    }
    if (leitura.foraDoLimite) {
        dlg::MsgBox(QStringLiteral("Erro! Valor grande demais na linha ") + QString::number(*leitura.foraDoLimite) +
                        QStringLiteral(" do arquivo do inventário!") + nadaMudou,
                    dlg::vbCritical, kAtencao);
        return false;
    }
    if (leitura.linhaCortada) {
        dlg::MsgBox(QStringLiteral("Erro! A linha ") + QString::number(*leitura.linhaCortada) +
                        QStringLiteral(" do arquivo do inventário está cortada (o arquivo termina no meio dela, sem o "
                                       "fim de linha)!") +
                        nadaMudou,
                    dlg::vbCritical, kAtencao);
        return false;
    }
    if (leitura.linhas.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! O arquivo não tem nenhuma linha de inventário com quantidade!") + nadaMudou,
                    dlg::vbCritical, kAtencao);
        return false;
    }

    // Every line through the item entry's lookups first: a missing product stops the import
    // before the invoice loses anything.
    QList<saida::ItemNovo> itens;
    QStringList avisos;
    for (const LinhaInventario& l : leitura.linhas) {
        if (itens.size() % 50 == 0)
            progresso(QStringLiteral("Aguarde... conferindo item ") + QString::number(itens.size() + 1) +
                      QStringLiteral(" de ") + QString::number(leitura.linhas.size()));
        w.txtCdPro->setText(l.codigo);
        w.txtcfop->setText(cfop);
        w.txtQtde->setText(vb::CStr(l.qtde));
        w.txtvru->setText(vb::CStr(l.valor));
        w.txtvrt->setText(vb::CStr(l.valor * l.qtde));
        if (w.CdBarraItem.isEmpty()) {
            dlg::MsgBox(QStringLiteral("ERRO!\rProduto não encontrado: ") + l.codigo + QStringLiteral(" (linha ") +
                            QString::number(l.numero) + u')' + nadaMudou,
                        dlg::vbCritical, kAtencao);
            return false;
        }
        std::optional<double> aliqSt = 0.0;
        if (w.txtcalc->text().mid(1, 1) == QLatin1String("1") && TaxaCampo(w.txtiva) > 0 &&
            saida::ComIcmsSt(w.txtST->text()))
            aliqSt = saida::AliquotaIcmsSt(*saida::BancoDados(), w.txtufemite->text(), w.txtufcli->text(),
                                            w.txtncm->text());
        if (!aliqSt) {
            dlg::MsgBox(saida::SemAliquotaIcmsSt(w.txtufcli->text()) + nadaMudou, dlg::vbCritical, kAtencao);
            return false;
        }
        itens << ItemDaEntrada(w, l, cfop, *aliqSt, &avisos);
    }

    progresso(QStringLiteral("Aguarde... incluindo os itens na nota"));
    try {
        if (const QString recusa = SubstituiItensNota(w.txtSerie->text(), w.txtnfnr->text(), itens); !recusa.isEmpty()) {
            dlg::MsgBox(recusa + nadaMudou, dlg::vbExclamation, kAtencao);
            return false;
        }
    } catch (const db::DbError& e) {
        w.Data7.Refresh();
        dlg::MsgBox(QStringLiteral("Erro ao incluir os itens do inventário: ") + e.message() + nadaMudou,
                    dlg::vbCritical, kAtencao);
        return false;
    }
    w.Data7.Refresh();
    LimpaEntrada(w);
    avisos.removeDuplicates();
    dlg::MsgBox(QStringLiteral("Concluído!") + (avisos.isEmpty() ? QString() : QStringLiteral("\n\n") + avisos.join(QStringLiteral("\n\n"))),
                dlg::vbInformation, QStringLiteral("Atenção"));
    return true;
}

}  // namespace pedidos
