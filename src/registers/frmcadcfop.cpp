#include "registers/frmcadcfop.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QStringList kNaoSim = {QStringLiteral("0 - Não"), QStringLiteral("1 - Sim")};

// The CFOP's share deferred as the box shows it: "33,3333", "" for none.
QString TextoDiferimento(db::Recordset& rs)
{
    try {
        const double p = rs[QStringLiteral("pdif")].toDouble();
        return p == 0 ? QString() : vb::Format(p, QStringLiteral("#0.00##"));
    } catch (const std::exception&) {
        return {};
    }
}
}

JanelaCfop::JanelaCfop(bool entrada, QWidget* parent)
    : Form(parent), tabela_(entrada ? QStringLiteral("cfops2") : QStringLiteral("cfops"))
{
    setWindowTitle(entrada ? QStringLiteral("CFOP - Para lançamento de nota fiscal de entrada")
                           : QStringLiteral("CFOP - Cadastro - Manutenção"));
    const QString rotuloRement = entrada ? QStringLiteral("Rem.Entrega?") : QStringLiteral("Reduz B.C.Icms ST?");

    txtcfop = new QLineEdit(this);
    txtcfop->setMaxLength(5);
    txtNatOp = new QLineEdit(this);
    txtNatOp->setMaxLength(30);
    txtipo = fiscal::ListaOpcoes(this, {QStringLiteral("0 - Saída"), QStringLiteral("1 - Entrada")});
    txtmovimenta = fiscal::ListaOpcoes(this, kNaoSim);
    txtST = fiscal::ListaOpcoes(this, kNaoSim);
    txtestado = fiscal::ListaOpcoes(this, kNaoSim);
    txtvenda = fiscal::ListaOpcoes(this, kNaoSim);
    txtipi = fiscal::ListaOpcoes(this, kNaoSim);
    txtiss = fiscal::ListaOpcoes(this, kNaoSim);
    txticms = fiscal::ListaOpcoes(this, {QStringLiteral("0 - Não"), QStringLiteral("1 - Siim")});
    txtretrem = fiscal::ListaOpcoes(this, kNaoSim);
    txtrement = fiscal::ListaOpcoes(this, kNaoSim);
    if (!entrada) {
        txtsn = fiscal::ListaOpcoes(this, kNaoSim);
        txtpdif = new QLineEdit(this);
        txtpdif->setMaxLength(8);
    }
    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    Command2 = new QPushButton(QStringLiteral("Novo Cadastro"), this);
    DBGrid1 = new fiscal::GradeFiscal(this);

    std::vector<fiscal::ColunaGrade> colunas = {
        {"cfop", "Cfop"}, {"natop", "Nat.Op."}, {"tipo", "Tipo"}, {"movimenta", "Mov.Estoque?"},
        {"st", "Calc.ST?"}, {"estado", "Fora Est.?"}, {"venda", "Venda?"}, {"ipi", "Calc.IPI?"},
        {"iss", "Calc.ISS?"}, {"Icms", "Calc.ICMS?"}, {"retrem", "Ret.Remessa?"},
        {"rement", entrada ? "Rem.Entrega?" : "Reduz BC Icm ST?"}};
    if (!entrada) {
        colunas.push_back({"sn", "Simples Nacional?"});
        colunas.push_back({"pdif", "% Diferimento"});
    }
    DBGrid1->defineColunas(colunas);

    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, QStringLiteral("CFOP"), txtcfop);
    fiscal::PoeCampo(campos, 0, 1, QStringLiteral("Natureza Operação"), txtNatOp, 2);
    fiscal::PoeCampo(campos, 0, 3, QStringLiteral("Tipo Mov.?"), txtipo);
    fiscal::PoeCampo(campos, 0, 4, QStringLiteral("Movimenta Estoque?"), txtmovimenta);
    fiscal::PoeCampo(campos, 0, 5, QStringLiteral("Calculsa ST?"), txtST);
    fiscal::PoeCampo(campos, 0, 6, QStringLiteral("Fora do Estado?"), txtestado);
    fiscal::PoeCampo(campos, 0, 7, QStringLiteral("Venda?"), txtvenda);
    fiscal::PoeCampo(campos, 1, 0, QStringLiteral("Calcula IPI?"), txtipi);
    fiscal::PoeCampo(campos, 1, 1, QStringLiteral("Calcula ISS?"), txtiss);
    fiscal::PoeCampo(campos, 1, 2, QStringLiteral("Calcula ICMS?"), txticms);
    fiscal::PoeCampo(campos, 1, 3, QStringLiteral("Retorno Rem?"), txtretrem);
    fiscal::PoeCampo(campos, 1, 4, rotuloRement, txtrement);
    if (txtsn)
        fiscal::PoeCampo(campos, 1, 5, QStringLiteral("Simples Nacional?"), txtsn);
    if (txtpdif)
        fiscal::PoeCampo(campos, 1, 6, QStringLiteral("% Diferimento"), txtpdif);
    campos->addWidget(Command1, 3, 6);
    campos->addWidget(Command2, 3, 7);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    resize(1100, 600);

    // Enter follows this order.
    std::vector<QWidget*> ordem = {txtcfop, txtNatOp, txtipo, txtmovimenta, txtST, txtestado,
                                   txtvenda, txtipi, txtiss, txticms, txtretrem, txtrement, Command1};
    if (txtsn)
        ordem.insert(ordem.end(), {Command2, DBGrid1, txtsn, txtpdif});
    else
        ordem.insert(ordem.end(), {DBGrid1, Command2});
    for (size_t i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    setEnterAsTab();
    setEscCloses();
    setUpperCaseAll();
    markFocusAll();
    // What the registers keep reaches the fiscal files, whose fields hold no control character.
    campos::SemControleEmTodas(this);

    onChange(txtcfop, [this] { txtcfop_Change(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

frmcadcfop::frmcadcfop(QWidget* parent) : JanelaCfop(false, parent) {}

frmcadcfop2::frmcadcfop2(QWidget* parent) : JanelaCfop(true, parent) {}

std::vector<std::pair<QComboBox*, QString>> JanelaCfop::listas() const
{
    std::vector<std::pair<QComboBox*, QString>> l = {
        {txtipo, "tipo"},   {txtmovimenta, "movimenta"}, {txtST, "st"},           {txtvenda, "venda"},
        {txtipi, "ipi"},    {txtiss, "iss"},             {txticms, "Icms"},       {txtestado, "estado"},
        {txtretrem, "retrem"}, {txtrement, "rement"}};
    if (txtsn)
        l.push_back({txtsn, "sn"});
    return l;
}

void JanelaCfop::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = db_->OpenRecordset(QStringLiteral("select * from %1 order by cfop").arg(tabela_));
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void JanelaCfop::refazGrade()
{
    Data1.Requery();
    DBGrid1->Preenche(Data1);
}

void JanelaCfop::txtcfop_Change()
{
    bool achou = false;
    try {
        Data1.FindFirst(QStringLiteral("cfop = ?"), {txtcfop->text()});
        achou = !Data1.NoMatch();
    } catch (const std::exception&) {
        // A lookup that fails shows the code as not registered.
    }
    if (txtpdif)
        txtpdif->setText(achou ? TextoDiferimento(Data1) : QString());
    if (!achou) {
        txtNatOp->clear();
        for (auto& [lista, campo] : listas())
            lista->setCurrentIndex(0);
        return;
    }
    try {
        txtNatOp->setText(Data1[QStringLiteral("natop")].toString());
    } catch (const std::exception&) {
    }
    // A switch that is empty or holds neither 0 nor 1 leaves its list as it was.
    for (auto& [lista, campo] : listas()) {
        try {
            const QString v = Data1[campo].toString();
            if (v.startsWith(u'0'))
                lista->setCurrentIndex(0);
            else if (v.startsWith(u'1'))
                lista->setCurrentIndex(1);
        } catch (const std::exception&) {
        }
    }
}

void JanelaCfop::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0)
        return;
    txtcfop->setText(DBGrid1->texto(r, QStringLiteral("cfop")));
}

void JanelaCfop::Command1_Click()
{
    auto comecaPorDigito = [](QComboBox* c) {
        const QString t = c->currentText();
        return !t.isEmpty() && t.at(0).isDigit();
    };
    const bool completo = !txtcfop->text().isEmpty() && !txtNatOp->text().isEmpty() &&
                          comecaPorDigito(txtipo) && comecaPorDigito(txtmovimenta) &&
                          comecaPorDigito(txtestado) && comecaPorDigito(txtvenda) &&
                          comecaPorDigito(txtipi) && comecaPorDigito(txtiss) && comecaPorDigito(txticms);
    if (!completo) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbOKOnly + dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    // The share deferred as typed: empty is none; anything but a percentage stops the save.
    double diferimento = 0;
    if (txtpdif && !vb::Trim(txtpdif->text()).isEmpty()) {
        const QString t = vb::Trim(txtpdif->text());
        diferimento = vb::IsNumeric(t) ? vb::CNumeroDigitado(t) : -1;
        if (diferimento < 0 || diferimento > 100) {
            dlg::MsgBox(QStringLiteral("O % Diferimento (%1) deve ser um percentual de 0 a 100! Corrija-o e salve "
                                       "novamente.")
                            .arg(t),
                        dlg::vbOKOnly + dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
            txtpdif->setFocus();
            return;
        }
    }
    try {
        Data1.FindFirst(QStringLiteral("cfop = ?"), {txtcfop->text()});
        if (Data1.NoMatch()) {
            Data1.AddNew();
            Data1[QStringLiteral("cfop")] = txtcfop->text();
        } else {
            Data1.Edit();
        }
        Data1[QStringLiteral("natop")] = txtNatOp->text();
        for (auto& [lista, campo] : listas())
            Data1[campo] = lista == txtipo ? lista->currentText().left(10) : lista->currentText();
        if (txtpdif)
            Data1[QStringLiteral("pdif")] = diferimento;
        Data1.Update();
    } catch (const std::exception& e) {
        fiscal::CancelaEMostraErro(Data1, e);
        return;
    }
    Command2_Click();
}

void JanelaCfop::Command2_Click()
{
    txtcfop->clear();
    for (auto& [lista, campo] : listas())
        lista->setCurrentIndex(0);
    txtNatOp->clear();
    if (txtpdif)
        txtpdif->clear();
    try {
        refazGrade();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    txtcfop->setFocus();
}
