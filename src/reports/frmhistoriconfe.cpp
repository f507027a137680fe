#include "reports/frmhistoriconfe.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "registers/gradeproduto.h"
#include "registers/relclientes.h"
#include "reports/relatorio_janela.h"
#include "shell/settings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kAtencaoEntrada = QStringLiteral("ATENÇÃO");

}  // namespace

frmhistoriconfe::frmhistoriconfe(QWidget* parent) : Form(parent)
{
    setObjectName("frmhistoriconfe");
    setWindowTitle(QStringLiteral("Histórico de N.F. de Entrada"));
    const QFont fixa = relatorio::FonteFixa();

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->addItems({QStringLiteral("0 = Nenhum"), QStringLiteral("1 = Por CFOP"), QStringLiteral("2 = Por Fornecedor")});
    Combo1->setCurrentIndex(-1);
    Combo2 = new QComboBox(this);
    Combo2->setObjectName("Combo2");
    Combo2->setEditable(true);
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    Combo2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Combo2->setMinimumContentsLength(40);
    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Processar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Imprimir"));
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setUniformItemSizes(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Combo1, Combo2, List1})
        w->setFont(fixa);
    lblGrade = new QLabel(QStringLiteral("Itens da N.F. Selecionada - Duplo Clique Fecha a Grad"), this);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({
        {"cdpro", "Cod.Interno"},
        {"dspro", QStringLiteral("Descrição")},
        {"un", "UN"},
        {"cfop", "CFOP"},
        {"qtde", "Qtde"},
        {"vru", "Vr Unit.", "Currency"},
        {"vrt", "Vr Total", "Currency"},
        {"icms", "ICMS"},
        {"ipi", "IPI"},
    });

    auto* filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Tipo do Filtro"), this));
    filtro->addWidget(Combo1);
    filtro->addWidget(new QLabel(QStringLiteral("Conteúdo"), this));
    filtro->addWidget(Combo2, 1);
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Período"), this));
    periodo->addWidget(txtdti);
    periodo->addWidget(txtdtf);
    periodo->addStretch(1);
    periodo->addWidget(Command1);
    periodo->addWidget(Command2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(filtro);
    raiz->addLayout(periodo);
    raiz->addWidget(List1, 3);
    raiz->addWidget(lblGrade);
    raiz->addWidget(DBGrid1, 2);
    resize(900, 600);

    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    setEnterAsTab();
    setEscCloses();
}

void frmhistoriconfe::Form_Load()
{
    const QDate hoje = clk::Date();
    txtdti->setDate(hoje);
    txtdtf->setDate(hoje);
    DBGrid1->setVisible(false);
    lblGrade->setVisible(false);
}

void frmhistoriconfe::Combo1_Click()
{
    const QString c = Combo1->currentText().left(1);
    Combo2->clear();
    Combo2->clearEditText();
    if (c != u"1" && c != u"2")
        return;
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        Combo2->addItems(c == u"1" ? histdiv::ListaCfopsEntrada(*banco) : histdiv::ListaFornecedores(*banco));
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbExclamation, kAtencaoEntrada);
    }
    Combo2->setCurrentIndex(-1);
    Combo2->clearEditText();
}

void frmhistoriconfe::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    List1->clear();
    entradas_.clear();
    const QString c = Combo1->currentText().left(1);
    if (c.isEmpty() || !c.at(0).isDigit()) {
        dlg::MsgBox(QStringLiteral("Selecione um filtro!"), dlg::vbInformation, kAtencaoEntrada);
        return;
    }
    if (c == u"2" && !histdiv::CodigoFornecedor(Combo2->currentText())) {
        dlg::MsgBox(QStringLiteral("Selecione um fornecedor da lista!"), dlg::vbInformation, kAtencaoEntrada);
        Combo2->setFocus();
        return;
    }
    QStringList linhas;
    try {
        relatorio::Ampulheta ampulheta;
        linhas = histdiv::ListaEntradas(*db::OpenDatabase(settings::CaminhoDados()), c.at(0),
                                        {txtdti->date(), txtdtf->date()}, Combo2->currentText(), &entradas_);
    } catch (const db::DbError& e) {
        entradas_.clear();
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível ler as notas de entrada.\r\n") + e.message(),
                    dlg::vbExclamation, kAtencaoEntrada);
        return;
    }
    List1->addItems(linhas);
    dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, kAtencaoEntrada);
}

void frmhistoriconfe::List1_DblClick()
{
    const int linha = List1->currentRow();
    // Heading, rule and total lines name no entry.
    if (linha < 0 || linha >= int(entradas_.size()) || entradas_[size_t(linha)].nrnf.isNull())
        return;
    try {
        db::Recordset rs = histdiv::ItensEntrada(*db::OpenDatabase(settings::CaminhoDados()), entradas_[size_t(linha)]);
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbExclamation, kAtencaoEntrada);
        return;
    }
    lblGrade->setVisible(true);
    DBGrid1->setVisible(true);
}

void frmhistoriconfe::DBGrid1_DblClick()
{
    List1->setFocus();
    DBGrid1->setVisible(false);
    lblGrade->setVisible(false);
}

void frmhistoriconfe::Command2_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    const QStringList linhas = relatorio::Linhas(List1);
    const histdiv::CabecalhoEntrada cab{relclientes::TituloPrincipal(), Combo1->currentText(), Combo2->currentText(),
                                        {txtdti->date(), txtdtf->date()}, clk::Now()};
    relatorio::EntregaAoAssistente(QStringLiteral("relatorio.txt"), QStringLiteral("relatorio.pdf"),
                                   [&](const QString& c, QString* erro) {
                                       return histdiv::EscreveRelatorioEntrada(linhas, cab, c, erro);
                                   },
                                   kAtencaoEntrada);
}
