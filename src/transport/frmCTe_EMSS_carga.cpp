// The NF-e keys carried, the road data with the driver and the vehicles, the instalments, the
// keys of the CT-e referred to and the hand-over for issue.
#include "transport/frmCTe_EMSS.h"

#include "nfe/regras_transporte.h"

#include "invoice/controle_dados.h"
#include "platform/dialogs.h"
#include "platform/clock.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_xml.h"
#include "transport/frmCte_EMSS_Prop.h"
#include "transport/manifesto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// A save here goes through only with the boxes checked and cteFechado() finding the stored CT-e
// still open to change; a cte:: function then writes under serie() and numero(), and the grid of
// those rows is shown again. A database failure is told by fiscal::MostraErro. The instalments
// depend on the freight totals of the services tab, so Command15_Click recomputes these before
// splitting them and Command16_Click compares the two before issue. Command17_Click and
// Command16_Click hand the CT-e to the same window through Var, filled before janelas::Abre.
void frmCTe_EMSS::Command10_Click()
{
    // The flag starts at "N", so leaving over a bad date below does not keep the "S" of an earlier
    // key.
    ChaveValida = QStringLiteral("N");
    campos::DataComBarras(txtdtentr);
    if (!campos::LeData(txtdtentr))
        return;
    const QString chave = txtchavenfe->text();
    ChaveValida = cte::ChaveDocumentoValida(chave) ? QStringLiteral("S") : QStringLiteral("N");
    if (ChaveValida != QStringLiteral("S")) {
        dlg::MsgBox(QStringLiteral("Chave de acesso informada inválida!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (cteFechado())
        return;
    try {
        auto banco = cte::BancoCte();
        // A key repeated within this CT-e is refused here; one that another CT-e also carries is
        // only asked about at issue, by ConfereChavesEmOutrosCte.
        if (cte::ChaveNfeNoCte(*banco, serie(), numero(), chave)) {
            dlg::MsgBox(QStringLiteral("Atenção!!! Chave já cadastrado no CTe!"), dlg::vbExclamation, dlg::kAtencao);
            return;
        }
        cte::IncluiChaveNfe(*banco, serie(), numero(), chave, txtdtentr->text());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    // The boxes are emptied only after the row is stored, so a refused key or date stays on screen
    // to be corrected.
    grade3_->Mostra();
    txtchavenfe->clear();
    txtdtentr->clear();
    txtchavenfe->setFocus();
}

// The keys are all read first and the questions asked afterwards. The first No ends them with
// false, a database failure is false too, and an empty list gives true without asking: with two
// keys found, Yes then No gives false.
bool frmCTe_EMSS::ConfereChavesEmOutrosCte()
{
    std::vector<cte::ChaveEmOutro> achadas;
    try {
        achadas = cte::ChavesEmOutrosCte(*cte::BancoCte(), serie(), numero());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
    for (const auto& c : achadas) {
        if (dlg::MsgBox(cte::PerguntaChaveEmOutro(c), dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2,
                        dlg::kAtencao) != dlg::vbYes)
            return false;
    }
    return true;
}

// Driver, insurance and road data are saved together by this one button, so a driver picked by
// Command12_Click is stored only when this runs.
void frmCTe_EMSS::Command11_Click()
{
    if (!Carregado() || cteFechado())
        return;
    campos::DataComBarras(txtdtfrete);
    if (!vb::DataDigitada(txtdtfrete->text(), clk::Date()) || !vb::IsNumeric(txtrntrc_emit->text())) {
        dlg::MsgBox(QStringLiteral("RNTRC e/ou Data Frete não informado!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    // ConfereRntrc gets a copy that it may rewrite; the copy goes back into the box, so the map
    // below, which reads the box, saves the text that was checked.
    QString rntrc = txtrntrc_emit->text();
    if (const auto recusa = mdfe::ConfereRntrc(QStringLiteral("\"RNTRC\""), rntrc, true)) {
        dlg::MsgBox(recusa->mensagem, recusa->icone, recusa->titulo);
        txtrntrc_emit->setFocus();
        return;
    }
    txtrntrc_emit->setText(rntrc);
    if (!vb::IsNumeroDigitado(txtvrav->text()) &&
        dlg::MsgBox(QStringLiteral("Valor de Averbação do Seguro não informado!\r\nProsseguir Assim Mesmo?"),
                    dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2, dlg::kAtencao) != dlg::vbYes)
        return;
    const QVariantMap c{
        {"cpfmot", cte::SoDigitosDoc(txtcpfMot->text())},
        {"nmmot", txtNmMot->text()},
        {"nmresp", txtnmresp->currentText()},
        {"nmseg", txtnmseg->text()},
        {"noap", txtnrap->text()},
        {"noav", txtnoav->text()},
        {"vrav", valor(txtvrav)},
        {"dtfrete", txtdtfrete->text()},
        {"lota", txtlot->currentText()},
        {"ciot", txtciot->text()},
        {"rntrc_emit", txtrntrc_emit->text()},
    };
    try {
        cte::GravaRodoviario(cte::BancoCte(), serie(), numero(), c);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    grade4_->Mostra();
    SSTab1->setCurrentIndex(3);
}

void frmCTe_EMSS::Command12_Click()
{
    if (!Carregado())
        return;
    // The register's party picker chooses the driver; his CPF brings his name.
    const auto codigo = janelas::Escolhe(QStringLiteral("frmbuscacli"));
    // A cancelled pick, a code that is not numeric or an empty document leaves the driver's box as
    // it was; it still takes the focus.
    if (codigo && vb::IsNumeric(*codigo)) {
        try {
            const QString doc = cte::DocumentoDaParte(*dados(), *codigo);
            if (!doc.isEmpty())
                txtcpfMot->setText(doc);
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
        }
    }
    txtcpfMot->setFocus();
}

// The row is written only at the end, once the vehicle is complete, its plate accepted, the CT-e
// open and, for a third party's vehicle, the owner given. Leaving at an earlier step adds nothing.
void frmCTe_EMSS::Command14_Click()
{
    cte::Veiculo v{txtIDVeiculo->text(),    txtPlaca->text(),        txtUFPlaca->text(),     txtRenavam->text(),
                   txtara->text(),          txtcapkg->text(),        txtcapm->text(),        txtprod->currentText(),
                   txtpcarr->currentText(), txtpveic->currentText(), txtpropr->currentText()};
    if (!cte::VeiculoCompleto(v)) {
        dlg::MsgBox(QStringLiteral("Dados do veículo incorreto!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (const auto recusa = mdfe::ConferePlaca(QStringLiteral("\"Placa\""), v.placa, true)) {
        dlg::MsgBox(recusa->mensagem, recusa->icone, recusa->titulo);
        txtPlaca->setFocus();
        return;
    }
    txtPlaca->setText(v.placa);
    if (cteFechado())
        return;
    cte::Dono dono;
    // Combo5 answers "Veículo Próprio?", so "1 - Não" is the third party's case. With "0 - Sim" or
    // nothing chosen the window is skipped and the vehicle goes in with an empty Dono.
    if (Combo5->currentText().startsWith(u'1')) {
        // A vehicle of a third party: the owner window gives back the owner the clerk saved
        // there, or nothing when he saved none.
        Var.DonoCpf.clear();
        Var.SerieDocumento = serie();
        Var.NumeroDocumento = numero();
        {
            frmCte_EMSS_Prop janela(this);
            janela.doConhecimento = true;
            dlg::ShowModal(&janela);
        }
        // The owner comes back through Var, so it can be read after the window object is gone. A
        // document or a name alone is enough to go on.
        if (Var.DonoCpf.trimmed().isEmpty() && Var.DonoNome.trimmed().isEmpty())
            return;
        dono = {Var.DonoCpf, Var.DonoRg, Var.DonoRntrc, Var.DonoNome, Var.DonoUf, Var.DonoTipo};
    }
    try {
        cte::IncluiVeiculo(*cte::BancoCte(), serie(), numero(), v, dono);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    // The shared owner fields are emptied so that this owner is not carried over to the next
    // vehicle.
    for (QString* s : {&Var.DonoCpf, &Var.DonoRg, &Var.DonoRntrc, &Var.DonoNome, &Var.DonoUf, &Var.DonoTipo})
        s->clear();
    txtIDVeiculo->clear();
    txtIDVeiculo->setFocus();
    grade4_->Mostra();
}

// Blank terms skip the split and hand over an empty list, to replace the stored instalments with
// none. Terms that GeraParcelas refuses end the method before the replacement, so the stored ones
// stay.
void frmCTe_EMSS::Command15_Click()
{
    if (cteFechado())
        return;
    const QString termos = txtfp->text().trimmed();
    std::vector<cte::Parcela> parcelas;
    if (!termos.isEmpty()) {
        // What the CT-e charges is split: the total with the other expenses (the ICMS charged on
        // top among them) as the services tab shows it now, the amount the request declares to
        // receive.
        if (!TotaisDoFreteValidos())
            return;
        // This must come before GeraParcelas, which splits the amount read from txtVRTotal.
        CalculaTotaisFrete();
        const auto geradas = cte::GeraParcelas(termos, valor(txtVRTotal), txtdte->date(), numero());
        if (!geradas) {
            dlg::MsgBox(cte::kMsgParcelasInvalidas, dlg::vbExclamation, dlg::kAtencao);
            return;
        }
        parcelas = *geradas;
    }
    try {
        cte::SubstituiParcelas(cte::BancoCte(), serie(), numero(), parcelas);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    grade5_->Mostra();
}

void frmCTe_EMSS::Command18_Click()
{
    const QString chave = txtChaveCteCompl->text();
    if (!cte::ChaveComplementoAceita(chave)) {
        dlg::MsgBox(QStringLiteral("Erro! Chave de Acesso Inválida!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (cteFechado())
        return;
    try {
        // Only a CT-e of the company's own is complemented or annulled.
        const QString recusa = nfe::RecusaCteDeOutroEmitente(
            chave, cte::SoDigitosDoc(dados()->Scalar(QStringLiteral("select cpf from empresa")).toString()),
            QStringLiteral("\"Chave de Acesso\" do CTe Complemento"));
        // The three refusals are tried in turn, each only when the ones before found nothing, so
        // at most one is set and the message below is unambiguous. A repeated key, for example,
        // skips the last query.
        const bool repetida = recusa.isEmpty() && cte::ComplementoNoCte(*cte::BancoCte(), serie(), numero(), chave);
        // A key the company's CT-e went out under and left is not the one the authority knows it by.
        const QString autorizada =
            recusa.isEmpty() && !repetida ? cte::ChaveAutorizadaEmOutra(*cte::BancoCte(), chave) : QString();
        if (!recusa.isEmpty() || repetida || !autorizada.isEmpty()) {
            dlg::MsgBox(repetida ? QStringLiteral("Erro! A chave %1 já está em \"Chave de Acesso\" do CTe Complemento: "
                                                  "cada CT-e é complementado uma só vez.")
                                       .arg(chave.trimmed())
                        : !autorizada.isEmpty() ? cte::RecusaComplementoSobOutraChave(chave, autorizada)
                                                : recusa,
                        dlg::vbExclamation, dlg::kAtencao);
            txtChaveCteCompl->setFocus();
            return;
        }
        cte::IncluiComplemento(*cte::BancoCte(), serie(), numero(), chave);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    grade6_->Mostra();
    txtChaveCteCompl->clear();
    txtChaveCteCompl->setFocus();
}

void frmCTe_EMSS::txtObs_LostFocus()
{
    txtObs->setText(rotinas::TiraAcentos(txtObs->text()).trimmed());
}

void frmCTe_EMSS::Command17_Click()
{
    if (!Carregado())
        return;
    // The preview shows the total the services tab shows, as "F12 Encerrar" would hand it over.
    if (!GravaTotaisDoFrete())
        return;
    Var.SerieDocumento = serie();
    Var.NumeroDocumento = numero();
    // "S" goes with the preview; Command16_Click opens the same window with "N" and also sets
    // EmissaoSolicitada.
    Var.ModoGeracaoXml = QStringLiteral("S");
    Var.ProcessoConcluido = QStringLiteral("N");
    janelas::Abre(QStringLiteral("frmCTE_GeraXML"));
}

// The finality, the lack of NF-e and the keys shared with other CT-e are settled before anything
// is written. Then the totals are saved and the instalments compared with them, and only after
// that is the window opened.
void frmCTe_EMSS::Command16_Click()
{
    if (!Carregado() || cteFechado())
        return;
    if (cboFinEms->currentText().startsWith(u'3')) {
        dlg::MsgBox(cte::MensagemSemAnulacao(), dlg::vbExclamation, dlg::kAtencao);
        cboFinEms->setFocus();
        return;
    }
    // A normal CT-e that carries no NF-e is refused by the authority: the clerk is sent to the
    // keys' box before anything is saved.
    QString semDocumentos;
    try {
        semDocumentos = nfe::RecusaCteSemDocumentos(cboFinEms->currentText(), txtfpagto->currentText(),
                                                    cte::NfesNoCte(*cte::BancoCte(), serie(), numero()));
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    if (!semDocumentos.isEmpty()) {
        dlg::MsgBox(semDocumentos, dlg::vbExclamation, dlg::kAtencao);
        SSTab1->setCurrentIndex(2);
        txtchavenfe->setFocus();
        return;
    }
    SSTab1->setCurrentIndex(3);
    txtfp->setFocus();
    if (!ConfereChavesEmOutrosCte() || !GravaTotaisDoFrete())
        return;
    // The instalments split the total just stored: made before a later change, they are made again.
    QString parcelas;
    try {
        // txtVRTotal now holds the total just saved. Instalments made for 1000.00 no longer fit
        // once other expenses raise it to 1100.00, and the clerk is sent back to the terms box.
        parcelas = cte::RecusaParcelasForaDoTotal(*cte::BancoCte(), serie(), numero(), valor(txtVRTotal));
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    if (!parcelas.isEmpty()) {
        dlg::MsgBox(parcelas, dlg::vbExclamation, dlg::kAtencao);
        SSTab1->setCurrentIndex(3);
        txtfp->setFocus();
        return;
    }
    Var.SerieDocumento = serie();
    Var.NumeroDocumento = numero();
    Var.ModoGeracaoXml = QStringLiteral("N");
    Var.ProcessoConcluido = QStringLiteral("N");
    Var.EmissaoSolicitada = QStringLiteral("S");
    try {
        // The observations are stored before the window opens; a failure here opens no window.
        cte::AtualizaCte(cte::BancoCte(), serie(), numero(), {{QStringLiteral("obscte"), txtObs->text()}});
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    // This value is shared beyond the window, so it is emptied to keep a date from an earlier use
    // out of this issue.
    cte::DataDeclaracaoAnulacao.clear();
    janelas::Abre(QStringLiteral("frmCTE_GeraXML"));
    ResultadoEmissao();
}
