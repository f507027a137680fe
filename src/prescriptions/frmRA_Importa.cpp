/*
 * Lists prescription templates from one of two databases and copies the chosen one into the
 * template window that is already open. Form_Load asks for the source and fills lista_ and the
 * grid in step, so that a row number is also an index into lista_. A double click stores that
 * index in atual_ and enables the button, whose handler asks for confirmation, copies the fields
 * and closes the window.
 */
#include "prescriptions/frmRA_Importa.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "prescriptions/frmRA_CadReceita.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmRA_Importa::frmRA_Importa(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_Importa");
    setWindowTitle("Importar Receituário");

    DBGrid1 = new QTableWidget(0, 3, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({"Nome Comercial", "Cultura", "Grupo Quimico"});
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Command1 = campos::Botao(this, "Command1", "Voltar");
    Command2 = campos::Botao(this, "Command2", "Selecionar");

    auto* b = new QHBoxLayout;
    b->addWidget(Command1);
    b->addStretch();
    b->addWidget(Command2);
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1, 1);
    v->addLayout(b);
    resize(640, 420);

    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmRA_Importa::Form_Load()
{
    QString opcao;
    // Only "0" or "1" ends the loop. An empty or different answer asks again, so the window cannot
    // be left from this question.
    while (opcao != "0" && opcao != "1")
        opcao = dlg::InputBox("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - EXTERNA\r\n1 - INTERNA", "IMPORTAÇÃO DE RECEITA");
    // Stays disabled until a double click has marked a template.
    Command2->setEnabled(false);
    try {
        if (opcao == "0") {
            const QString arquivo = settings::PathIn(Var.PastaPrograma, "ReceitaModelo.mdb");
            if (!fs::FileExists(arquivo)) {
                dlg::MsgBox("Erro! Arquivo não encontrado:\r\n" + arquivo, dlg::vbExclamation, dlg::kAtencao);
                requestUnloadAfterLoad();
                return;
            }
            // The library is another installation's file: read only.
            lista_ = receituario::LeModelos(*db::OpenSource(arquivo));
        } else {
            lista_ = receituario::LeModelos(*db::OpenDatabase(settings::CaminhoDados()));
        }
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! As receitas não puderam ser lidas.\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical,
                    dlg::kAtencao);
        requestUnloadAfterLoad();
        return;
    }
    // Rows are written in the order of lista_ and must stay so: sorting the grid alone would make
    // a row point to another template.
    DBGrid1->setRowCount(static_cast<int>(lista_.size()));
    for (int r = 0; r < static_cast<int>(lista_.size()); ++r) {
        DBGrid1->setItem(r, 0, new QTableWidgetItem(lista_[r].campo("NomCom")));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(lista_[r].cultur));
        DBGrid1->setItem(r, 2, new QTableWidgetItem(lista_[r].campo("GrQuim")));
    }
}

// The double click is what marks the template. Moving the highlight afterwards with a single click
// does not change atual_, so the import still takes the row that was double-clicked.
void frmRA_Importa::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || r >= static_cast<int>(lista_.size()))
        return;
    atual_ = r;
    Command2->setEnabled(true);
}

void frmRA_Importa::Command1_Click() { Unload(); }

void frmRA_Importa::Command2_Click()
{
    if (atual_ < 0)
        return;
    const receituario::Modelo& m = lista_[atual_];
    // "No" is the default button, so pressing Enter by habit does not overwrite the fields. After
    // a refusal the button is disabled until the next double click.
    if (dlg::MsgBox("Confirma a importação abaixo?\r\nProduto:" + m.campo("NomCom"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao) != dlg::vbYes) {
        Command2->setEnabled(false);
        return;
    }
    // If no template window is open, there is nothing to fill and this window just closes.
    if (frmRA_CadReceita* w = Forms::find<frmRA_CadReceita>()) {
        const std::vector<QLineEdit*>& campos = w->camposModelo();
        // Fields and values are paired by position, so both lists must keep the same column order.
        // The loop stops at the shorter one: with 20 values and 22 fields, the last two fields
        // keep their text.
        for (size_t i = 0; i < campos.size() && i < m.campos.size(); ++i)
            if (m.campos[i])  // a column without value leaves its field as it was
                campos[i]->setText(m.campos[i]->toUpper());
    }
    Command1_Click();
}
