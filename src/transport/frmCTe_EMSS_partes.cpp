// The places and parties of the CT-e entry window, the header save, the party lookups by CPF
// or CNPJ, the services and taxes and the cargo rows.
#include "transport/frmCTe_EMSS.h"

#include <cmath>

#include "invoice/controle_dados.h"
#include "nfe/regras_transporte.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_entrada.h"
#include "transport/cte_xml.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Money shown in the window goes through this one format, and valor() and vb::CNumeroDigitado
// later read the same boxes back as numbers. The text written here therefore has to stay readable
// to vb::IsNumeroDigitado, or the totals and the save would reject the window's own output.
QString MoedaCte(double v)
{
    return vb::Format(v, QStringLiteral("Currency"));
}

// The code of a list entry is its first character, so an entry beginning with "1" yields "1". With
// nothing selected the result is an empty string, which matches none of the codes compared below.
// Codes longer than one character would be cut.
QString CodigoLista(const QComboBox* lista)
{
    return lista->currentText().left(1);
}

}  // namespace

// Values are matched to boxes by position alone: rg, name, street, number, complement, district,
// CEP, city, UF, municipality code. Every caller must list its boxes in that order and pass no
// more than ten. A null p blanks them all. The complement slot is an empty string even when a
// party is found, so a lookup also clears a complement typed earlier.
void frmCTe_EMSS::preencheDoRegistro(const cte::Parte* p, const std::vector<QLineEdit*>& campos)
{
    const QStringList valores = p ? QStringList{p->rg, p->nome, p->rua, p->nr, QString(), p->bairro, p->cep,
                                                p->cidade, p->uf, p->cdmun}
                                  : QStringList(10, QString());
    for (size_t i = 0; i < campos.size(); ++i)
        campos[i]->setText(valores.at(int(i)));
}

// The document box is kept out of campos because the lookup runs while it is being edited; writing
// to it here would disturb the typing. When nothing is found, or the database fails after its
// message, p stays empty and the boxes are blanked, so they never show one party's data beside
// another's document.
void frmCTe_EMSS::buscaParte(QLineEdit* documento, const std::vector<QLineEdit*>& campos, bool limpa)
{
    std::optional<cte::Parte> p;
    try {
        p = cte::BuscaParte(*dados(), documento->text(), limpa);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    preencheDoRegistro(p ? &*p : nullptr, campos);
}

void frmCTe_EMSS::txtcpfr_Change()
{
    buscaParte(txtcpfr, {txtrgr, txtnmrem, txtruarem, txtnrrem, txtcomplrem, txtbairrorem, txtceprem, txtcidaderem,
                         txtufrem, txtcdmunrem},
               true);
}

void frmCTe_EMSS::txtcfpd_Change()
{
    buscaParte(txtcfpd, {txtrgd, txtnmdest, txtruadest, txtnrdest, txtcompldest, txtbairrodest, txtcepdest,
                         txtcidadedest, txtufdest, txtcdmundest},
               true);
}

void frmCTe_EMSS::txtCpfReceb_Change()
{
    buscaParte(txtCpfReceb, {txtRGReceb, txtNmReceb, txtRuaReceb, txtNrReceb, txtComplReceb, txtBairroReceb,
                             txtCepReceb, txtCidadeReceb, txtUFReceb, txtIbgeReceb},
               true);
}

void frmCTe_EMSS::txtCpfToma_Change()
{
    buscaParte(txtCpfToma, {txtRgToma, txtNmToma, txtRuaToma, txtNrToma, txtComplToma, txtBairroToma, txtCepToma,
                            txtCidadeToma, txtUfToma, txtCdMunToma},
               false);
}

// Only the name is wanted here, so this bypasses buscaParte and its ten boxes. An unknown document
// or a failed lookup leaves the name empty.
void frmCTe_EMSS::txtcpfMot_Change()
{
    std::optional<cte::Parte> p;
    try {
        p = cte::BuscaParte(*dados(), txtcpfMot->text(), false);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    txtNmMot->setText(p ? p->nome : QString());
}

// The complement group opens only for a selected entry whose code is not "0". The index test is
// needed because with no selection CodigoLista gives an empty string, which also differs from "0"
// and would enable the group.
void frmCTe_EMSS::cboFinEms_Click()
{
    frmCTeCompl->setEnabled(cboFinEms->currentIndex() >= 0 && CodigoLista(cboFinEms) != QStringLiteral("0"));
}

// Code "0" takes the document from txtcpfr and "1" from txtcfpd, and both lock the picker button
// since the choice is already made. Other codes leave the document as it is and open the button.
// Only the document is copied; filling the remaining boxes is the job of txtCpfReceb_Change.
void frmCTe_EMSS::cboReceb_Click()
{
    const QString c = CodigoLista(cboReceb);
    if (c == QStringLiteral("0")) {
        txtCpfReceb->setText(txtcpfr->text());
        Command20->setEnabled(false);
    } else if (c == QStringLiteral("1")) {
        txtCpfReceb->setText(txtcfpd->text());
        Command20->setEnabled(false);
    } else {
        Command20->setEnabled(true);
    }
}

void frmCTe_EMSS::escolheParte(QLineEdit* documento)
{
    // Cleared before the picker opens so that a document left by an earlier search cannot be taken
    // for this choice.
    Var.RetornoBusca2 = QString();
    const auto codigo = janelas::Escolhe(QStringLiteral("frmbuscacli"));
    // The sales system's register gives a code without a document: the field keeps its text.
    if (codigo && vb::IsNumeric(*codigo) && !Var.RetornoBusca2.toString().trimmed().isEmpty())
        documento->setText(rotinas::TiraMascara(Var.RetornoBusca2.toString()));
    documento->setFocus();
}

void frmCTe_EMSS::Command1_Click()
{
    if (Carregado())
        escolheParte(txtcpfr);
}

void frmCTe_EMSS::Command2_Click()
{
    if (Carregado())
        escolheParte(txtcfpd);
}

// Shared by the three place buttons. An empty CteCodMunicipio after the window closes means no
// choice, so the code is cleared first and both boxes keep their text in that case.
void frmCTe_EMSS::escolheLocal(QLineEdit* nome, QLineEdit* uf)
{
    if (!Carregado())
        return;
    // The picker leaves its values untouched when closed without a choice.
    Var.CteCodMunicipio.clear();
    // Set for the picker's benefit while it is open and emptied again afterwards, whether or not a
    // place was chosen, so that the next search does not inherit it.
    Var.RetornoBusca = QStringLiteral("CTE");
    janelas::Abre(QStringLiteral("frmtabibge"));
    if (!Var.CteCodMunicipio.isEmpty()) {
        nome->setText(cte::NomeLocal(Var.CteCodMunicipio, Var.CpfCnpjFormatado));
        uf->setText(cte::UfLocal(Var.UFSelecionada, Var.CteCodUF));
    }
    Var.RetornoBusca = QString();
    nome->setFocus();
}

void frmCTe_EMSS::Command3_Click() { escolheLocal(txtNmCidEms, txtUFCidEMS); }
void frmCTe_EMSS::Command4_Click() { escolheLocal(txtNmCidIni, txtUFCidINI); }
void frmCTe_EMSS::Command5_Click() { escolheLocal(txtNmCidFim, txtUfCidFim); }

// Builds the key from the company's state code and CNPJ plus the date, series and number now in
// the window. txtchave is replaced only when a key comes back; on failure it keeps its old text
// and the caller must stop. An empty empresa table passes empty strings on to cte::ChaveCte.
bool frmCTe_EMSS::MontaChaveAcesso()
{
    QString cuf, cnpj, erro;
    try {
        auto rs = dados()->OpenRecordset(QStringLiteral("select cdUF, cpf from empresa"));
        if (!rs.Eof()) {
            cuf = rs["cdUF"].toString().trimmed();
            cnpj = cte::SoDigitosDoc(rs["cpf"].toString());  // the register may keep it masked
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
    Var.CodUF = cuf;
    const auto chave = cte::ChaveCte(cuf, cnpj, txtdte->date(), serie(), numero(), &erro);
    if (!chave) {
        dlg::MsgBox(QStringLiteral("Chave de acesso não gerada: ") + erro, dlg::vbExclamation, dlg::kAtencao);
        return false;
    }
    txtchave->setText(*chave);
    return true;
}

// Saves the header in a fixed order: key, checks, write, then taker and tax defaults. The first
// refusal ends the save and, for the document, service and CFOP checks, puts the focus on the box
// at fault. The key is rebuilt on every save because it depends on the date, series and number.
void frmCTe_EMSS::Command6_Click()
{
    // The order matters: MontaChaveAcesso writes to txtchave, so it runs only once the window is
    // known to be loaded and the CT-e open.
    if (!Carregado() || cteFechado() || !MontaChaveAcesso())
        return;
    if (CodigoLista(cboReceb) == QStringLiteral("1") && txtNmReceb->text().trimmed().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Informe o recebedor!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    // What the authority refuses in the parties' documents and in the CFOP against the journey
    // is refused here, while the clerk is at it.
    for (const auto& [caixa, parte] : {std::pair{txtcpfr, "Remetente"}, std::pair{txtcfpd, "Destinatário"},
                                       std::pair{txtCpfReceb, "Tomador"}}) {
        const QString recusa = nfe::RecusaDocumentoParte(caixa->text(), QStringLiteral("\"CPF/CNPJ\" do ") + QString::fromUtf8(parte));
        if (!recusa.isEmpty()) {
            dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
            caixa->setFocus();
            return;
        }
    }
    if (const QString recusa = nfe::RecusaTipoServico(txtfpagto->currentText()); !recusa.isEmpty()) {
        dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
        txtfpagto->setFocus();
        return;
    }
    // The route is judged by the first two characters of the start and end UF boxes, the same cut
    // used further down to look up the rate.
    if (const QString recusa = nfe::RecusaCfopPrestacao(txtcfop->text(), txtUFCidINI->text().left(2),
                                                        txtUfCidFim->text().left(2), UFEmpresa.mid(2, 2));
        !recusa.isEmpty()) {
        dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
        txtcfop->setFocus();
        return;
    }
    QVariantMap c{
        {"Chave", txtchave->text()},       {"finems", CodigoLista(cboFinEms)},
        {"dte", db::DateIso(txtdte->date())}, {"fpagto", txtfpagto->currentText().left(10)},
        {"cfop", txtcfop->text()},         {"natop", txtNatOp->text()},
        {"nmcidems", txtNmCidEms->text()}, {"ufcidems", txtUFCidEMS->text()},
        {"nmcidini", txtNmCidIni->text()}, {"ufcidini", txtUFCidINI->text()},
        {"nmcidfim", txtNmCidFim->text()}, {"ufcidfim", txtUfCidFim->text()},
        {"tpreceb", CodigoLista(cboReceb)},
    };
    // Column names run parallel to blocos below: row b, position i here receives the text of box
    // b, i there. A column added or moved in one table needs the same change in the other, and in
    // the loop bounds of 3 and 11.
    const char* const colunas[3][11] = {
        {"CpfRem", "rgrem", "nmrem", "ruarem", "nrrem", "complrem", "bairrorem", "ceprem", "cidaderem", "ufrem",
         "cdmunrem"},
        {"cpfdest", "rgdest", "NmDest", "ruadest", "nrdest", "compldest", "bairrodest", "cepdest", "cidadedest",
         "ufdest", "cdmundest"},
        {"cpfreceb", "rgreceb", "Nmreceb", "ruareceb", "nrreceb", "complreceb", "bairroreceb", "cepreceb",
         "cidadereceb", "ufreceb", "codmunreceb"},
    };
    const std::vector<QLineEdit*> blocos[3] = {
        {txtcpfr, txtrgr, txtnmrem, txtruarem, txtnrrem, txtcomplrem, txtbairrorem, txtceprem, txtcidaderem, txtufrem,
         txtcdmunrem},
        {txtcfpd, txtrgd, txtnmdest, txtruadest, txtnrdest, txtcompldest, txtbairrodest, txtcepdest, txtcidadedest,
         txtufdest, txtcdmundest},
        {txtCpfReceb, txtRGReceb, txtNmReceb, txtRuaReceb, txtNrReceb, txtComplReceb, txtBairroReceb, txtCepReceb,
         txtCidadeReceb, txtUFReceb, txtIbgeReceb},
    };
    // Position 0 of each block is the CPF or CNPJ, stored as digits only even if typed with a
    // mask; the other ten go in as shown.
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 11; ++i)
            c.insert(QString::fromLatin1(colunas[b][i]),
                     i == 0 ? cte::SoDigitosDoc(blocos[b][0]->text()) : blocos[b][size_t(i)]->text());
    // Two kinds of failure end here: a refusal, returned with its own text in p, and a database
    // error, thrown. Either way the taker and the taxes below stay untouched.
    try {
        if (const auto p = cte::GravaCabecalho(cte::BancoCte(), serie(), numero(), c, clk::Date()); !p.permitida) {
            dlg::MsgBox(p.Texto(), dlg::vbCritical, dlg::kAtencao);
            return;
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    // Code "0" makes the sender the taker and "1" the recipient; for other codes the taker already
    // in the box stays. This comes after the write, so a refused header does not alter the taker.
    if (CodigoLista(txtfpagto) == QStringLiteral("0"))
        txtCpfToma->setText(txtcpfr->text());
    else if (CodigoLista(txtfpagto) == QStringLiteral("1"))
        txtCpfToma->setText(txtcfpd->text());
    // Every save starts the taxes over from the route as it now stands: CST 00 and the rate
    // between the start and end states, which "F8 Salvar" then stores.
    txtcst->setText(QStringLiteral("00"));
    const QString ini = txtUFCidINI->text().left(2);
    const QString fim = txtUfCidFim->text().left(2);
    // Optional, so that a registered rate of zero is told apart from a route with no rate at all.
    std::optional<double> aliquota;
    try {
        aliquota = cte::Aliquota(*cte::BancoCte(), ini, fim);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    // The header is already stored at this point. A missing rate only keeps the clerk on this tab,
    // with CST 00 set and the rate box unchanged.
    if (!aliquota) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- ALIQUOTA DE ICMS DO ESTADO DE ") + ini +
                        QStringLiteral(" PARA O ESTADO DE ") + fim + QStringLiteral(" NÃO CADASTRADA!"),
                    dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        return;
    }
    txticms->setText(vb::CStr(*aliquota));
    SSTab1->setCurrentIndex(1);
    txtDsFrete->setFocus();
}

// Rewrites a valid amount in the currency format. Invalid text gets a message but stays in the
// box; Command7_Click tests it again before adding the component.
void frmCTe_EMSS::txtVR_LostFocus()
{
    // Leaving the field empty (after a component was added) is no error.
    if (txtVR->text().trimmed().isEmpty())
        return;
    if (vb::IsNumeroDigitado(txtVR->text())) {
        txtVR->setText(MoedaCte(vb::CNumeroDigitado(txtVR->text())));
        return;
    }
    dlg::MsgBox(QStringLiteral("Erro! Valor inválido!"), dlg::vbExclamation, dlg::kAtencao);
}

// Adds one freight component, then recomputes the totals from the stored rows. The boxes are
// cleared only after the insert succeeds, so a database error leaves the typed text ready for
// another try.
void frmCTe_EMSS::Command7_Click()
{
    if (txtDsFrete->text().trimmed().isEmpty() || !vb::IsNumeroDigitado(txtVR->text())) {
        dlg::MsgBox(QStringLiteral("Erro! Dados inválidos!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (cteFechado())
        return;
    txtDsFrete->setText(rotinas::TiraAcentos(txtDsFrete->text()).trimmed());
    try {
        cte::IncluiComponente(*cte::BancoCte(), serie(), numero(), txtdte->date(), txtDsFrete->text(),
                              vb::CNumeroDigitado(txtVR->text()));
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    grade1_->Mostra();
    CalculaTotaisFrete();
    txtDsFrete->clear();
    txtVR->clear();
    txtDsFrete->setFocus();
}

// Subtotal is the sum of the stored components, and the total adds "Out.Desp." to it. With
// components of 1000.00 and other expenses of 63.83 the total shows 1063.83.
void frmCTe_EMSS::CalculaTotaisFrete()
{
    grade1_->Mostra();
    double subtotal = 0;
    try {
        subtotal = cte::SomaComponentes(*cte::BancoCte(), serie(), numero());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    txtTotal->setText(MoedaCte(subtotal));
    // "Out.Desp." still holding the ICMS charged on top that leaving the rate put there follows
    // the subtotal, the rate and "Cobr.ICMS" as they now stand: a component added afterwards
    // would otherwise go out with the ICMS of the old subtotal. Typed over, it is the clerk's
    // other expenses and stays as typed.
    if (icmsPorFora_ && vb::IsNumeroDigitado(txtVrOut->text()) &&
        std::llround(valor(txtVrOut) * 100.0) == std::llround(*icmsPorFora_ * 100.0)) {
        const auto f = cte::CalculaIcmsFrete(subtotal, vb::IsNumeroDigitado(txticms->text()) ? valor(txticms) : 0.0,
                                             cobraIcmsPorFora());
        // Remembered together with the new text, so that the next recalculation still recognises
        // the amount as its own.
        icmsPorFora_ = f.outras;
        txtVrOut->setText(MoedaCte(f.outras));
    }
    txtVRTotal->setText(MoedaCte(subtotal + valor(txtVrOut)));
}

// Both conditions are needed: "Cobr.ICMS" on code "0" and a CST that charges ICMS.
// CalculaTotaisFrete and txticms_LostFocus share this test so that they agree on the amount.
bool frmCTe_EMSS::cobraIcmsPorFora() const
{
    return CodigoLista(txtCobICMS) == QStringLiteral("0") && cte::CstCobraIcms(txtcst->text());
}

// Leaving the rate recomputes "Out.Desp." and replaces what it held. Nothing changes unless the
// subtotal, the CST and the rate all read as numbers.
void frmCTe_EMSS::txticms_LostFocus()
{
    if (!vb::IsNumeroDigitado(txtTotal->text()) || !vb::IsNumeric(txtcst->text()) || !vb::IsNumeroDigitado(txticms->text()))
        return;
    const auto f = cte::CalculaIcmsFrete(vb::CNumeroDigitado(txtTotal->text()), vb::CNumeroDigitado(txticms->text()),
                                         cobraIcmsPorFora());
    txtVrOut->setText(MoedaCte(f.outras));
    // Must be set before CalculaTotaisFrete, which compares it with the box. The ICMS comes last
    // because it is taken on the total that call has just written. Note the argument order:
    // IcmsDoFrete takes the rate first, CalculaIcmsFrete the subtotal first.
    icmsPorFora_ = f.outras;
    CalculaTotaisFrete();
    txtvricms->setText(MoedaCte(cte::IcmsDoFrete(vb::CNumeroDigitado(txticms->text()), valor(txtVRTotal))));
}

// Reads the boxes, not the database, so CalculaTotaisFrete has to run first. It also refreshes the
// ICMS box, keeping the screen and the stored value equal. When the CST is not a number, base,
// rate and tax are stored as zero while the total and other expenses keep their values.
QVariantMap frmCTe_EMSS::colunasDoFrete()
{
    txtvricms->setText(MoedaCte(cte::IcmsDoFrete(valor(txticms), valor(txtVRTotal))));
    const bool tributado = vb::IsNumeric(txtcst->text());
    return {
        {"VrCte", valor(txtVRTotal)},
        {"VROUT", valor(txtVrOut)},
        {"Cst", txtcst->text()},
        {"bcicms", tributado ? valor(txtVRTotal) : 0.0},
        {"Icms", tributado ? valor(txticms) : 0.0},
        {"vricms", tributado ? valor(txtvricms) : 0.0},
    };
}

bool frmCTe_EMSS::outrasDespesasValidas()
{
    if (vb::IsNumeroDigitado(txtVrOut->text()))
        return true;
    dlg::MsgBox(QStringLiteral("--- ERRO --- Outras Despesas inválida!"), dlg::vbExclamation, dlg::kAtencao);
    return false;
}

// Unlike outrasDespesasValidas, which only tells, this also brings the clerk to the box, since a
// save can be asked for from another tab.
bool frmCTe_EMSS::TotaisDoFreteValidos()
{
    // "Out.Desp." left empty is none, as the totals read it.
    if (txtVrOut->text().trimmed().isEmpty() || outrasDespesasValidas())
        return true;
    SSTab1->setCurrentIndex(1);
    txtVrOut->setFocus();
    return false;
}

// Stores the freight totals with the caller's extra columns in one update. False covers a closed
// CT-e, invalid other expenses and a database error, so callers should go no further on it.
bool frmCTe_EMSS::GravaTotaisDoFrete(const QVariantMap& mais)
{
    if (cteFechado() || !TotaisDoFreteValidos())
        return false;
    // A component added or other expenses typed after the last save are in the total the tab
    // shows: the CT-e is stored with that total, its ICMS and its components agreeing, whichever
    // box was typed last.
    CalculaTotaisFrete();
    QVariantMap c = colunasDoFrete();
    // Where a column appears in both maps, the caller's value replaces the computed one.
    c.insert(mais);
    try {
        cte::AtualizaCte(cte::BancoCte(), serie(), numero(), c);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
    return true;
}

// Stores the totals and the taker together, and moves to the next tab only if that worked. The
// taker columns are read from the txt...Receb boxes, which Command6_Click checks under the label
// "Tomador".
void frmCTe_EMSS::Command8_Click()
{
    if (!Carregado())
        return;
    // Any code is kept as typed; one the request has no tax group for is refused when the CT-e
    // is written, with its message.
    const QVariantMap tomador{
        {"cpftoma", cte::SoDigitosDoc(txtCpfReceb->text())},
        {"rgtoma", txtRGReceb->text()},
        {"NmToma", txtNmReceb->text()},
        {"ruaToma", txtRuaReceb->text()},
        {"nrToma", txtNrReceb->text()},
        {"bairroToma", txtBairroReceb->text()},
        {"cepToma", txtCepReceb->text()},
        {"cidadeToma", txtCidadeReceb->text()},
        {"ufToma", txtUFReceb->text()},
        {"cdmunToma", txtIbgeReceb->text()},
        {"complToma", txtComplReceb->text()},
    };
    if (!GravaTotaisDoFrete(tomador))
        return;
    SSTab1->setCurrentIndex(2);
    txtchavenfe->setFocus();
}

// The button is open only while cboReceb holds a code other than "0" and "1"; the test here keeps
// a document copied by cboReceb_Click from being replaced by other routes.
void frmCTe_EMSS::Command20_Click()
{
    if (!Carregado() || !Command20->isEnabled())
        return;
    escolheParte(txtCpfReceb);
}

// Here the document is looked up from the chosen code, where escolheParte takes it from
// Var.RetornoBusca2. A party without a document leaves the box as it was.
void frmCTe_EMSS::Command22_Click()
{
    // The register's party picker: the chosen party's document goes into the taker view.
    const auto codigo = janelas::Escolhe(QStringLiteral("frmbuscacli"));
    if (codigo && vb::IsNumeric(*codigo)) {
        try {
            const QString doc = cte::DocumentoDaParte(*dados(), *codigo);
            if (!doc.isEmpty())
                txtCpfToma->setText(doc);
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
        }
    }
    txtCpfToma->setFocus();
}

void frmCTe_EMSS::txtvCARGA_LostFocus()
{
    if (txtvCARGA->text().trimmed().isEmpty())
        return;
    if (vb::IsNumeroDigitado(txtvCARGA->text())) {
        txtvCARGA->setText(MoedaCte(vb::CNumeroDigitado(txtvCARGA->text())));
        return;
    }
    dlg::MsgBox(QStringLiteral("Valor da carga inválida!"), dlg::vbExclamation, dlg::kAtencao);
}

// Adds one cargo row after checking that it is complete and the CT-e still open. An error keeps
// the boxes filled for another try.
void frmCTe_EMSS::Command9_Click()
{
    const cte::Carga c{txtvCARGA->text(), txtDsPro->text(), Combo1->currentText(),
                       Combo2->currentText(), txtDSUn->text(), txtQtde->text()};
    if (!cte::CargaCompleta(c)) {
        dlg::MsgBox(QStringLiteral("Erro! Dados incompletos!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (cteFechado())
        return;
    txtDsPro->setText(rotinas::TiraAcentos(txtDsPro->text()).trimmed());
    txtDSUn->setText(rotinas::TiraAcentos(txtDSUn->text()).trimmed());
    try {
        cte::IncluiCarga(*cte::BancoCte(), serie(), numero(), txtdte->date(), c);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    grade2_->Mostra();
    txtvCARGA->clear();
    txtDsPro->clear();
    txtQtde->clear();
    // The unit description returns to its default instead of going blank, and the two lists keep
    // their selection, ready for the next row.
    txtDSUn->setText(QStringLiteral("CALCULADA"));
    txtvCARGA->setFocus();
}
