#include "invoice/frmSaidaImportacao.h"

#include "invoice/declaracao_importacao.h"
#include "invoice/frmsaida.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using campos::Caixa;

bool Vazio(QLineEdit* c) { return vb::Trim(c->text()).isEmpty(); }

}  // namespace

frmSaidaImportacao::frmSaidaImportacao(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmSaidaImportacao"));
    setWindowTitle(QStringLiteral("NFe de Importação - Dados da Importação"));
    auto* g = new QGridLayout(this);
    txtNVE = Caixa(this, "txtNVE", 6);
    // The NF-e's nDI takes the number of a DI, DSI, DIRE or DUImp, up to 15 characters; a longer
    // one is refused at the save, never cut as it is typed or pasted.
    txtnDI = Caixa(this, "txtnDI");
    txtdtDI = Caixa(this, "txtdtDI", 10);
    txtLocDesemb = Caixa(this, "txtLocDesemb", 60);
    txtufDesemb = Caixa(this, "txtufDesemb", 2);
    txtdtDesemb = Caixa(this, "txtdtDesemb", 10);
    cboTpVia = new QComboBox(this);
    cboTpVia->addItems({QStringLiteral("01=Marítima"), QStringLiteral("02=Fluvial"),
                        QStringLiteral("03=Lacustre;"), QStringLiteral("04=Aérea;"),
                        QStringLiteral("05=Postal"), QStringLiteral("06=Ferroviária"),
                        QStringLiteral("07=Rodoviária"),
                        QStringLiteral("08=Conduto / Rede Transmissão"),
                        QStringLiteral("09=Meios Próprios"),
                        QStringLiteral("10=Entrada / Saída ficta"), QStringLiteral("11=Courier"),
                        QStringLiteral("12=Handcarry. (NT 2013/005 v 1.10)")});
    cboTpVia->setCurrentIndex(-1);
    txtVrAfrmm = Caixa(this, "txtVrAfrmm");
    cboFI = new QComboBox(this);
    cboFI->addItems({QStringLiteral("1=Importação por conta própria"),
                     QStringLiteral("2=Importação por conta e ordem"),
                     QStringLiteral("3=Importação por encomenda")});
    cboFI->setCurrentIndex(-1);
    QFont courier(QStringLiteral("Courier New"));
    cboTpVia->setFont(courier);
    cboFI->setFont(courier);
    // The acquirer's CNPJ, with or without its punctuation.
    txtCnpjIMP = Caixa(this, "txtCnpjIMP", 18);
    txtUFImp = Caixa(this, "txtUFImp", 2);
    txtCdEXP = Caixa(this, "txtCdEXP", 60);
    txtCdEstr = Caixa(this, "txtCdEstr", 60);
    txtBCImp = Caixa(this, "txtBCImp");
    txtVRAD = Caixa(this, "txtVRAD");
    txtVrImp = Caixa(this, "txtVrImp");
    txtVrIOF = Caixa(this, "txtVrIOF");
    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    Command1->setAutoDefault(false);

    int r = 0;
    auto linha = [&](const QString& rotulo, QWidget* w) {
        auto* l = new QLabel(rotulo, this);
        l->setBuddy(w);
        g->addWidget(l, r, 0);
        g->addWidget(w, r, 1, 1, 4);
        ++r;
    };
    linha(QStringLiteral("Codificação NVE - Nomenclatura de Valor Aduaneiro e Estatística."), txtNVE);
    linha(QStringLiteral("No Documento de Importação"), txtnDI);
    linha(QStringLiteral("Data do Documento"), txtdtDI);
    linha(QStringLiteral("Local de desembaraço"), txtLocDesemb);
    linha(QStringLiteral("UF"), txtufDesemb);
    linha(QStringLiteral("Data do Desembaraço"), txtdtDesemb);
    linha(QStringLiteral("Tipo da Via de Transporte"), cboTpVia);
    linha(QStringLiteral("Valor da AFRMM"), txtVrAfrmm);
    linha(QStringLiteral("Forma de Importação"), cboFI);
    linha(QStringLiteral("Cnpj do Importador"), txtCnpjIMP);
    linha(QStringLiteral("UF Importador"), txtUFImp);
    linha(QStringLiteral("Código do Exportador"), txtCdEXP);
    linha(QStringLiteral("Código do Fabricante Estrangeiro"), txtCdEstr);
    g->addWidget(new QLabel(QStringLiteral("BC Imposto           Desp.Aduaneira   Vr Imposto             IOF Imposto"), this),
                 r++, 1, 1, 4);
    g->addWidget(txtBCImp, r, 1);
    g->addWidget(txtVRAD, r, 2);
    g->addWidget(txtVrImp, r, 3);
    g->addWidget(txtVrIOF, r, 4);
    ++r;
    g->addWidget(Command1, r, 4);

    QWidget* ordem[] = {txtNVE, txtnDI, txtdtDI, txtLocDesemb, txtufDesemb, txtdtDesemb, cboTpVia,
                        txtVrAfrmm, cboFI, txtCnpjIMP, txtUFImp, txtCdEXP, txtCdEstr, txtBCImp,
                        txtVRAD, txtVrImp, txtVrIOF, Command1};
    for (size_t i = 0; i + 1 < std::size(ordem); ++i)
        setTabOrder(ordem[i], ordem[i + 1]);
    setEnterAsTab(true);
    setEscCloses(true);
    setUpperCaseAll(true);
    connect(cboTpVia, &QComboBox::activated, this, [this](int) { cboTpVia_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmSaidaImportacao::cboTpVia_Click()
{
    if (vb::Left(cboTpVia->currentText(), 2) == QStringLiteral("01")) {
        txtVrAfrmm->setEnabled(true);
    } else {
        txtVrAfrmm->setText(QStringLiteral("0"));
        txtVrAfrmm->setEnabled(false);
    }
}

void frmSaidaImportacao::Command1_Click()
{
    const QString via = vb::Left(cboTpVia->currentText(), 2);
    const QString forma = vb::Left(cboFI->currentText(), 1);
    const bool incompleto =
        Vazio(txtNVE) || Vazio(txtnDI) || Vazio(txtLocDesemb) || Vazio(txtufDesemb) ||
        Vazio(txtCnpjIMP) || Vazio(txtUFImp) || Vazio(txtCdEXP) || Vazio(txtCdEstr) ||
        Vazio(txtdtDI) || Vazio(txtdtDesemb) || !vb::IsNumeric(via) ||
        !vb::IsNumeroDigitado(txtVrAfrmm->text()) || !vb::IsNumeric(forma) || !vb::IsNumeroDigitado(txtBCImp->text()) ||
        !vb::IsNumeroDigitado(txtVRAD->text()) || !vb::IsNumeroDigitado(txtVrImp->text()) || !vb::IsNumeroDigitado(txtVrIOF->text());
    if (incompleto) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- DADOS INCOMPLETOS!"), dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    if (const QString nDI = vb::Trim(txtnDI->text()); nDI.size() > saida::kTamanhoNumeroDeclaracao) {
        dlg::MsgBox(QStringLiteral("O No Documento de Importação \"%1\" tem %2 caracteres: a NF-e aceita até %3 "
                                   "(DI, DSI, DIRE ou DUImp). Confira o número no documento.")
                        .arg(nDI)
                        .arg(nDI.size())
                        .arg(saida::kTamanhoNumeroDeclaracao),
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        txtnDI->setFocus();
        return;
    }
    const auto dtDI = campos::LeData(txtdtDI);
    const auto dtDesemb = dtDI ? campos::LeData(txtdtDesemb) : std::nullopt;
    if (!dtDesemb)
        return;
    const rotinas::ResultadoCpfCnpj doc = rotinas::ValidarCpfCnpj(txtCnpjIMP->text());
    if (!doc.valido)
        return;

    // The declaration goes with the item: the item save writes it in the item's own
    // transaction, under the number the item takes there.
    saida::DeclaracaoImportacao d;
    d.nve = txtNVE->text();
    d.nDI = vb::Trim(txtnDI->text());
    d.dtDI = *dtDI;
    d.locDesemb = txtLocDesemb->text();
    d.ufDesemb = txtufDesemb->text();
    d.dtDesemb = *dtDesemb;
    d.tpVia = via;
    d.vrAfrmm = vb::CNumeroDigitado(txtVrAfrmm->text());
    d.tpimp = forma;
    d.cnpjimp = rotinas::TiraMascara(vb::Trim(txtCnpjIMP->text()));
    d.ufimp = txtUFImp->text();
    d.cdexp = txtCdEXP->text();
    d.bcimp = vb::CNumeroDigitado(txtBCImp->text());
    d.vrad = vb::CNumeroDigitado(txtVRAD->text());
    d.vrimp = vb::CNumeroDigitado(txtVrImp->text());
    d.vriof = vb::CNumeroDigitado(txtVrIOF->text());
    d.cdfab = txtCdEstr->text();
    if (auto* nota = Forms::find<frmsaida>())
        nota->DeclaracaoItem = d;
    Var.RetornoBusca2 = QVariant();
    Unload();
}
