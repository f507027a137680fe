/*
 * Maintains the ART booklets: the boxes hold one booklet and the grid lists the stored ones,
 * latest date first. Form_Load opens the connection that the lookup, the saving and the list share
 * through db_. Typing an ART number looks it up and fills in what is stored; saving hands the
 * boxes over as text, to be checked first and then written, and reads the grid again.
 */
#include "prescriptions/frmRA_Arts.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "prescriptions/receituario.h"
#include "shell/settings.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmRA_Arts::frmRA_Arts(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_Arts");
    setWindowTitle("Manutenção de ART´s");
    setEnterAsTab(true);
    setEscCloses(true);

    txtArt = campos::Caixa(this, "txtArt", 30);
    txtDt = campos::Caixa(this, "txtDt", 10);
    txtSaldo = campos::Caixa(this, "txtSaldo");
    txtRecI = campos::Caixa(this, "txtRecI");
    txtRecF = campos::Caixa(this, "txtRecF");
    Command1 = campos::Botao(this, "Command1", "Salvar");
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    // The first text of each entry is the column's key. atualizaLista finds the date column by
    // "dt", so renaming that key means changing it there too.
    DBGrid1->defineColunas({{"nra", "Art No", {}, 22},
                            {"qtde", "Qtde Cmp.", {}, 11},
                            {"usado", "Usado", {}, 11},
                            {"saldo", "Saldo", {}, 11},
                            {"reci", "Rec.Inicial", {}, 13},
                            {"recf", "Rec.Final", {}, 13},
                            {"dt", "Data", {}, 15}});

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, "ART No", txtArt);
    campos::Poe(g, 0, 1, "Data", txtDt);
    campos::Poe(g, 0, 2, "Saldo", txtSaldo);
    campos::Poe(g, 0, 3, "Rec.Inicial", txtRecI);
    campos::Poe(g, 0, 4, "Rec.Final", txtRecF);
    g->addWidget(Command1, 1, 5);
    g->setColumnStretch(0, 2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(DBGrid1, 1);
    resize(720, 420);
    markFocusAll();

    onChange(txtArt, [this] { txtArt_Change(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmRA_Arts::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        receituario::CriaTabelaArtigos(*db_);
        atualizaLista();
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! A tabela de ART´s não pôde ser aberta.\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, dlg::kAtencao);
        // Without its table the form is of no use, so it asks to be closed once loading is over.
        requestUnloadAfterLoad();
        return;
    }
    dataDeHoje();
}

void frmRA_Arts::atualizaLista()
{
    // The query sorts by the stored ISO date, because the dd/mm/yyyy text shown later would not
    // sort by time.
    auto rs = db_->OpenRecordset("select nra, qtde, usado, saldo, reci, recf, dt from artigos order by dt desc");
    DBGrid1->Preenche(rs);
    // The stored ISO date shown as the workstation writes dates.
    const int c = DBGrid1->coluna("dt");
    // A negative index, meaning no such column, keeps the loop from running. A stored "2024-03-05"
    // is shown as "05/03/2024".
    for (int r = 0; c >= 0 && r < DBGrid1->rowCount(); ++r)
        if (QTableWidgetItem* it = DBGrid1->item(r, c))
            it->setText(vb::Format(DBGrid1->valor(r, "dt"), "dd/mm/yyyy"));
}

void frmRA_Arts::dataDeHoje() { txtDt->setText(vb::Format(clk::Date(), "dd/mm/yyyy")); }

void frmRA_Arts::txtArt_Change()
{
    // db_ is null until Form_Load has opened the database; a change before that is ignored.
    if (!db_)
        return;
    std::optional<receituario::Booklet> b;
    try {
        b = receituario::ProcuraArt(*db_, txtArt->text());
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    if (b) {
        // Filled from the booklet's qtde, the figure the grid lists under "Qtde Cmp.".
        txtSaldo->setText(vb::CStr(b->qtde));
        txtDt->setText(vb::Format(b->dt, "dd/mm/yyyy"));
    } else {
        // Removes what an earlier keystroke may have found, so the balance and date of another
        // booklet do not stay beside an unknown number.
        txtSaldo->clear();
        dataDeHoje();
    }
}

void frmRA_Arts::Command1_Click()
{
    const receituario::ArtDigitada a{txtArt->text(), txtDt->text(), txtSaldo->text(), txtRecI->text(),
                                     txtRecF->text()};
    if (!receituario::ArtValida(a)) {
        dlg::MsgBox("Erro! Dados incorretos!", dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    try {
        receituario::GravaArt(*db_, a);
        atualizaLista();
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! A ART não foi gravada.\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical,
                    dlg::kAtencao);
        // The boxes keep what was typed, so the clerk can try again.
        return;
    }
    txtArt->clear();
    txtSaldo->clear();
    dataDeHoje();
    txtArt->setFocus();
}
