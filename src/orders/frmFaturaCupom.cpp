#include "orders/frmFaturaCupom.h"

#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cupons {

CupomAchado BuscaCupom(const QString& banco, const QString& serie, const QString& numero)
{
    CupomAchado c;
    auto d = db::OpenSource(banco);
    auto rs = d->OpenRecordset(QStringLiteral("select nointerno, Chave, ok from cfecab where nrseriesat = ? and "
                                              "cfenr like ?"),
                               {serie, numero});
    for (; !rs.Eof(); rs.MoveNext()) {
        c.nointerno = rs["nointerno"].toString();
        c.chave = rs["Chave"].toString();
        if (rs["ok"].toString() != QLatin1String("S")) {
            c.autorizado = false;
            return c;
        }
    }
    return c;
}

QString RetornoCupom(const QString& tipo, const QString& serie, const QString& numero, const CupomAchado& c)
{
    return QStringList{tipo, serie, numero, c.nointerno, c.chave}.join(QLatin1Char('|'));
}

}  // namespace cupons

frmFaturaCupom::frmFaturaCupom(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmFaturaCupom"));
    setWindowTitle(QStringLiteral("IMPORTAÇÃO DO CUPOM FISCAL - CFe/NFCe"));
    setEnterAsTab();
    cboTipo = new QComboBox(this);
    cboTipo->setObjectName(QStringLiteral("cboTipo"));
    cboTipo->addItems({QStringLiteral("0 - Substituição Cupom (5929/6929)"), QStringLiteral("1 - Venda Normal")});
    txtSerie = campos::Caixa(this, "txtSerie");
    txtCFe = campos::Caixa(this, "txtCFe");
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Carregar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Importar"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{QStringLiteral("item"), QStringLiteral("ITEM"), false, QStringLiteral("000")},
                            {QStringLiteral("cdpro"), QStringLiteral("CÓDIGO"), false},
                            {QStringLiteral("dspro"), QStringLiteral("DESCRIÇÃO"), false},
                            {QStringLiteral("cfop"), QStringLiteral("CFOP"), false},
                            {QStringLiteral("qtde"), QStringLiteral("QTDE"), false, QStringLiteral("######0.########")},
                            {QStringLiteral("vrun"), QStringLiteral("VR UNIT."), false,
                             QStringLiteral("########0.00#####")},
                            {QStringLiteral("vrd"), QStringLiteral("VR .DESC."), false,
                             QStringLiteral("##########0.00###")}});

    auto* topo = new QGridLayout;
    campos::Poe(topo, 0, 0, QStringLiteral("Tipo da Importação"), cboTipo);
    campos::Poe(topo, 0, 1, QStringLiteral("Número Série"), txtSerie);
    campos::Poe(topo, 0, 2, QStringLiteral("CFe/NFCe No"), txtCFe);
    topo->addWidget(Command1, 1, 3);
    topo->addWidget(Command2, 1, 4);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(DBGrid1, 1);
    resize(820, 480);
}

frmFaturaCupom::~frmFaturaCupom() = default;

void frmFaturaCupom::Form_Load()
{
    cboTipo->setCurrentIndex(0);
    Command2->setEnabled(false);
    const QString ini = settings::PathIn(Var.PastaPrograma, QStringLiteral("pathcupom.ini"));
    if (!fs::FileExists(ini)) {
        dlg::MsgBox(QStringLiteral("-- ERRO -- ARQUIVO PathCupom.ini NÃO ENCONTRADO!"), dlg::vbExclamation,
                    dlg::kATENCAO);
        return;
    }
    const QString caminho = fs::FromWindowsPath(vb::Trim(text::LastLine(ini).value_or(QString())));
    if (caminho.isEmpty() || !fs::FileExists(caminho)) {
        dlg::MsgBox(QStringLiteral("-- ERRO -- FALHA AO CONECTA NA BASE DO CUPOM!") + QStringLiteral("\r\n") + caminho,
                    dlg::vbExclamation, dlg::kATENCAO);
        return;
    }
    CaminhoBanco = caminho;
}

void frmFaturaCupom::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        Var.RetornoBusca = QString();
        Unload();
    }
}

void frmFaturaCupom::Command1_Click()
{
    Command2->setEnabled(false);
    DBGrid1->setRowCount(0);
    // The query needs both: without them there is nothing to search.
    if (CaminhoBanco.isEmpty()) {
        dlg::MsgBox(QStringLiteral("-- ERRO -- FALHA AO CONECTA NA BASE DO CUPOM!"), dlg::vbExclamation,
                    dlg::kATENCAO);
        return;
    }
    if (!vb::IsNumeric(vb::Trim(txtCFe->text()))) {
        dlg::MsgBox(QStringLiteral("Erro! Informe o número do CFe/NFCe!"), dlg::vbExclamation, dlg::kATENCAO);
        return;
    }
    const QString numero = vb::Format(QVariant(vb::Val(vb::Trim(txtCFe->text()))), QStringLiteral("##############0"));
    try {
        Cupom = cupons::BuscaCupom(CaminhoBanco, txtSerie->text(), numero);
        if (!Cupom.autorizado) {
            dlg::MsgBox(QStringLiteral("CFe/NFCe NÃO AUTORIZADO!"), dlg::vbExclamation, dlg::kATENCAO);
            return;
        }
        auto d = db::OpenSource(CaminhoBanco);
        auto rs = d->OpenRecordset(QStringLiteral("select item,cdpro,dspro,un,cfop,qtde,vrun,vrd from cfeitem where "
                                                  "nointerno = ? order by item"),
                                   {Cupom.nointerno});
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("-- ERRO -- FALHA AO CONECTA NA BASE DO CUPOM!") + QStringLiteral("\r\n") +
                        e.message(),
                    dlg::vbExclamation, dlg::kATENCAO);
        return;
    }
    Command2->setEnabled(true);
}

void frmFaturaCupom::Command2_Click()
{
    if (!Command2->isEnabled())
        return;
    Var.RetornoBusca = cupons::RetornoCupom(cboTipo->currentText().left(1), txtSerie->text(), txtCFe->text(), Cupom);
    Unload();
}
