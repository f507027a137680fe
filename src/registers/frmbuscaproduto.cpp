#include "registers/frmbuscaproduto.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "registers/frmcadproduto.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The list's own order: the database compares without case for ASCII letters only.
int ComparaSemCaixa(const QString& a, const QString& b)
{
    const int n = int(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

frmbuscaproduto::frmbuscaproduto(QWidget* parent) : Form(parent)
{
    setObjectName("frmbuscaproduto");
    setWindowTitle("Localização - Produtos | F2 = Localiza pela descrição");
    setEscCloses(true);
    Command1 = new QPushButton("F2 = Busca Pela Descrição", this);
    Command2 = new QPushButton("F3 = Cadastrar Um Novo Produto", this);
    Command3 = new QPushButton("F4 = Importar Produto", this);
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setAutoDefault(false);
    Command1->setObjectName("Command1");
    Command2->setObjectName("Command2");
    Command3->setObjectName("Command3");
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    botoes->addWidget(Command3);
    botoes->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1, 1);
    v->addLayout(botoes);
    resize(980, 560);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

void frmbuscaproduto::Form_Load()
{
    if (Var.UsaBaseExterna == "S" && (Var.TipoIntegracao == "00" || Var.TipoIntegracao == "01"))
        layout_ = Var.TipoIntegracao;
    const bool l00 = layout_ == "00";
    DBGrid1->defineColunas({
        {l00 ? "produto" : "dspro", "Descrição", {}, 65},
        {"un", "UN", {}, 3},
        {l00 ? "vvv" : "venda", "Vr Venda", "Currency", 16},
        {l00 ? "qtfm" : "qtde", "Estoque", "##########0.00##", 6},
        {"icms", "ICMS", {}, 5},
        {l00 ? "csosn" : "cfop", "CSOSN", {}, 5},
        {l00 ? "cst" : "st", "ST", {}, 5},
        {"iva", "IVA", {}, 5},
        {"ipi", "IPI", {}, 5},
        {campoCodigo(), "Código", {}, 0},
    });
    DBGrid1->setColumnHidden(9, true);
    // Registering and importing act on the own register; with layout "01" they are left out.
    Command2->setVisible(layout_ != "01");
    Command3->setVisible(layout_ != "01");
    Command3->setEnabled(janelas::Existe("frmimportaproduto"));

    QString sql = "select * from produtos where cf = '0' order by dspro";
    QString caminho = settings::CaminhoDados();
    if (!layout_.isEmpty()) {
        caminho = fs::FromWindowsPath(Var.CaminhoBaseExterna.trimmed());
        sql = l00 ? "select * from produtos order by produto" : "select * from produtos order by dspro";
    }
    try {
        // The external base is another program's file, only read here.
        db_ = layout_.isEmpty() ? db::OpenDatabase(caminho) : db::OpenSource(caminho);
        Data1 = db_->OpenRecordset(sql);
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        QString texto = "Erro! Não foi possível ler os produtos";
        if (!layout_.isEmpty())
            texto += " da base externa:\r\n" + caminho;
        dlg::MsgBox(texto + "\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        requestUnloadAfterLoad();
    }
}

void frmbuscaproduto::Form_Activate()
{
    DBGrid1->AjustaLarguras();
    DBGrid1->setFocus();
}

void frmbuscaproduto::resizeEvent(QResizeEvent* e)
{
    Form::resizeEvent(e);
    DBGrid1->AjustaLarguras();
}

void frmbuscaproduto::Form_KeyDown(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        e->accept();
        Command1_Click();
        break;
    case Qt::Key_F3:
        e->accept();
        if (Command2->isVisible())
            Command2_Click();
        break;
    case Qt::Key_F4:
        e->accept();
        if (Command3->isVisible() && Command3->isEnabled())
            Command3_Click();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (DBGrid1->hasFocus()) {
            e->accept();
            DBGrid1_DblClick();
        }
        break;
    default:
        break;
    }
}

void frmbuscaproduto::Command1_Click()
{
    const auto r = dlg::InputBoxEx("Digite o nome.:", "Busca", "");
    if (DBGrid1->rowCount() > 0) {
        int linha = 0;
        if (r) {
            linha = -1;
            for (int i = 0; i < DBGrid1->rowCount(); ++i)
                if (ComparaSemCaixa(DBGrid1->valor(i, campoDescricao()).toString(), *r) >= 0) {
                    linha = i;
                    break;
                }
        }
        if (linha >= 0)
            DBGrid1->setCurrentCell(linha, 0);
    }
    DBGrid1->setFocus();
}

void frmbuscaproduto::Atualiza()
{
    try {
        Data1.Requery();
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    DBGrid1->AjustaLarguras();
    DBGrid1->setFocus();
}

void frmbuscaproduto::Command2_Click()
{
    {
        frmcadproduto w;
        dlg::ShowModal(&w);
    }
    Atualiza();
}

void frmbuscaproduto::Command3_Click()
{
    janelas::Abre("frmimportaproduto");
    Atualiza();
}

void frmbuscaproduto::DBGrid1_DblClick()
{
    const int r = DBGrid1->linhaAtual();
    if (r < 0)
        return;
    Var.RetornoBusca = DBGrid1->valor(r, campoCodigo()).toString();
    Unload();
}
