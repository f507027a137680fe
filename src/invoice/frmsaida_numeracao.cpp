// Beginning an invoice: the open-invoice check, taking the number, the link to a calling
// program's request, and the access key.
#include "invoice/frmsaida.h"

#include "invoice/chave_acesso.h"
#include "invoice/numeracao_nota.h"
#include "nfe/estado_nfe.h"
#include "nfe/frmnfe.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

void frmsaida::ligaEventosNumeracao() {}

void frmsaida::ProtegeNumero(bool protegido)
{
    // The number taken (or the open invoice continued) belongs to this invoice: a key typed
    // while the focus is still in the box, meant for the customer's code, must not turn it
    // into another number. Tab leaves the box as before.
    txtnfnr->setReadOnly(protegido);
}

void frmsaida::IniciaNota()
{
    const auto serie = saida::SerieDaLinha(Combo1->currentText());
    if (!serie)
        return;  // "Iniciar" refuses such a line before coming here
    const QString S = *serie;

    // With the invoice window as the emission form a series has one open invoice at a time.
    if (Var.FormaEmissao == "0") {
        Data10.Define(QStringLiteral("select * from nf_controle where ok = ? and serie = ?"), {"N", S});
        if (Data10.Refresh() && !Data10.Recordset().Eof()) {
            auto& rs = Data10.Recordset();
            const QString nfnr = rs["nfnr"].toString();
            const QString serieAberta = rs["serie"].toString();
            const int r = dlg::MsgBox("A N.F. " + nfnr + " serie " + serieAberta + " está em aberto!" + QChar(13)
                                          + "Deseja Continuar a Emissão da NF?",
                                      dlg::vbYesNo + dlg::vbQuestion, "ATENÇÃO");
            txtSerie->setEnabled(true);
            txtnfnr->setEnabled(true);
            // Another workstation may be continuing it: it is taken before it is shown.
            if (r == dlg::vbYes && saida::TomaNotaComAviso(saida::BancoDados(), serieAberta, nfnr, QString())) {
                txtSerie->setText(serieAberta);
                txtnfnr->setText(nfnr);
                ProtegeNumero();
                txtnfnr->setFocus();
            } else {
                txtSerie->clear();
                txtnfnr->clear();
                txtSerie->setFocus();
            }
            Data10.Define(QStringLiteral("select * from nf_controle order by nfnr,serie"));
            Data10.Refresh();
            return;
        }
    }

    // The number is taken and its row saved under the write lock before it is shown, so the
    // window never shows a number another workstation may also get.
    const bool integracao = Var.ModoIntegracao == "I";
    saida::NovoNumero novo;
    novo.serie = S;
    novo.dte = clk::Date();
    novo.hora = clk::Time();
    if (integracao) {
        novo.nmcli = QStringLiteral("Emitindo.. Op.Retaguarda");
        novo.operador = Var.IdRequisicao;
    } else if (Var.ModoIntegracao == "N") {
        novo.nmcli = QStringLiteral("Iniciada...Emitindo...");
        novo.operador = Var.UsuarioLogado;
    }
    novo.tipo = Text4->text();
    qint64 numero = 0;
    try {
        numero = nfe::estado::AbreNumero(saida::BancoDados(), novo);
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL RESERVAR O NÚMERO DA NOTA FISCAL!\r\n" + e.message(),
                    dlg::vbCritical, "ATENÇÃO");
        return;
    }
    // The series first: writing the number reloads the invoice, and the reload binds the item,
    // instalment and payment lists by series and number; with the series still empty the
    // items saved next would not count in the totals.
    txtSerie->setText(S);
    txtnfnr->setText(QString::number(numero));

    if (integracao) {
        Var.SerieRequisicao = txtSerie->text();
        Var.NumeroRequisicao = txtnfnr->text();
        Var.StatusRequisicao = "P";
        try {
            auto ped = saida::BancoDados()->OpenRecordset(QStringLiteral("select * from nf_pedido where 0 = 1"));
            ped.AddNew();
            ped["nrv"] = Var.IdRequisicao;
            ped["nfnr"] = txtnfnr->text();
            ped["serie"] = txtSerie->text();
            ped["dtnf"] = db::DateIso(txtdte->date());
            ped.Update();
        } catch (const db::DbError& e) {
            dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR O VÍNCULO DO PEDIDO!\r\n" + e.message(),
                        dlg::vbCritical, "ATENÇÃO");
        }
        rotinas::ValidarCpfCnpj(Var.CpfCnpjRequisicao);
        Var.CpfCnpjRequisicao = Var.CpfCnpjFormatado;
        bool achou = false;
        if (!Var.CpfCnpjRequisicao.isEmpty()) {
            try {
                if (!Data1.Aberto()) {
                    if (Data1.RecordSource().isEmpty())
                        Data1.Define(QStringLiteral("select * from clientes where tipo in (?, ?) order by cdcli"), {"C", "F"});
                    Data1.Refresh();
                }
                if (Data1.Aberto()) {
                    auto& cli = Data1.Recordset();
                    cli.FindFirst(QStringLiteral("digitos(cpf) = ? and ? <> ''"),
                                  {rotinas::DigitosDocumento(Var.CpfCnpjRequisicao),
                                   rotinas::DigitosDocumento(Var.CpfCnpjRequisicao)});
                    if (!cli.NoMatch()) {
                        achou = true;
                        txtCdCli->setText(cli["cdcli"].toString());
                    }
                }
            } catch (const db::DbError&) {
            }
        }
        if (!achou)
            dlg::Beep();
    }

    GeraChaveAcesso();
    ProtegeNumero();
    txtnfnr->setFocus();
    Data10.Define(QStringLiteral("select * from nf_controle order by nfnr,serie"));
    Data10.Refresh();
}

void frmsaida::GeraChaveAcesso()
{
    saida::DadosChave d;
    Data11.Define(QStringLiteral("select * from empresa"));
    bool temEmpresa = false;
    if (Data11.Refresh()) {
        auto& rs = Data11.Recordset();
        if (!rs.Eof()) {
            rs.MoveFirst();
            temEmpresa = true;
            Var.CodMunicipio = vb::Trim(rs["CDcid"].toString());
            Var.CodUF = vb::Trim(rs["cdUF"].toString());
            Var.CodPais = vb::Trim(rs["CDpais"].toString());
            d.cUF = Var.CodUF;
            d.cnpj = vb::Trim(rs["cpf"].toString());
        }
    }
    d.data = txtdte->date();
    d.serie = txtSerie->text();
    d.numero = txtnfnr->text();

    QString erro;
    std::optional<QString> chave;
    if (!temEmpresa)
        erro = QStringLiteral("O cadastro da empresa emitente não foi encontrado.");
    else
        chave = saida::MontaChaveAcesso(d, &erro);
    // A key of the wrong form would only be refused by the authority later: leave the field
    // empty, so that the header save asks for the key again once the data is mended.
    const QString texto = chave.value_or(QString());
    txtchave->setText(texto);
    if (auto* monitor = Forms::find<frmnfe>())
        monitor->txtchave->setText(texto);
    if (!chave)
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL GERAR A CHAVE DE ACESSO!\r\n" + erro, dlg::vbCritical, "ATENÇÃO");
}
