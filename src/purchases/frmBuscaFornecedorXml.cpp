#include "purchases/frmBuscaFornecedorXml.h"

#include "invoice/controle_dados.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

frmBuscaFornecedorXml::frmBuscaFornecedorXml(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmBuscaFornecedorXml"));
    setWindowTitle(QStringLiteral("Fornecedores"));
    setEscCloses(true);
    Text2 = campos::Caixa(this, "Text2");
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"cdcli", "Código", {}, 12}, {"nmcli", "Fornecedor", {}, 55}, {"cpf", "CNPJ/CPF", {}, 30}});
    auto* v = new QVBoxLayout(this);
    v->addWidget(Text2);
    v->addWidget(DBGrid1, 1);
    resize(640, 420);
    onChange(Text2, [this] { Text2_Change(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

void frmBuscaFornecedorXml::Text2_Change()
{
    const QString texto = Text2->text().trimmed();
    // A document typed or taken from the key with its mask meets one the register keeps bare,
    // and the other way round: compared by its characters without the mask.
    const QString semMascara = rotinas::TiraMascara(texto).remove(u' ').toUpper();
    try {
        auto rs = saida::BancoDados()->OpenRecordset(
            QStringLiteral("select cdcli, nmcli, cpf from clientes where tipo = 'F' and "
                           "(instr(coalesce(cpf, ''), ?) > 0 or instr(upper(coalesce(nmcli, '')), upper(?)) > 0 "
                           "or (? <> '' and instr(digitos(cpf), ?) > 0)) "
                           "order by nmcli"),
            {texto, texto, semMascara, semMascara});
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
}

void frmBuscaFornecedorXml::DBGrid1_DblClick()
{
    const int linha = DBGrid1->linhaAtual();
    if (linha < 0)
        return;
    Var.RetornoBusca = DBGrid1->texto(linha, QStringLiteral("cdcli"));
    Unload();
}

void frmBuscaFornecedorXml::Form_KeyDown(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && DBGrid1->hasFocus()) {
        e->accept();
        DBGrid1_DblClick();
    }
}
