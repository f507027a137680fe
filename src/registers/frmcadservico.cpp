#include "registers/frmcadservico.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "registers/frmlistaservico.h"
#include "registers/produtos.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fiscal {

std::optional<double> TaxaDigitada(const QString& texto, bool* ok)
{
    *ok = true;
    if (texto.trimmed().isEmpty())
        return std::nullopt;
    const auto v = vb::NumeroDigitado(texto);
    *ok = v.has_value();
    return v;
}

}  // namespace fiscal

frmcadservico::frmcadservico(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Serviços - Cadastro - Manutenção | * = Preenchimento Obrigatório"));
    txtcdsrv = new QLineEdit(this);
    txtnmsrv = new QLineEdit(this);
    txtnmsrv->setMaxLength(40);
    txtUn = new QLineEdit(this);
    txtUn->setMaxLength(4);
    txtcfop = new QLineEdit(this);
    txtcfop->setMaxLength(5);
    txtlc = new QLineEdit(this);
    txtlc->setMaxLength(10);
    txtpis = new QLineEdit(this);
    txtcofins = new QLineEdit(this);
    txtnatrec = new QLineEdit(this);
    txtnatrec->setToolTip(QStringLiteral("Natureza da receita sem PIS/COFINS (CST 04 a 09, e o serviço sem alíquotas, "
                                         "CST 06): código de 3 dígitos da tabela da EFD-Contribuições"));
    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    Command2 = new QPushButton(QStringLiteral("Novo"), this);
    Command3 = new QPushButton(QStringLiteral("Ver LC 116/03"), this);
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->defineColunas(
        {{"cdsrv", "Código"}, {"nmsrv", "Descrição Serviço"}, {"un", "Un"}, {"cfop", "CFOP"}});

    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, QStringLiteral("Código"), txtcdsrv);
    fiscal::PoeCampo(campos, 0, 1, QStringLiteral("Descrição do Serviço *"), txtnmsrv, 3);
    fiscal::PoeCampo(campos, 0, 4, QStringLiteral("Un *"), txtUn);
    fiscal::PoeCampo(campos, 0, 5, QStringLiteral("CFOP"), txtcfop);
    fiscal::PoeCampo(campos, 1, 0, QStringLiteral("Código LC 116/03"), txtlc);
    fiscal::PoeCampo(campos, 1, 1, QStringLiteral("% Pis"), txtpis);
    fiscal::PoeCampo(campos, 1, 2, QStringLiteral("% Cofins"), txtcofins);
    fiscal::PoeCampo(campos, 1, 3, QStringLiteral("Nat.Receita Pis/Cof"), txtnatrec);
    campos->addWidget(Command1, 3, 3);
    campos->addWidget(Command2, 3, 4);
    campos->addWidget(Command3, 3, 5);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    resize(820, 520);

    QWidget* ordem[] = {txtcdsrv, txtnmsrv, txtUn, txtcfop, txtlc, txtpis, txtcofins, txtnatrec, Command1,
                        Command2, Command3, DBGrid1};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    setEnterAsTab();
    setEscCloses();
    setUpperCaseAll();
    markFocusAll();
    // What the registers keep reaches the fiscal files, whose fields hold no control character.
    campos::SemControleEmTodas(this);

    onChange(txtcdsrv, [this] { txtcdsrv_Change(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frmcadservico::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = db_->OpenRecordset(QStringLiteral("select * from servicos order by nmsrv"));
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmcadservico::txtcdsrv_Change()
{
    try {
        const auto c = fiscal::CriterioLike(QStringLiteral("cdsrv"), txtcdsrv->text());
        Data1.FindFirst(c.sql, c.params);
        if (!Data1.NoMatch()) {
            txtnmsrv->setText(Data1[QStringLiteral("nmsrv")].toString());
            txtUn->setText(Data1[QStringLiteral("un")].toString());
            txtcfop->setText(Data1[QStringLiteral("cfop")].toString());
            txtlc->setText(Data1[QStringLiteral("lc")].toString());
            txtpis->setText(fiscal::TextoCampo(Data1[QStringLiteral("pis")].value()));
            txtcofins->setText(fiscal::TextoCampo(Data1[QStringLiteral("cofins")].value()));
            txtnatrec->setText(Data1[QStringLiteral("natrec")].toString());
            return;
        }
    } catch (const std::exception&) {
    }
    for (QLineEdit* e : {txtnmsrv, txtUn, txtcfop, txtlc, txtpis, txtcofins, txtnatrec})
        e->clear();
}

void frmcadservico::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0)
        return;
    txtcdsrv->setText(DBGrid1->texto(r, QStringLiteral("cdsrv")));
    txtcdsrv->setFocus();
}

void frmcadservico::Command1_Click()
{
    if (txtnmsrv->text().isEmpty() || txtUn->text().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!\r* = Campo de preenchimento obrigatório!"),
                    dlg::vbOKOnly + dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    }
    // The rates go into number columns: a text that is no number would be stored as junk.
    bool okPis = true, okCofins = true;
    const auto pis = fiscal::TaxaDigitada(txtpis->text(), &okPis);
    const auto cofins = fiscal::TaxaDigitada(txtcofins->text(), &okCofins);
    if (!okPis || !okCofins) {
        dlg::MsgBox(QStringLiteral("Percentual inválido!"), dlg::vbOKOnly + dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        (okPis ? txtcofins : txtpis)->setFocus();
        return;
    }
    const auto natureza = produtos::NaturezaReceita(txtnatrec->text());
    if (!natureza) {
        dlg::MsgBox(QStringLiteral("Erro! A natureza da receita deve ter 3 dígitos (ou ficar em branco)."),
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        txtnatrec->setFocus();
        return;
    }
    try {
        Data1.Requery();
        const auto c = fiscal::CriterioLike(QStringLiteral("cdsrv"), txtcdsrv->text());
        Data1.FindFirst(c.sql, c.params);
        if (Data1.NoMatch())
            Data1.AddNew();
        else
            Data1.Edit();
        Data1[QStringLiteral("nmsrv")] = txtnmsrv->text();
        Data1[QStringLiteral("un")] = txtUn->text();
        Data1[QStringLiteral("cfop")] = txtcfop->text();
        Data1[QStringLiteral("lc")] = txtlc->text();
        Data1[QStringLiteral("pis")] = pis ? QVariant(*pis) : QVariant();
        Data1[QStringLiteral("cofins")] = cofins ? QVariant(*cofins) : QVariant();
        Data1[QStringLiteral("natrec")] = *natureza;
        Data1.Update();
    } catch (const std::exception& e) {
        fiscal::CancelaEMostraErro(Data1, e);
        return;
    }
    Command2_Click();
}

void frmcadservico::Command2_Click()
{
    try {
        Data1.Requery();
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    txtcdsrv->clear();
    for (QLineEdit* e : {txtnmsrv, txtUn, txtcfop, txtlc, txtpis, txtcofins, txtnatrec})
        e->clear();
    txtcdsrv->setFocus();
}

void frmcadservico::Command3_Click()
{
    Var.ModoListaServico = QStringLiteral("S");
    frmlistaservico w(this);
    dlg::ShowModal(&w);
}
