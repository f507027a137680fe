// Printing of paper invoices (model 1/1A) from the invoice window: the question, the choice of
// layout and the frame both layouts share. The lines themselves are built in
// impressao_modelo1.cpp.
#include "invoice/frmsaida.h"

#include "invoice/impressao_modelo1.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString Titulo = QStringLiteral("ATENÇÃO");

// The frame of a layout: the print target, the nature of the operation and the operation type.
// Everything is checked before the target is touched, so a refused print leaves the target
// (a file holding the last invoice printed) as it was. False after telling the clerk why.
bool PreparaImpressao(frmsaida& w, saida::NotaImpressao& nota, QString& alvo)
{
    const QString porta = settings::FirstLine(Var.PastaPrograma, QStringLiteral("porta.ini")).value_or(QString());
    alvo = saida::AlvoImpressao(porta, Var.PastaPrograma);
    if (alvo.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Porta de impressão não configurada (porta.ini)!"), dlg::vbCritical, Titulo);
        return false;
    }

    const QString serie = w.txtSerie->text();
    const QString numero = w.txtnfnr->text();
    w.Data14.Define(QStringLiteral("select distinct cfop from nf_corpo where serie = ? and nfnr = ? order by cfop"),
                    {serie, numero});
    w.Data15.Define(QStringLiteral("select * from cfops order by cfop"));
    if (!w.Data14.Refresh() || !w.Data15.Refresh()) {
        dlg::MsgBox(QStringLiteral("Erro ao identificar a natureza da operação!"), dlg::vbCritical, Titulo);
        return false;
    }
    const saida::NaturezaOperacao nat = saida::CalculaNatureza(w.Data14.Recordset(), w.Data15.Recordset());
    switch (nat.situacao) {
    case saida::NaturezaOperacao::SemItens:
        dlg::MsgBox(QStringLiteral("Erro ao identificar a natureza da operação!"), dlg::vbCritical, Titulo);
        return false;
    case saida::NaturezaOperacao::CfopInexistente:
        dlg::MsgBox(QStringLiteral("CFOP inexistente! Operação Cancelada!"), dlg::vbCritical, Titulo);
        return false;
    case saida::NaturezaOperacao::Ok:
        break;
    }
    nota.natureza = nat.natureza;
    nota.tipoOperacao = nat.tipo;

    // The window's fields.
    nota.nfnr = w.txtnfnr->text();
    nota.cdcli = w.txtCdCli->text();
    nota.nmcli = w.txtNmCli->text();
    nota.cpfcli = w.txtcpfcli->text();
    nota.dte = w.txtdte->date();
    nota.dts = w.txtdts->date();
    nota.hr = w.txthr->text();
    nota.ruacli = w.txtruacli->text();
    nota.nrcli = w.txtnrcli->text();
    nota.bairrocli = w.txtbairrocli->text();
    nota.cepcli = w.txtcepcli->text();
    nota.cidadecli = w.txtcidadecli->text();
    nota.ufcli = w.txtufcli->text();
    nota.fonecli = w.txtfonecli->text();
    nota.rgcli = w.txtrgcli->text();
    nota.bcicms = w.txtbcicms->text();
    nota.vricms = w.txtvricms->text();
    nota.bcicmsst = w.txtbcicmsst->text();
    nota.vricmsst = w.txtvricmsst->text();
    nota.vrtlprod = w.txtvrtlprod->text();
    nota.vrtlprodf = w.txtvrtlprodf->text();
    nota.vrfrete = w.txtvrfrete->text();
    nota.vrseg = w.txtvrseg->text();
    nota.outrasdesp = w.txtoutrasdesp->text();
    nota.vripi = w.txtvripi->text();
    nota.vrnf = w.txtVrNF->text();
    nota.vrdesc = w.txtvrdesc->text();
    nota.cdtra = w.txtcdtra->currentText();
    nota.frete = w.txtfrete->currentText();
    nota.placa = w.txtPlaca->text();
    nota.ufplaca = w.txtUFPlaca->text();
    nota.cpftra = w.txtcpftra->text();
    nota.ruatra = w.txtruatra->text();
    nota.cidadetra = w.txtcidadetra->text();
    nota.uftra = w.txtuftra->text();
    nota.rgtra = w.txtrgtra->text();
    nota.qtdev = w.txtqtdev->text();
    nota.especie = w.txtespecie->text();
    nota.marca = w.txtmarca->text();
    nota.numero = w.txtnumero->text();
    nota.pl = w.txtpl->text();
    nota.pb = w.txtpb->text();
    nota.mensagem = w.txtmsg2->toPlainText();

    // The product rows of the invoice, in item order.
    w.Data7.Define(QStringLiteral("select * from nf_corpo where serie = ? and nfnr = ? and tipoprod = 'P' "
                                  "order by NrItemNF"),
                   {serie, numero});
    if (w.Data7.Refresh()) {
        db::Recordset& rs = w.Data7.Recordset();
        if (!(rs.Bof() && rs.Eof()))
            rs.MoveFirst();
        while (!rs.Eof()) {
            saida::ItemImpressao it;
            it.cdbarra = rs["cdbarra"].value();
            it.dspro = rs["dspro"].value();
            it.cfop = rs["cfop"].value();
            it.origem = rs["origem"].value();
            it.st = rs["st"].value();
            it.un = rs["un"].value();
            it.qtde = rs["qtde"].value();
            it.vru = rs["vru"].value();
            it.vrt = rs["vrt"].value();
            it.icms = rs["Icms"].value();
            nota.itens.push_back(it);
            rs.MoveNext();
        }
    }
    return true;
}

void Envia(const QString& alvo, const QStringList& linhas)
{
    QString erro;
    if (!saida::EnviaImpressao(alvo, linhas, &erro))
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível imprimir em %1!\r\n%2").arg(alvo, erro),
                    dlg::vbCritical, Titulo);
}

}  // namespace

void frmsaida::ligaEventosImpressao() {}

void frmsaida::ImprimeNota()
{
    if (dlg::MsgBox(QStringLiteral("Imprimir?"), dlg::vbYesNo + dlg::vbQuestion, Titulo) == dlg::vbYes) {
        const QString opcao =
            vb::Left(settings::LastLine(Var.PastaDados, QStringLiteral("nf.ini")).value_or(QString()), 2);
        if (opcao == QLatin1String("01"))
            ImprimeModelo01();
        else if (opcao == QLatin1String("02"))
            ImprimeModelo02();
        else
            dlg::MsgBox(QStringLiteral("Modelo não definido!"), dlg::vbExclamation, Titulo);
    }
    // The next invoice starts from a fresh window.
    Unload();
}

void frmsaida::ImprimeModelo01()
{
    saida::NotaImpressao nota;
    // Line 1 of nf.ini: the item lines of the form (read as a number; not a number counts 0).
    const QString linhas = settings::FirstLine(Var.PastaDados, QStringLiteral("nf.ini")).value_or(QString());
    nota.linhasItens = vb::Val(linhas);
    QString alvo;
    if (!PreparaImpressao(*this, nota, alvo))
        return;
    Envia(alvo, saida::MontaModelo01(nota));
}

void frmsaida::ImprimeModelo02()
{
    saida::NotaImpressao nota;
    // The first four instalments, in due-date order.
    Data9.Define(QStringLiteral("select * from faturas where serie = ? and nfnr = ? order by dtv"),
                 {txtSerie->text(), txtnfnr->text()});
    if (Data9.Refresh()) {
        db::Recordset& rs = Data9.Recordset();
        if (!(rs.Bof() && rs.Eof()))
            rs.MoveFirst();
        while (!rs.Eof() && nota.parcelas.size() < 4) {
            nota.parcelas.push_back({rs["dtv"].value(), rs["valor"].value()});
            rs.MoveNext();
        }
    }
    QString alvo;
    if (!PreparaImpressao(*this, nota, alvo))
        return;
    Data16.Define(QStringLiteral("select * from empresa"));
    if (Data16.Refresh()) {
        db::Recordset& rs = Data16.Recordset();
        if (!(rs.Bof() && rs.Eof())) {
            rs.MoveFirst();
            nota.empresa = {rs["rua"].toString(),    rs["nr"].toString(), rs["bairro"].toString(),
                            rs["cep"].toString(),    rs["cidade"].toString(), rs["uf"].toString(),
                            rs["fone"].toString()};
        }
    }
    Envia(alvo, saida::MontaModelo02(nota));
}
