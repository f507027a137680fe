/*
 * Edits prescription templates, each identified by a product code and a crop. Typing the code
 * looks up the product's name and lists its crops; typing the crop loads the stored template into
 * the remaining fields. Those fields sit in modelo_ in a fixed order, and loading, saving and the
 * tab order all go through that list. The buttons follow the lookups: saving and importing need a
 * known product, deleting needs a stored template. Saving and deleting end by emptying the form
 * for the next template.
 */
#include "prescriptions/frmRA_CadReceita.h"

#include "platform/dialogs.h"
#include "prescriptions/receituario.h"
#include "shell/janelas.h"
#include "shell/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kTituloErroBusca = QStringLiteral("ATENÇÂO");
}

frmRA_CadReceita::frmRA_CadReceita(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_CadReceita");
    setWindowTitle("Manutenção em Receituário");
    setEnterAsTab(true);
    setEscCloses(true);
    setUpperCaseAll(true);

    // Each field no longer than its column.
    txtCdPro = campos::Caixa(this, "txtCdPro", 13);
    // Filled only by the lookup of the code, hence read-only and out of the focus order.
    // Command1_Click takes an empty name as the sign that no product was found.
    txtnmpro = campos::Caixa(this, "txtnmpro", 50);
    txtnmpro->setReadOnly(true);
    txtnmpro->setFocusPolicy(Qt::NoFocus);
    txtcultur = campos::Caixa(this, "txtcultur", 30);
    txtareab = campos::Caixa(this, "txtareab", 8);
    txtareaun = campos::Caixa(this, "txtareaun", 3);
    txtdiagno = campos::Caixa(this, "txtdiagno", 30);
    txtnmcomer = campos::Caixa(this, "txtnmcomer", 15);
    txtgrq = campos::Caixa(this, "txtgrq", 25);
    txtclasse = campos::Caixa(this, "txtclasse", 5);
    txtdosage = campos::Caixa(this, "txtdosage", 25);
    txtinteraplic = campos::Caixa(this, "txtinteraplic", 15);
    txtconcen = campos::Caixa(this, "txtconcen", 20);
    txtformul = campos::Caixa(this, "txtformul", 20);
    txtmodaplic = campos::Caixa(this, "txtmodaplic", 65);
    txtant1 = campos::Caixa(this, "txtant1", 65);
    txtant2 = campos::Caixa(this, "txtant2", 65);
    txtant3 = campos::Caixa(this, "txtant3", 65);
    txtpre1 = campos::Caixa(this, "txtpre1", 105);
    txtpre2 = campos::Caixa(this, "txtpre2", 105);
    txtpri1 = campos::Caixa(this, "txtpri1", 105);
    txtpri2 = campos::Caixa(this, "txtpri2", 105);
    txtadv1 = campos::Caixa(this, "txtadv1", 105);
    txtadv2 = campos::Caixa(this, "txtadv2", 105);
    txtsob1 = campos::Caixa(this, "txtsob1", 53);
    txtsob2 = campos::Caixa(this, "txtsob2", 53);
    txtprot1 = campos::Caixa(this, "txtprot1", 53);
    txtprot2 = campos::Caixa(this, "txtprot2", 53);
    // Position is the only link between a field and its stored value: modelo_[i] is loaded from
    // campos[i] and saved as entry i of the typed template. Adding, removing or moving a field
    // here therefore needs the same change in the order receituario uses.
    modelo_ = {txtareab, txtareaun, txtdiagno, txtnmcomer, txtgrq,  txtclasse, txtdosage, txtinteraplic,
               txtconcen, txtformul, txtmodaplic, txtant1,  txtant2, txtant3,   txtpre1,   txtpre2,
               txtpri1,  txtpri2,   txtadv1,     txtadv2,    txtsob1, txtsob2,   txtprot1,  txtprot2};

    // For information only: it cannot be edited or take the focus, and a crop is chosen by typing
    // it into txtcultur.
    DBGrid1 = new QTableWidget(0, 1, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({"Cultura"});
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setFocusPolicy(Qt::NoFocus);
    DBGrid1->setToolTip("Culturas Cadastradas");

    Command1 = campos::Botao(this, "Command1", "Salvar");
    Command2 = campos::Botao(this, "Command2", "Excluir");
    Command3 = campos::Botao(this, "Command3", "Novo Cadastro");
    Command4 = campos::Botao(this, "Command4", "Importar");
    Command1->setStyleSheet("background-color: #C0FFC0");
    Command2->setStyleSheet("background-color: #FFC0C0");
    Command3->setStyleSheet("background-color: #C0FFFF");
    Command4->setStyleSheet("background-color: #FFFFC0");

    auto* g = new QGridLayout;
    // Row 1
    campos::Poe(g, 0, 0, "Produto", txtCdPro);
    // addWidget counts real grid rows, while Poe counts pairs of a caption and its field: pair 0
    // has its fields in row 1 and pair 5 in row 11, which is why the second antidote line goes
    // into row 12.
    g->addWidget(txtnmpro, 1, 1, 1, 2);
    campos::Poe(g, 0, 3, "Cultura", txtcultur);
    campos::Poe(g, 0, 4, "Area Ab./Uni", txtareab);
    g->addWidget(txtareaun, 1, 5);
    // Row 2
    campos::Poe(g, 1, 0, "Diagnóstico", txtdiagno);
    campos::Poe(g, 1, 1, "Nome Comercial", txtnmcomer);
    campos::Poe(g, 1, 2, "Grupo Quimico", txtgrq);
    campos::Poe(g, 1, 3, "Cl.Tox.", txtclasse);
    campos::Poe(g, 1, 4, "Dosagem Aplicação", txtdosage, 2);
    // Row 3
    campos::Poe(g, 2, 0, "Intervalo Aplicação", txtinteraplic);
    campos::Poe(g, 2, 1, "Principio Ativo", txtconcen, 2);
    campos::Poe(g, 2, 3, "Formulação", txtformul, 3);
    // Rows 4 and 5
    campos::Poe(g, 3, 0, "Modalidade de Aplicação", txtmodaplic, 3);
    campos::Poe(g, 3, 3, "Sobra", txtsob1, 3);
    // Row 8 would be the caption row of pair 4. That pair is left unused so that this second line
    // can stand directly under the first.
    g->addWidget(txtsob2, 8, 3, 1, 3);
    campos::Poe(g, 5, 0, "Antidoto", txtant1, 3);
    g->addWidget(txtant2, 12, 0, 1, 3);
    g->addWidget(txtant3, 13, 0, 1, 3);
    campos::Poe(g, 5, 3, "Proteção", txtprot1, 3);
    g->addWidget(txtprot2, 12, 3, 1, 3);
    // Rows 6 to 8, full width, with the crops at the right
    auto* largas = new QGridLayout;
    campos::Poe(largas, 0, 0, "Precauções", txtpre1);
    largas->addWidget(txtpre2, 2, 0);
    campos::Poe(largas, 2, 0, "Primeiros Socorros", txtpri1);
    largas->addWidget(txtpri2, 6, 0);
    campos::Poe(largas, 4, 0, "Advertência", txtadv1);
    largas->addWidget(txtadv2, 10, 0);
    auto* meio = new QHBoxLayout;
    meio->addLayout(largas, 3);
    meio->addWidget(DBGrid1, 1);
    auto* b = new QHBoxLayout;
    for (QPushButton* p : {Command1, Command2, Command3, Command4})
        b->addWidget(p);
    b->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(meio, 1);
    v->addLayout(b);
    resize(900, 620);

    // setTabOrder links two widgets at a time, so the chain is built from front to back: code,
    // crop, then modelo_ in its own order. Reordering modelo_ moves the Tab path with it.
    QList<QWidget*> ordem = {txtCdPro, txtcultur};
    for (QLineEdit* c : modelo_)
        ordem << c;
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    markFocusAll();

    // Connected before the database is open; both handlers return at once while db_ is still null.
    onChange(txtCdPro, [this] { txtCdPro_Change(); });
    onChange(txtcultur, [this] { txtcultur_Change(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

void frmRA_CadReceita::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        receituario::CriaTabelaReceitas(*db_);
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! A tabela de receitas não pôde ser aberta.\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, dlg::kAtencao);
        requestUnloadAfterLoad();
        return;
    }
    // No product is known yet, so the buttons that depend on one start disabled and the lookups
    // switch them on. Command3 needs no product and stays enabled.
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Command4->setEnabled(false);
}

// Shared by the two lookups that run while typing: a failure is reported and the form stays open.
void frmRA_CadReceita::erroBusca(const std::exception& e)
{
    dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, kTituloErroBusca);
}

void frmRA_CadReceita::mostraCulturas(const QStringList& culturas)
{
    // The rows have to exist before setItem can fill them. The table owns its items and deletes
    // those that are replaced or cut off.
    DBGrid1->setRowCount(static_cast<int>(culturas.size()));
    for (int r = 0; r < culturas.size(); ++r)
        DBGrid1->setItem(r, 0, new QTableWidgetItem(culturas[r]));
}

void frmRA_CadReceita::txtCdPro_Change()
{
    if (!db_)
        return;
    try {
        // An invalid result means that no product has this code. The comparison is with the whole
        // code, so a partly typed one normally leaves the name empty and the buttons off.
        const QVariant ds = db_->Scalar("select dspro from produtos where cdbarra = ?", {txtCdPro->text()});
        const bool achou = ds.isValid();
        txtnmpro->setText(achou ? ds.toString() : QString());
        Command1->setEnabled(achou);
        Command4->setEnabled(achou);
        // Only a stored template can be deleted, whatever the product.
        Command2->setEnabled(receituario::ProcuraModelo(*db_, txtCdPro->text(), txtcultur->text()).has_value());
        // Asked for by the code alone, so crops stored under a code that produtos does not have
        // are listed too.
        mostraCulturas(receituario::CulturasDoCodigo(*db_, txtCdPro->text()));
    } catch (const std::exception& e) {
        erroBusca(e);
    }
}

void frmRA_CadReceita::txtcultur_Change()
{
    if (!db_)
        return;
    std::optional<receituario::Modelo> m;
    try {
        m = receituario::ProcuraModelo(*db_, txtCdPro->text(), txtcultur->text());
    } catch (const std::exception& e) {
        erroBusca(e);
        return;
    }
    Command2->setEnabled(m.has_value());
    // This runs at each change of the crop, and a half-typed name that matches no template empties
    // the fields. The crop therefore has to be entered before the rest of a new template. The loop
    // also expects campos to have at least as many entries as modelo_.
    for (size_t i = 0; i < modelo_.size(); ++i) {
        if (!m)
            modelo_[i]->clear();
        else if (m->campos[i])  // a column without value leaves its field as it was
            modelo_[i]->setText(*m->campos[i]);
    }
}

void frmRA_CadReceita::Command1_Click()
{
    // The name is judged instead of the code because only the lookup can fill it: a code that was
    // typed but not found is refused here.
    if (txtnmpro->text().isEmpty()) {
        dlg::MsgBox("Dados incompletos!", dlg::vbExclamation, dlg::kATENCAO);
        return;
    }
    receituario::ModeloDigitado m{txtCdPro->text(), txtcultur->text(), {}};
    // An empty field is added as an empty string and not skipped, or every later value would move
    // to the wrong position.
    for (QLineEdit* c : modelo_)
        m.campos << c->text();
    try {
        receituario::GravaModelo(*db_, m);
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! A receita não foi gravada.\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical,
                    dlg::kATENCAO);
        // Leaves before the form is emptied, so the typed template is kept for another attempt.
        return;
    }
    Command3_Click();
}

void frmRA_CadReceita::Command2_Click()
{
    // Code and crop are read once, before the question, and the deletion uses these same copies.
    const QString codigo = txtCdPro->text();
    const QString cultura = txtcultur->text();
    if (dlg::MsgBox("Confirma Exclusão da Receita?\r" + codigo + " " + txtnmpro->text(),
                    dlg::vbYesNo + dlg::vbQuestion, dlg::kATENCAO) != dlg::vbYes)
        return;
    try {
        receituario::ExcluiModelo(*db_, codigo, cultura);
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! A receita não foi excluída.\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical,
                    dlg::kATENCAO);
        return;
    }
    Command3_Click();
}

// Brings the form back to its starting state and is also the last step after saving and deleting.
// It clears only the two key fields itself and leaves the name, the crop list and the template
// fields to the lookups, which find nothing to show for keys that match no record.
void frmRA_CadReceita::Command3_Click()
{
    txtCdPro->clear();
    txtcultur->clear();
    // setText of the text a field already holds runs no lookup: a new template starts clean.
    txtCdPro_Change();
    txtcultur_Change();
    // Switched off whatever the lookups found for an empty code and crop.
    Command2->setEnabled(false);
    txtCdPro->setFocus();
}

// Opens the import window by its name alone; the code typed here is not handed over in the call.
void frmRA_CadReceita::Command4_Click() { janelas::Abre("frmRA_Importa"); }
