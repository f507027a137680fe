// Service items, the value boxes of the item being keyed, the invoice totals, and the freight,
// other expenses and discount spread over the product items.
#include "invoice/frmsaida.h"

#include "invoice/impostos_item.h"
#include "invoice/saida_quadro.h"
#include "invoice/totais_nota.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/frmmsg.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

using dlg::MsgBox;

using dlg::kATENCAO;

using totais::Moeda;

// The box rewritten in the workstation's currency format; a text that is no number stays.
void FormataMoeda(QLineEdit* caixa)
{
    // The text is parsed once and the result used for the rewrite. A refused text gives no sign
    // here, so the handlers that must reject it test the box again after this call.
    if (const auto v = vb::NumeroDigitado(caixa->text()))
        caixa->setText(Moeda(*v));
}

// Pads with forty spaces and then cuts at forty, so a short name and an overlong one both come out
// at exactly 40 characters. That fixed width puts the bar of the combo text at position 41 and the
// service code from position 42, where the Mid calls below read it.
QString Ajusta40(const QString& nome)
{
    return vb::Left(nome + vb::Space(40), 40);
}

QString TextoServico(QComboBox* c) { return c->currentText(); }

// Every row of a record source, read afresh.
template <class Linha, class Leitor>
std::vector<Linha> LeLinhas(saida::ControleDados& dados, Leitor le)
{
    std::vector<Linha> linhas;
    // A refresh that fails and a source with no rows both give an empty list, so the caller cannot
    // tell one from the other.
    if (!dados.Refresh())
        return linhas;
    db::Recordset& rs = dados.Recordset();
    if (rs.RecordCount() == 0)
        return linhas;
    // The walk ends with the shared record set at its end. Whoever uses the same control
    // afterwards has to go back with MoveFirst before reading a row.
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        linhas.push_back(le(rs));
    return linhas;
}

}  // namespace

void frmsaida::ligaEventosTotais()
{
    // Typing a code and picking a service from the list meet in the same lookup: the list's
    // handler writes the code into txtcdsrv, and the change of that box fills the rest.
    onChange(txtcdsrv, [this] { txtcdsrv_Change(); });
    connect(txtdssrv, &QComboBox::activated, this, [this](int) { txtdssrv_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command18, &QPushButton::clicked, this, [this] { Command18_Click(); });

    // Fields that only take the focus colours.
    for (QWidget* w : {static_cast<QWidget*>(txtcdsrv), static_cast<QWidget*>(txtrbcicms),
                       static_cast<QWidget*>(txtqtdesrv), static_cast<QWidget*>(txtqtdev),
                       static_cast<QWidget*>(txtvrt)})
        markFocus(w);
    onGotFocus(txtQtde, [this] { SetFocusColour(txtQtde); });
    onLostFocus(txtQtde, [this] { txtQtde_LostFocus(); });
    onGotFocus(txtvru, [this] { txtvru_GotFocus(); });
    onLostFocus(txtvru, [this] { txtvru_LostFocus(); });
    onGotFocus(txtvrusrv, [this] { SetFocusColour(txtvrusrv); });
    onLostFocus(txtvrusrv, [this] { txtvrusrv_LostFocus(); });
    onGotFocus(txtvrfrete, [this] { SetFocusColour(txtvrfrete); });
    onLostFocus(txtvrfrete, [this] { txtvrfrete_LostFocus(); });
    onLostFocus(txtoutrasdesp, [this] { txtoutrasdesp_LostFocus(); });
    onLostFocus(txtvrseg, [this] { txtvrseg_LostFocus(); });
    onLostFocus(txtvrdesc, [this] { txtvrdesc_LostFocus(); });
    onLostFocus(txtvdesc, [this] { txtvdesc_LostFocus(); });
}

// ---- Service items -----------------------------------------------------------------------

void frmsaida::txtcdsrv_Change()
{
    // Looks the keyed code up in the services and fills the description, unit and rates from the
    // row found. Without a match those boxes are emptied, so a service shown in txtdssrv stands
    // for a code that was found, and Command4_Click relies on that when it reads the code back
    // from there.
    const QString codigo = txtcdsrv->text();
    bool achou = false;
    // The services are opened at the first code keyed and stay open for the later ones. The
    // default query is set if no record source was defined before.
    if (!Data3.Aberto()) {
        if (Data3.RecordSource().isEmpty())
            Data3.Define(QStringLiteral("select * from servicos"));
        Data3.Refresh();
    }
    if (Data3.Aberto()) {
        db::Recordset& rs = Data3.Recordset();
        try {
            // A code with the engine's wildcards is a pattern; a plain code is an equality,
            // looked up through the key.
            static const QRegularExpression curingas(QStringLiteral("[*?#\\[]"));
            if (codigo.contains(curingas)) {
                rs.FindFirst(QStringLiteral("jetlike(cdsrv, ?)"), {codigo});
                achou = !rs.NoMatch();
            } else {
                bool ok = false;
                const qlonglong n = codigo.toLongLong(&ok);
                // The number must print back exactly as it was keyed. "7" is searched as 7, while
                // "007" or "+7" also parse to 7 but differ as text and count as not found.
                if (ok && QString::number(n) == codigo) {
                    rs.FindFirst(QStringLiteral("cdsrv = ?"), {n});
                    achou = !rs.NoMatch();
                }
            }
        } catch (const db::DbError&) {
            // A failed search is treated as a miss: the boxes are cleared and no message
            // interrupts the typing.
            achou = false;
        }
        if (achou) {
            // The text is built as 40 characters of name, the bar, then the code. Changing this
            // layout means changing the Mid positions in txtdssrv_Click and Command4_Click as
            // well.
            txtdssrv->setEditText(Ajusta40(rs["nmsrv"].toString()) + QStringLiteral("|") +
                                  rs["cdsrv"].toString());
            Text1->setText(rs["lc"].toString());
            Text2->setText(vb::CStr(rs["pis"].value()));
            Text3->setText(vb::CStr(rs["cofins"].value()));
            txtunsrv->setText(rotinas::TiraAcentos(rs["un"].toString()));
        }
    }
    if (!achou) {
        Text1->clear();
        Text2->clear();
        Text3->clear();
        txtdssrv->setEditText(QString());
        txtunsrv->clear();
    }
    // These boxes belong to the item being keyed, not to the service's record, so they are emptied
    // on every change of code, found or not. Otherwise the price or CFOP keyed for one service
    // could be saved with the next.
    txtiss->clear();
    txtcalcimp->clear();
    txtcfopsrv->clear();
    txtqtdesrv->clear();
    txtvrusrv->clear();
}

void frmsaida::txtdssrv_Click()
{
    // Positions count from 1: 40 for the name, 41 for the bar, so the code starts at 42. Writing
    // it into txtcdsrv sets off txtcdsrv_Change, which does the actual loading.
    txtcdsrv->setText(vb::Mid(TextoServico(txtdssrv), 42, 50));
}

// Saves the service being keyed as a row of nf_corpo. The checks come first and each leaves with
// the boxes untouched, so the clerk can correct and press again; the boxes are emptied after the
// row and the invoice totals have been committed.
void frmsaida::Command4_Click()
{
    // The flags are shared with the product CFOP: the service is saved with the flags of its
    // own CFOP, whichever field changed last.
    try {
        // Must come before the checks below, which read CfopEstado and CfopVenda, and before the
        // row is filled from the other flags.
        CarregaFlagsCfop(txtcfopsrv->text());
    } catch (const db::DbError& e) {
        MsgBox(QStringLiteral("Erro ao consultar o CFOP: ") + e.message(), dlg::vbCritical, kATENCAO);
        return;
    }
    // The code is taken from the description's text, not from txtcdsrv. A lookup that missed has
    // emptied that text, so the numeric test below also refuses a code that matches no service.
    const QString codigo = vb::Mid(TextoServico(txtdssrv), 42, 50);
    if (txtcfopsrv->text().isEmpty() || !vb::IsNumeroDigitado(txtvrusrv->text()) ||
        !vb::IsNumeroDigitado(txtqtdesrv->text()) || !vb::IsNumeroDigitado(txtiss->text()) || !vb::IsNumeroDigitado(txtibt->text()) ||
        !vb::IsNumeroDigitado(txtvdesc->text()) || !vb::IsNumeric(codigo) || !vb::IsNumeric(CfopEstado) ||
        !vb::IsNumeric(CfopVenda)) {
        MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    if (notaFechada())
        return;
    Data7.Refresh();

    const QString ufCli = vb::Trim(txtufcli->text());
    const QString ufEmite = vb::Trim(txtufemite->text());
    // Flag "0" demands that client and issuer are in the same state, "1" that they differ, and any
    // other value is refused. With both in SP, a CFOP flagged "0" passes and one flagged "1" does
    // not.
    const bool cfopOk = (CfopEstado == QStringLiteral("0") && ufCli == ufEmite) ||
                        (CfopEstado == QStringLiteral("1") && ufCli != ufEmite);
    if (!cfopOk) {
        MsgBox(QStringLiteral("ATENÇÃO !!! DIVERGÊNCIA DE CFOP!!!"), dlg::vbCritical, kATENCAO);
        return;
    }

    // Paper invoices hold a limited number of items: the products already on it, the
    // services already on it and this one.
    const auto nfIni = settings::Lines(Var.PastaDados, QStringLiteral("nf.ini"));
    // The first line of nf.ini holds the limit, and a second line starting with "00" switches the
    // check off. A missing file, fewer than two lines or a limit that is not numeric also means no
    // limit.
    if (nfIni && nfIni->size() >= 2 && vb::Left(nfIni->at(1), 2) != QStringLiteral("00")) {
        const QString limite = vb::Trim(nfIni->at(0));
        int servicos = 0;
        if (Data8.Refresh())
            servicos = Data8.Recordset().RecordCount();
        // The 1 is the service about to be saved. With a limit of 10, seven products and two
        // services give 7 + 2 + 1 = 10 and pass; a third service already saved would make 11 and
        // be refused.
        if (vb::IsNumeric(limite) &&
            saida::ValorTexto(txtlitemprod->text()) + servicos + 1 > vb::CDbl(limite)) {
            MsgBox(QStringLiteral("Quantidade de itens permitido na nf atingido!"),
                   dlg::vbCritical, kATENCAO);
            return;
        }
    }

    // The quantity as the NF-e carries it (four decimals), and the value in cents from it, so
    // that the request's quantity times its unit price gives its value.
    const double vru = vb::CNumeroDigitado(txtvrusrv->text());
    const double qtde = saida::QuantidadeItem(vb::CNumeroDigitado(txtqtdesrv->text()));
    const double ibt = vb::CNumeroDigitado(txtibt->text());
    // For example, 1.25 at 9.99 gives 12.4875, kept as 12.49. The discount check, the service
    // taxes and the vrt column work from this rounded figure.
    const double vrt = saida::Centavos(vru * qtde);
    // A discount beyond the service's value leaves the note's total below zero.
    if (const double desconto = vb::CNumeroDigitado(txtvdesc->text()); desconto > vrt) {
        MsgBox(QStringLiteral("O Desconto (%1) é maior que o valor do serviço (%2)! Informe um desconto até o valor "
                              "do serviço.")
                   .arg(Moeda(desconto), Moeda(vrt)),
               dlg::vbExclamation, kATENCAO);
        txtvdesc->setFocus();
        return;
    }
    // The option's first character decides: a text starting with "1" has the ISS calculated, any
    // other, including an empty one, does not.
    const bool calcIss = vb::Left(txtcalcimp->text(), 1) == QStringLiteral("1");
    // The PIS and COFINS rates come from Text2 and Text3, which txtcdsrv_Change filled from the
    // service's record, so the lookup must have run for the code being saved.
    const saida::ImpostosServico impostos =
        saida::CalculaImpostosServico(vrt, calcIss, vb::CNumeroDigitado(txtiss->text()), saida::ValorTexto(Text2->text()),
                                      saida::ValorTexto(Text3->text()), txtdte->date());

    Var.InfAdicionalItem = rotinas::TiraAcentos(Var.InfAdicionalItem);
    txtdssrv->setEditText(rotinas::TiraAcentos(TextoServico(txtdssrv)));

    try {
        auto banco = saida::BancoDados();
        db::Transaction t(banco);
        // The condition matches no row, so the record set opens empty with the table's columns and
        // serves just to append.
        db::Recordset rs = banco->OpenRecordset(QStringLiteral("select * from nf_corpo where 1 = 0"));
        rs.AddNew();
        rs["nfnr"] = txtnfnr->text();
        rs["serie"] = txtSerie->text();
        rs["ok"] = "N";
        rs["exigiss"] = vb::Left(txtexiss->currentText(), 1);
        rs["incfisciss"] = vb::Left(txtincfisc->currentText(), 1);
        rs["dte"] = db::DateIso(txtdte->date());
        rs["ncm"] = "00";
        rs["cf"] = "1 - Sim";
        // The whole IBT rate goes to the municipal part, with the state and federal parts at zero,
        // so the three parts add up to peribt.
        rs["peribt"] = ibt;
        rs["pIbtEstado"] = 0;
        rs["pIbtFed"] = 0;
        rs["pIbtMun"] = ibt;
        // Worked from price, rate and quantity and rounded once at the end: 100.00 at 8 percent
        // for 2 units gives 16.00.
        rs["vrimp"] = saida::Centavos(vru * ibt / 100 * qtde);
        rs["st"] = "040";
        rs["dts"] = db::DateIso(txtdts->date());
        rs["lc"] = Text1->text();
        rs["infocompl"] = vb::Trim(Var.InfAdicionalItem);
        // The mark that keeps this row out of the spreads and the discount below, which take rows
        // marked "P".
        rs["tipoprod"] = "S";
        rs["cdpro"] = txtcdsrv->text();
        rs["cdbarra"] = txtcdsrv->text();
        rs["dspro"] = vb::Left(TextoServico(txtdssrv), 40);
        rs["un"] = txtunsrv->text();
        rs["cfop"] = txtcfopsrv->text();
        // A service row carries no ICMS, ICMS-ST or IPI, so their rates, bases and values are
        // written as zeros.
        for (const char* c : {"Icms", "calcicms", "bcicms", "vricms", "calcst", "bcicmsst",
                              "vricmsst", "ipi", "calcipi", "vripi"})
            rs[c] = 0;
        rs["calciss"] = vb::Left(txtcalcimp->text(), 1);
        rs["iss"] = vb::CNumeroDigitado(txtiss->text());
        rs["vriss"] = impostos.vriss;
        rs["pis"] = impostos.pis;
        rs["cofins"] = impostos.cofins;
        rs["movest"] = 0;
        rs["tipop"] = CfopTipo;
        rs["vda"] = CfopVenda;
        rs["retrem"] = CfopRetrem;
        rs["rement"] = CfopRement;
        rs["PPIS"] = saida::ValorTexto(Text2->text());
        rs["PCOFINS"] = saida::ValorTexto(Text3->text());
        rs["qtde"] = qtde;
        rs["vru"] = vru;
        rs["vrt"] = vrt;
        // Freight, insurance and other expenses are shared among product rows, so a service starts
        // with none and the spreads leave it that way. Its discount is the one keyed in txtvdesc.
        rs["VRFRETE"] = 0;
        rs["VRSEG"] = 0;
        rs["VRDESC"] = vb::CNumeroDigitado(txtvdesc->text());
        rs["VROUT"] = 0;
        rs.Update();
        // Runs after Update and before Commit, so the invoice's totals take in the new row and
        // both are confirmed together. An error in either goes to the handler without reaching the
        // Commit.
        totais::GravaTotaisNota(*banco, txtSerie->text(), txtnfnr->text(),
                                totais::PesosDosItens(*banco, txtSerie->text(), txtnfnr->text()));
        t.Commit();
    } catch (const db::DbError& e) {
        MsgBox(QStringLiteral("Erro ao gravar o serviço: ") + e.message(), dlg::vbCritical,
               kATENCAO);
        return;
    }

    // Has to follow the commit: it reads the saved items and the invoice row again to refresh the
    // boxes.
    SegueItens();

    txtcdsrv->setText(QString());
    txtcdsrv_Change();  // also when the code was already empty
    txtdssrv->setEditText(QString());
    txtunsrv->clear();
    txtcalcimp->clear();
    txtiss->clear();
    txtqtdesrv->clear();
    txtvrusrv->clear();
    txtcfopsrv->clear();
    // A space fails the IsNumeric tests above, so flags left over from this item cannot pass for
    // those of the next one before its CFOP has been loaded.
    CfopTipo = QStringLiteral(" ");
    CfopEstado = QStringLiteral(" ");
    // IBT and discount go back to "0" and not to blank, because the save demands a number in both;
    // a blank would stop a service that has neither with "Dados incompletos!".
    txtibt->setText(QStringLiteral("0"));
    txtvdesc->setText(QStringLiteral("0"));
    CfopVenda = QStringLiteral(" ");
    CfopRetrem = QStringLiteral(" ");
    CfopRement = QStringLiteral(" ");
    txtcdsrv->setFocus();
}

// ---- Value boxes of the item being keyed -------------------------------------------------

namespace {

// The item value of the boxes: the unit price times the quantity as the NF-e carries it.
QString ValorDoItem(const QString& unitario, const QString& quantidade)
{
    // Does no checking of its own: the callers first confirm that both texts are numbers. The
    // result is text in the currency format, ready for the box.
    return Moeda(vb::CNumeroDigitado(unitario) * saida::QuantidadeItem(vb::CNumeroDigitado(quantidade)));
}

}  // namespace

void frmsaida::txtQtde_LostFocus()
{
    SetWindowColour(txtQtde);
    // While either box holds no number the item value is left as it was, without a message, since
    // the unit price may not have been keyed yet. txtvru_LostFocus is the stricter one and clears
    // it.
    if (vb::IsNumeroDigitado(txtvru->text()) && vb::IsNumeroDigitado(txtQtde->text()))
        txtvrt->setText(ValorDoItem(txtvru->text(), txtQtde->text()));
}

void frmsaida::txtvru_GotFocus()
{
    SetFocusColour(txtvru);
    // Selects from the cursor to the end, so typing replaces what follows the cursor. With the
    // cursor at the start that is the whole price; a length past the end is cut by the line edit.
    txtvru->setSelection(txtvru->cursorPosition(), txtvru->text().length());
}

void frmsaida::txtvru_LostFocus()
{
    // At least two and at most six decimals: 1.5 is shown with two and 1.2345678 becomes 1.234568.
    // This comes before the multiplication, so the item value is worked from the price as shown.
    if (vb::IsNumeroDigitado(txtvru->text()))
        txtvru->setText(vb::Format(QVariant(vb::CNumeroDigitado(txtvru->text())),
                                   QStringLiteral("#######0.00####")));
    if (vb::IsNumeroDigitado(txtvru->text()) && vb::IsNumeroDigitado(txtQtde->text())) {
        txtvrt->setText(ValorDoItem(txtvru->text(), txtQtde->text()));
    } else {
        // The old value is cleared before the message, so it does not stay beside a price or
        // quantity it no longer matches.
        txtvrt->clear();
        MsgBox(QStringLiteral("Qtde ou Valor Unitário do Produto incorreto!"), dlg::vbExclamation,
               kATENCAO);
    }
    SetWindowColour(txtvru);
}

void frmsaida::txtvrusrv_LostFocus()
{
    FormataMoeda(txtvrusrv);
    // Tests after the formatting: a valid price is still a number in its new form, and an invalid
    // one was left as typed for the clerk to correct.
    if (!vb::IsNumeroDigitado(txtvrusrv->text()))
        MsgBox(QStringLiteral("Valor unitário do serviço incorreto!"), dlg::vbExclamation, kATENCAO);
    SetWindowColour(txtvrusrv);
}


void frmsaida::txtvrdesc_LostFocus()
{
    FormataMoeda(txtvrdesc);
    if (!vb::IsNumeroDigitado(txtvrdesc->text())) {
        MsgBox(QStringLiteral("Valor do desconto incorreto!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    // The totals are worked from the saved rows and write txtvrdesc again, so a figure typed here
    // is not shared over the items. Command18_Click is what writes a discount into the product
    // rows.
    CalculaTotais();
}

void frmsaida::txtvdesc_LostFocus()
{
    // This discount belongs to the service still being keyed, so no totals are worked here;
    // Command4_Click checks it against the service's value and saves it.
    FormataMoeda(txtvdesc);
    if (!vb::IsNumeroDigitado(txtvdesc->text()))
        MsgBox(QStringLiteral("Valor do desconto no serviço incorreto!"), dlg::vbExclamation,
               QStringLiteral("Atenção"));
}

// ---- Spreading over the product items ----------------------------------------------------

namespace {

// What a spread came to: done, no value to spread over (nothing changed), or the clerk kept the
// copied rows as they were (nothing changed).
enum class Rateio { Feito, SemBase, Recusado };

// Spreads an amount over the product rows of the record set in proportion to unit price
// times quantity, into the column named, records whether the share is in the ICMS base
// (destacar, in the column naBase; none for a share the base always holds), and taxes every row
// again from all of its shares as the owner of the invoice's values retaxes a saved row. The
// shares add up to the amount exactly (Rateia). Where the spread changes the taxed value of rows
// whose taxes were copied (a mirror's, a return's), the clerk is asked first (parcela names the
// share), No by default.
Rateio Espalha(db::Recordset& rs, const char* coluna, const char* naBase, double valor, bool destacar,
               const QString& serie, const QString& nfnr, const QString& parcela)
{
    // Reads whichever row the record set stands on, so its answer changes as the loops move. The
    // case of the letter does not matter.
    auto produto = [&] { return rs["tipoprod"].toString().compare(QStringLiteral("P"), Qt::CaseInsensitive) == 0; };
    // One weight for each row, with zero for rows that are not products, so that a position in the
    // list matches a position in the record set. The two later walks count every row for the same
    // reason, including those they skip.
    std::vector<double> pesos;
    if (rs.RecordCount() > 0)
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            pesos.push_back(produto() ? rs["vru"].toDouble() * rs["qtde"].toDouble() : 0.0);
    double soma = 0;
    for (double p : pesos)
        soma += p;
    // Covers an empty record set, rows without products and products worth zero, so that Rateia is
    // not asked to divide by a total of nothing.
    if (soma == 0)
        return Rateio::SemBase;
    // With an amount of 20.00 over weights of 100 and 300, the shares are 5.00 and 15.00.
    const std::vector<double> partes = totais::Rateia(valor, pesos);

    auto banco = saida::BancoDados();
    const auto contexto = saida::ContextoDaNota(*banco, serie, nfnr);
    const QString nome = QString::fromLatin1(coluna);
    QStringList mudam;
    size_t i = 0;
    // A trial pass that edits nothing: each product's saved shares are loaded, the one being
    // spread is replaced, and the copied rows whose taxes would change are collected for the
    // question.
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++i) {
        if (!produto())
            continue;
        saida::ParcelasItem p = saida::ParcelasDaLinha(rs);
        if (nome == QLatin1String("VRFRETE")) {
            p.frete = partes[i];
            p.freteNaBase = destacar;
        } else if (nome == QLatin1String("VROUT")) {
            p.outras = partes[i];
            p.outrasNaBase = destacar;
        } else {
            p.seguro = partes[i];
        }
        if (const QString linha = saida::CopiadaQueMuda(rs, *banco, contexto, p); !linha.isEmpty())
            mudam << linha;
    }
    // Asked before the transaction opens, so nothing is held while the clerk decides, and a
    // refusal leaves without a row having been edited.
    if (!mudam.isEmpty() && dlg::MsgBox(saida::AvisoCopiadosNoRateio(parcela, mudam),
                                        dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                                        kATENCAO) != dlg::vbYes)
        return Rateio::Recusado;

    db::Transaction tr(banco);
    // The index starts again with the rows. It advances in the loop header, so a skipped row still
    // uses up its place and the next product gets its own share.
    i = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++i) {
        if (!produto())
            continue;
        rs.Edit();
        // The share and its mark must be in the row before RetaxaLinhaGravada, which works the
        // taxes out from what the row holds, and Update has to come after it to save both.
        rs[coluna] = partes[i];
        if (naBase)
            rs[naBase] = destacar ? "S" : "N";
        saida::RetaxaLinhaGravada(rs, *banco, contexto);
        rs.Update();
    }
    // Inside the transaction and after the last row, so the invoice's totals and the items' shares
    // change together.
    totais::GravaTotaisNota(*banco, serie, nfnr);
    tr.Commit();
    return Rateio::Feito;
}

// What the rows of the record set carry in the column, to the cent.
double Espalhado(db::Recordset& rs, const char* coluna)
{
    double soma = 0;
    if (rs.RecordCount() > 0)
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            soma += rs[coluna].toDouble();
    // Adding fractions in binary leaves residues, such as 0.1 + 0.2 not being exactly 0.3.
    // Rounding to cents lets SemMudanca compare the sum with the box by plain equality.
    return vb::RoundHalfUp(soma, 2);
}

// A box that shows what the product items already carry in the column, each marked as the
// clerk answered (destacar, in naBase; none for a share always in the base): nothing to spread.
bool SemMudanca(double valor, db::Recordset& rs, const char* coluna, const char* naBase = nullptr,
                bool destacar = true)
{
    if (vb::RoundHalfUp(valor, 2) != Espalhado(rs, coluna))
        return false;
    // An equal amount is not enough. Freight of 50.00 saved as part of the base and now answered
    // No must be spread again, so that the marks and the taxes change.
    if (naBase && rs.RecordCount() > 0)
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs["tipoprod"].toString().compare(QStringLiteral("P"), Qt::CaseInsensitive) == 0 &&
                saida::ParcelaNaBase(rs[naBase].toString()) != destacar)
                return false;
    return true;
}

const QString kSemBase =
    QStringLiteral("Nota sem valor de produtos! Não é possível ratear o valor informado.");

}  // namespace

// The insurance the buyer pays is spread over the saved items as the freight is, and is always
// in their ICMS and IPI bases (LC 87/96 art. 13 § 1º II a; RIPI art. 190 § 1º): no question.
void frmsaida::txtvrseg_LostFocus()
{
    FormataMoeda(txtvrseg);
    if (!vb::IsNumeroDigitado(txtvrseg->text())) {
        MsgBox(QStringLiteral("Valor do seguro incorreto!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    // Checked before anything is read or spread: on a closed invoice the box is formatted and the
    // items stay as they are.
    if (notaFechada())
        return;
    const double seguro = vb::CNumeroDigitado(txtvrseg->text());
    try {
        const bool linhas = Data7.Refresh();
        // Passing through a box of zero on an invoice whose items carry no insurance changes nothing,
        // nor one that shows what they carry.
        const double espalhado = linhas ? Espalhado(Data7.Recordset(), "VRSEG") : 0.0;
        // The first test also covers a failed refresh with zero in the box. With a failed refresh
        // and an amount above zero, the code goes on and reports that there is nothing to spread
        // over.
        if ((seguro == 0 && espalhado == 0) || (linhas && SemMudanca(seguro, Data7.Recordset(), "VRSEG"))) {
            CalculaTotais();
            return;
        }
        const Rateio r = linhas ? Espalha(Data7.Recordset(), "VRSEG", nullptr, seguro, true, txtSerie->text(),
                                          txtnfnr->text(), QStringLiteral("o seguro"))
                                : Rateio::SemBase;
        // Leaves without working the totals again, which would replace the amount the clerk has
        // just typed.
        if (r == Rateio::SemBase) {
            MsgBox(kSemBase, dlg::vbExclamation, kATENCAO);
            return;
        }
        // Puts back the insurance the items carried before the attempt, since a refusal left the
        // rows unchanged.
        if (r == Rateio::Recusado)
            txtvrseg->setText(Moeda(espalhado));
    } catch (const db::DbError& e) {
        MsgBox(QStringLiteral("Erro ao ratear o seguro: ") + e.message(), dlg::vbCritical, kATENCAO);
    } catch (const vb::Error&) {
        // For a figure that reads as a number but is refused while being shared out.
        MsgBox(QStringLiteral("Valor do seguro incorreto!"), dlg::vbExclamation, kATENCAO);
    }
    CalculaTotais();
}

void frmsaida::txtvrfrete_LostFocus()
{
    FormataMoeda(txtvrfrete);
    if (!vb::IsNumeroDigitado(txtvrfrete->text())) {
        MsgBox(QStringLiteral("Valor do frete incorreto!"), dlg::vbExclamation, kATENCAO);
        // The box took the focus colour on entry, so each way out of this handler has to give the
        // window colour back.
        SetWindowColour(txtvrfrete);
        return;
    }
    // The freight is spread over the saved items.
    if (notaFechada()) {
        SetWindowColour(txtvrfrete);
        return;
    }
    // Asked before the comparison because the answer is part of it: the same amount with a
    // different mark is a change. No is the default button.
    const bool destacar =
        MsgBox(QStringLiteral("Destacar no ICMS?"),
               dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
               QStringLiteral("AtençãO")) == dlg::vbYes;
    // The box passed through, showing what the items carry, answered as they are marked.
    try {
        if (Data7.Refresh() &&
            SemMudanca(vb::CNumeroDigitado(txtvrfrete->text()), Data7.Recordset(), "VRFRETE", "bcfrete", destacar)) {
            CalculaTotais();
            SetWindowColour(txtvrfrete);
            return;
        }
    } catch (const db::DbError&) {
    }

    // Stays at zero when the refresh fails, when there are no items and when their quantities add
    // up to zero. In these cases the freight is refused and its box goes back to zero.
    double quantidades = 0;
    if (Data7.Refresh()) {
        db::Recordset& rs = Data7.Recordset();
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                quantidades += rs["qtde"].toDouble();
    }
    if (quantidades == 0) {
        MsgBox(QStringLiteral("Erro! Nota não gera financeiro. Porém não e possivel gerar despesas "
                              "adicionais!"),
               dlg::vbExclamation, QStringLiteral("Atenção"));
        txtvrfrete->setText(Moeda(0));
        CalculaTotais();
        SetWindowColour(txtvrfrete);
        return;
    }
    try {
        // Read before the spread, so that a refusal can show again what the items carry.
        // CalculaTotais does not write txtvrfrete, which makes this the step that restores it.
        const double antes = Espalhado(Data7.Recordset(), "VRFRETE");
        // The products' total is taken from its box, which CalculaTotais fills, so this check
        // depends on the totals having been worked for the items now saved.
        const Rateio r = saida::ValorTexto(txtvrtlprodf->text()) == 0
                             ? Rateio::SemBase
                             : Espalha(Data7.Recordset(), "VRFRETE", "bcfrete", vb::CNumeroDigitado(txtvrfrete->text()),
                                       destacar, txtSerie->text(), txtnfnr->text(), QStringLiteral("o frete"));
        if (r == Rateio::SemBase) {
            MsgBox(kSemBase, dlg::vbExclamation, kATENCAO);
            SetWindowColour(txtvrfrete);
            return;
        }
        if (r == Rateio::Recusado)
            txtvrfrete->setText(Moeda(antes));
    } catch (const db::DbError& e) {
        MsgBox(QStringLiteral("Erro ao ratear o frete: ") + e.message(), dlg::vbCritical, kATENCAO);
    } catch (const vb::Error&) {
        MsgBox(QStringLiteral("Valor do frete incorreto!"), dlg::vbExclamation, kATENCAO);
    }
    CalculaTotais();
    SetWindowColour(txtvrfrete);
}

void frmsaida::txtoutrasdesp_LostFocus()
{
    FormataMoeda(txtoutrasdesp);
    if (!vb::IsNumeroDigitado(txtoutrasdesp->text())) {
        MsgBox(QStringLiteral("Valor de outras despesas incorreto!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    if (notaFechada())
        return;
    const bool destacar =
        MsgBox(QStringLiteral("Destacar no ICMS?"),
               dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
               QStringLiteral("AtençãO")) == dlg::vbYes;
    // A database error in this comparison is passed over: the spread below is then tried, and its
    // own handler reports the error if it happens again.
    try {
        if (Data7.Refresh() &&
            SemMudanca(vb::CNumeroDigitado(txtoutrasdesp->text()), Data7.Recordset(), "VROUT", "bcout", destacar)) {
            CalculaTotais();
            return;
        }
    } catch (const db::DbError&) {
    }
    try {
        // The box is tested first, so with a products' total of zero the items are not read and
        // the result is the "nothing to spread over" message.
        const bool linhas = saida::ValorTexto(txtvrtlprodf->text()) != 0 && Data7.Refresh();
        const double antes = linhas ? Espalhado(Data7.Recordset(), "VROUT") : 0.0;
        const Rateio r = linhas ? Espalha(Data7.Recordset(), "VROUT", "bcout",
                                          vb::CNumeroDigitado(txtoutrasdesp->text()), destacar, txtSerie->text(),
                                          txtnfnr->text(), QStringLiteral("as outras despesas"))
                                : Rateio::SemBase;
        if (r == Rateio::SemBase) {
            MsgBox(kSemBase, dlg::vbExclamation, kATENCAO);
            return;
        }
        // CalculaTotais below writes this box again from the saved rows, so after a refusal both
        // steps lead back to the amount the items already had.
        if (r == Rateio::Recusado)
            txtoutrasdesp->setText(Moeda(antes));
    } catch (const db::DbError& e) {
        MsgBox(QStringLiteral("Erro ao ratear as despesas: ") + e.message(), dlg::vbCritical,
               kATENCAO);
    } catch (const vb::Error&) {
        MsgBox(QStringLiteral("Valor de outras despesas incorreto!"), dlg::vbExclamation, kATENCAO);
    }
    CalculaTotais();
}

// Shares a discount, keyed as money or as a percentage, over the sale items. Everything that can
// be refused is settled before the first row is edited: the tab, the closed invoice, the figure,
// the base and the copied rows.
void frmsaida::Command18_Click()
{
    // With the tab disabled the command does nothing and gives no message; with the tab enabled
    // but another one showing, the clerk is told.
    if (!SSTab1->isTabEnabled(3))
        return;
    if (SSTab1->currentIndex() != 3) {
        MsgBox(QStringLiteral("F7 não pode ser acionado aqui!"), dlg::vbInformation,
               QStringLiteral("Atenção"));
        return;
    }
    if (notaFechada())
        return;
    if (saida::ValorTexto(txtvrtlprod->text()) <= 0) {
        MsgBox(QStringLiteral("NF não possui produtos! Portanto não e possivel efetuar o desconto!"),
               dlg::vbExclamation, kATENCAO);
        SSTab1->setCurrentIndex(3);
        return;
    }
    const std::optional<QString> tipo = dlg::InputBoxEx(
        QStringLiteral("*** ATENÇÃO ***\rINDIQUE O TIPO DO DESCONTO!\r1 - PARA DESCONTO EM "
                       "DINHEIRO\r2 - PARA DESCONTO EM PERCENTUAL"),
        QStringLiteral("DESCONTO"), QStringLiteral("2"));
    // The percentage is taken for the exact answer "2", which is the one offered; anything else
    // goes on to the question for an amount in money.
    const bool percentual = tipo && *tipo == QStringLiteral("2");
    double figura = 0;
    if (percentual) {
        const QString r = dlg::InputBox(
            QStringLiteral("*** ATENÇÃO ***\rDesconto em percentual sobre o valor total dos "
                           "produtos.\rInforme o percentual de desconto:"),
            QStringLiteral("Desconto em percentual sobre o valor total dos produto"));
        if (!vb::IsNumeroDigitado(r)) {
            MsgBox(QStringLiteral("Percentual informado incorreto!"), dlg::vbCritical, kATENCAO);
            return;
        }
        figura = vb::CNumeroDigitado(r);
        // Exactly 10 passes without a question; 10.5 has to be confirmed, with No as the default.
        if (figura > 10 &&
            MsgBox(QStringLiteral("ATENÇÃO --- PERCENTUAL DE DESCONTO ACIMA DE 10 (DEZ) PORCENTO!"
                                  "\r\nDeseja continuar mesmo assim?"),
                   dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kATENCAO) != dlg::vbYes)
            return;
    } else {
        const QString r = dlg::InputBox(
            QStringLiteral("*** ATENÇÃO ***\rDesconto em dinheiro sobre o valor total dos "
                           "produtos.\rInforme o valor do desconto:"),
            QStringLiteral("Desconto em dinheiro sobre o valor total dos produto"));
        if (!vb::IsNumeroDigitado(r)) {
            MsgBox(QStringLiteral("Valor informado incorreto!"), dlg::vbCritical, kATENCAO);
            return;
        }
        figura = vb::CNumeroDigitado(r);
    }

    // Base: the sale items (their CFOP's sale flag "1").
    auto venda = [](db::Recordset& rs) {
        // The first character of vda decides, so "1" counts whether or not more text follows it.
        // Products that went out under a CFOP without the sale flag get no discount and add
        // nothing to the base.
        return rs["tipoprod"].toString().compare(QStringLiteral("P"), Qt::CaseInsensitive) == 0 &&
               vb::Left(rs["vda"].toString(), 1) == QStringLiteral("1");
    };
    if (!Data7.Refresh())
        return;
    db::Recordset& rs = Data7.Recordset();
    std::vector<double> pesos;
    double base = 0;
    if (rs.RecordCount() > 0)
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            // The weight here is the row's saved value, where the spreads use price times
            // quantity. Rows that are not sales enter with zero, to keep the list in step with the
            // record set.
            const double v = venda(rs) ? rs["vrt"].toDouble() : 0.0;
            pesos.push_back(v);
            base += v;
        }
    if (base == 0) {
        MsgBox(QStringLiteral("NF não possui itens de venda! Portanto não e possivel efetuar o "
                              "desconto!"),
               dlg::vbExclamation, kATENCAO);
        return;
    }
    // The discount in cents, shared so that the items' discounts add up to it.
    const double valor = percentual ? vb::RoundHalfUp(base * figura / 100, 2) : figura;
    std::vector<double> partes;
    try {
        // Stands in its own block so that a figure the sharing refuses is reported as a wrong
        // entry, worded for the kind of discount chosen, before any row is touched.
        partes = totais::Rateia(valor, pesos);
    } catch (const vb::Error&) {
        MsgBox(percentual ? QStringLiteral("Percentual informado incorreto!") : QStringLiteral("Valor informado incorreto!"),
               dlg::vbCritical, kATENCAO);
        return;
    }
    // A discount beyond the goods it is shared over leaves the note's total below zero.
    if (valor > vb::RoundHalfUp(base, 2)) {
        MsgBox(QStringLiteral("O Desconto (%1) é maior que o valor dos produtos de venda (%2)! Informe um "
                              "desconto até o valor dos produtos.")
                   .arg(Moeda(valor), Moeda(base)),
               dlg::vbExclamation, kATENCAO);
        return;
    }
    try {
        auto banco = saida::BancoDados();
        const auto contexto = saida::ContextoDaNota(*banco, txtSerie->text(), txtnfnr->text());
        QStringList mudam;
        size_t i = 0;
        // The same trial as in Espalha, with the discount as the share that changes. No row is
        // edited until the clerk has accepted the list of copied rows.
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++i) {
            if (!venda(rs))
                continue;
            saida::ParcelasItem p = saida::ParcelasDaLinha(rs);
            p.desconto = partes[i];
            if (const QString linha = saida::CopiadaQueMuda(rs, *banco, contexto, p); !linha.isEmpty())
                mudam << linha;
        }
        // Declining leaves the command here, with rows, totals and boxes as they were.
        if (!mudam.isEmpty() &&
            MsgBox(saida::AvisoCopiadosNoRateio(QStringLiteral("o desconto"), mudam),
                   dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kATENCAO) != dlg::vbYes)
            return;
        db::Transaction tr(banco);
        i = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++i) {
            if (!venda(rs))
                continue;
            rs.Edit();
            // Set before the retaxing, which takes the discount from the row along with the other
            // shares.
            rs["VRDESC"] = partes[i];
            // Every tax from all of the item's shares: the freight and expenses in its base stay,
            // and the IPI and the ICMS-ST follow the discount as the ICMS does; a copied row keeps
            // what it copied.
            saida::RetaxaLinhaGravada(rs, *banco, contexto);
            rs.Update();
        }
        // Worked after the last row and before the commit, so the invoice's discount and that of
        // its items are confirmed as one.
        totais::GravaTotaisNota(*saida::BancoDados(), txtSerie->text(), txtnfnr->text());
        tr.Commit();
    } catch (const db::DbError& e) {
        MsgBox(QStringLiteral("Erro ao gravar o desconto: ") + e.message(), dlg::vbCritical,
               kATENCAO);
    }
    // Also reached after a database error, so the boxes are worked again from what is actually
    // saved.
    CalculaTotais();
    SSTab1->setCurrentIndex(3);
    txtcdtra->setFocus();
}

// ---- Totals ------------------------------------------------------------------------------

bool frmsaida::CalculaTotais()
{
    // Both sources are read afresh, so the totals follow what is saved and not what the boxes
    // show. This moves the record sets of Data7 and Data8; a loop over either must not call this
    // method midway.
    const auto produtos = LeLinhas<totais::LinhaProduto>(Data7, totais::LeProduto);
    const auto servicos = LeLinhas<totais::LinhaServico>(Data8, totais::LeServico);

    totais::Entradas e;
    e.ufcli = txtufcli->text();
    // Import tax is looked up for a client whose state is "EX", compared without regard to case or
    // spaces. If that query fails the tax counts as zero and the rest of the totals still come
    // out.
    if (vb::UCase(vb::Trim(e.ufcli)) == QStringLiteral("EX")) {
        try {
            e.impostoImportacao =
                totais::ImpostoImportacao(*saida::BancoDados(), txtSerie->text(), txtnfnr->text());
        } catch (const db::DbError&) {
            e.impostoImportacao = 0;
        }
    }
    e.form = txtform->text();
    e.msg2 = txtmsg2->toPlainText();
    e.abaTransporte = SSTab1->currentIndex() == 3;
    // Text5, Text6 and Text7 go in and are written back from the result below, as AliqCreditoSN
    // and ValorFaturar are, so each call starts from what the last one left.
    e.text5 = Text5->text();
    e.text6 = Text6->text();
    e.text7 = Text7->text();
    e.aliqCreditoSN = AliqCreditoSN;
    e.valorFaturar = ValorFaturar;
    const totais::Resultado r = totais::CalculaTotais(produtos, servicos, e);

    for (int i = 0; i < r.avisosSemGtin; ++i)
        dlg::Beep();
    // Taken before the check for completeness, so the next item number is updated even when the
    // totals are abandoned.
    ProximoItemNF = r.proxNrItem;
    // A product with an invalid GTIN stops the totals: its description is shown, false is
    // returned, and the boxes keep their former figures instead of a partial sum.
    if (!r.completo) {
        frmmsg m(this);
        m.Load();
        m.Label1->setText(kATENCAO);
        m.Label2->setText(QStringLiteral("ERRO NO Cód. CEAN DO PRODUTO ABAIXO:\r\n") +
                          r.dsproGtinInvalido);
        dlg::ShowModal(&m);
        return false;
    }
    AliqCreditoSN = r.aliqCreditoSN;
    ValorCreditoSN = r.valorCreditoSN;
    ValorFaturar = r.valorFaturar;

    // From here the result is complete and the boxes are replaced together. Several handlers read
    // these boxes back as input, such as txtlitemprod for the item limit and txtvrtlprodf for the
    // freight, so they have to match the saved items.
    txtlitemprod->setText(r.litemprod);
    txtlqtdeprod->setText(r.lqtdeprod);
    txtvrtlprod->setText(r.vrtlprod);
    txtbcicms->setText(r.bcicms);
    txtvricms->setText(r.vricms);
    txtbcicmsst->setText(r.bcicmsst);
    txtvricmsst->setText(r.vricmsst);
    txtvripi->setText(r.vripi);
    txtoutrasdesp->setText(r.outrasdesp);
    txtvrdesc->setText(r.vrdesc);
    txtvrtlsrv->setText(r.vrtlsrv);
    txtvrtlsrvf->setText(r.vrtlsrvf);
    txtvriss->setText(r.vriss);
    txtvpis->setText(r.vpis);
    txtvcofins->setText(r.vcofins);
    txtvrseg->setText(r.vrseg);
    txtvrf->setText(r.vrf);
    txtvrtlprodf->setText(r.vrtlprodf);
    txtVrNF->setText(r.vrnf);
    txtvrfatura->setText(r.vrfatura);
    Text5->setText(r.text5);
    Text6->setText(r.text6);
    Text7->setText(r.text7);
    // A weight the clerk typed stays; the boxes that held the items' weights (or nothing) follow
    // them, as the invoice row does.
    const totais::PesosItens somas{saida::ValorTexto(r.pb), saida::ValorTexto(r.pl)};
    const QString nota = vb::Trim(txtSerie->text()) + u'/' + vb::Trim(txtnfnr->text());
    // The sums kept from the last call count just for the same series and number. On another
    // invoice the current sums stand in for them, so a box that differs from its items' weight is
    // taken as typed by the clerk.
    const totais::PesosItens antes = PesosSomadosNota == nota ? PesosSomados : somas;
    // If the items weighed 12 and the box shows 12, a new item taking the sum to 15 moves the box
    // to 15. Had the clerk typed 13, it would stay. Gross and net weight are judged separately.
    if (r.escrevePesos && totais::PesoSegueItens(saida::ValorTexto(txtpb->text()), antes.pb))
        txtpb->setText(r.pb);
    if (r.escrevePesos && totais::PesoSegueItens(saida::ValorTexto(txtpl->text()), antes.pl))
        txtpl->setText(r.pl);
    // Stored after both comparisons, which need the previous sums, and also when a box was left
    // alone, so the next call compares with the latest items.
    PesosSomados = somas;
    PesosSomadosNota = nota;
    return true;
}

void frmsaida::RecalculaTotais()
{
    // Without complete totals the item count in its box may be out of date, so the limit is not
    // tested.
    if (!CalculaTotais())
        return;
    const auto servicos = LeLinhas<totais::LinhaServico>(Data8, totais::LeServico);
    // The products are counted from the box just written and the services from a fresh read. This
    // only warns; the saved items stay as they are.
    if (totais::LimiteDeItensAtingido(int(vb::Val(txtlitemprod->text())), int(servicos.size()), txtlimite->text()))
        MsgBox(QStringLiteral("Qtde de Itens da NF Atingido!"), dlg::vbExclamation, QStringLiteral("ATENÇÂO"));
}

void frmsaida::SegueItens()
{
    // The result is not tested: the nature of the operation is refreshed even if an invalid GTIN
    // stopped the totals.
    CalculaTotais();
    // The nature the items' CFOPs give, as the invoice row now holds it.
    try {
        // The number is converted and printed back before the search, so leading zeros in the box
        // do not matter: "000123" looks for 123.
        const QVariant natop = saida::BancoDados()->Scalar(
            QStringLiteral("select natop from nf_dados where serie = ? and nfnr = ?"),
            {vb::Trim(txtSerie->text()), QString::number(vb::CLng(vb::Trim(txtnfnr->text())))});
        // An invoice row that is missing, or has no nature yet, gives an empty text and leaves the
        // box as it is.
        if (!vb::Trim(natop.toString()).isEmpty())
            txtNatOp->setText(vb::Trim(natop.toString()));
    } catch (const db::DbError&) {
        // The box keeps what it showed; the row is the owner's either way.
    }
}
