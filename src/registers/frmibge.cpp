#include "registers/frmibge.h"

#include "platform/db.h"
#include "platform/dialogs.h"
#include "registers/tabibge.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmibge::frmibge(QWidget* parent) : Form(parent)
{
    setObjectName("frmibge");
    setWindowTitle(QStringLiteral("Municipios - Tabela do IBGE - Atualização"));
    DBGrid1 = new QTableWidget(0, 7, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("UF Cód."), QStringLiteral("UF"), QStringLiteral("Municipio Cód"),
                                        QStringLiteral("Municipio"), QStringLiteral("Distrito Cód"),
                                        QStringLiteral("Distrito"), QStringLiteral("Pais Cód")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setVisible(false);
    Label1 = new QLabel(QStringLiteral("*** ATENÇÃO *** - O ARQUIVO DE IMPORTAÇÃO DEVE SER NO FORMATO XLS DEVE-SE CHAMAR "
                                       "TABELA.XLS E A PLANILHA DEVE-SE CHAMAR CIDADES E ESTAR JUNTO COM A BASE DE DADOS"),
                        this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Command1 = new QPushButton(QStringLiteral("Atualizar"), this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton(QStringLiteral("Fechar"), this);
    Command2->setObjectName("Command2");

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1, 1);
    v->addWidget(Label1);
    v->addLayout(botoes);
    resize(900, 560);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    setEscCloses();
}

void frmibge::Form_Load()
{
    AtualizaGrade();
}

void frmibge::AtualizaGrade()
{
    DBGrid1->setRowCount(0);
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        auto rs = banco->OpenRecordset(QStringLiteral("select * from tab_ibge order by cduf,cidade"));
        DBGrid1->setRowCount(rs.RecordCount());
        static const char* colunas[] = {"cduf", "nmuf", "cdcid", "cidade", "cddist", "distrito", "pais"};
        for (int r = 0; !rs.Eof() && r < DBGrid1->rowCount(); rs.MoveNext(), ++r)
            for (int c = 0; c < 7; ++c)
                DBGrid1->setItem(r, c, new QTableWidgetItem(rs[colunas[c]].toString()));
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("ATENÇÃO"));
    }
}

void frmibge::Command1_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma a atualização?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    // The whole workbook is read before the table is touched.
    QString erro;
    const auto linhas = tabibge::LeTabelaXls(settings::PathIn(Var.PastaDados, QStringLiteral("tabela.xls")), &erro);
    if (!linhas) {
        dlg::MsgBox(QStringLiteral("Erro! ") + erro + QStringLiteral("\rA tabela do IBGE não foi alterada."),
                    dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        return;
    }
    // A sheet that leaves states or many municipalities out (cut short, one state's alone) is
    // the clerk's to confirm: No keeps the table as it is.
    if (const tabibge::Ausentes ausentes = tabibge::FaltamNaLista(*linhas);
        ausentes.Muitos() && dlg::MsgBox(ausentes.Pergunta(), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                                         QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    Command1->setText(QStringLiteral("Aguarde..."));
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    bool ok = true;
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        tabibge::SubstituiTabela(*banco, *linhas, [this](int i, const tabibge::Linha& l) {
            Command1->setText(l.cidade);
            if (i % 200 == 0)
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const db::DbError& e) {
        ok = false;
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message() + QStringLiteral("\rA tabela do IBGE não foi alterada."),
                    dlg::vbCritical, QStringLiteral("ATENÇÃO"));
    }
    Command1->setText(QStringLiteral("Atualizar"));
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    AtualizaGrade();
    if (ok)
        dlg::MsgBox(QStringLiteral("Atualização Concluída!"), dlg::vbInformation, QStringLiteral("ATENÇÃO"));
}
