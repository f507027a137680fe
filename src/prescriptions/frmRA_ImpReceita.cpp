/*
 * Two windows that work as one: the issue window gathers a booklet, an invoice and its product
 * lines, and the chooser gives the crop of one product. Data goes from the typed invoice number to
 * nota_, then item by item through the modal chooser into the text lines of List1, and at
 * confirmation those lines are split again into the request handed to receituario::EmiteReceitas.
 * The chooser hands its crop back in the shared Var.RetornoBusca, which is cleared before it is
 * shown and read straight after. Form_Load must have opened db_ before the booklet and invoice
 * handlers run.
 */
#include "prescriptions/frmRA_ImpReceita.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/vb.h"
#include "prescriptions/receituario.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The grid starts without rows and takes its column count from the headings. Cells can't be edited
// and a click selects one whole row, so the current row is enough to tell which record is meant.
QTableWidget* Grade(QWidget* pai, const char* nome, const QStringList& titulos)
{
    auto* g = new QTableWidget(0, static_cast<int>(titulos.size()), pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(titulos);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    return g;
}

// The row has to be inserted first, as setItem does not make the grid grow. Values fill the
// columns from the left, so they must come in the order of the headings given to Grade.
void PoeLinha(QTableWidget* g, const QStringList& valores)
{
    const int r = g->rowCount();
    g->insertRow(r);
    for (int c = 0; c < valores.size(); ++c)
        g->setItem(r, c, new QTableWidgetItem(valores[c]));
}

// For fields that the handlers fill from the database. Read-only instead of disabled, so the clerk
// can still select and copy the text.
QLineEdit* SoLeitura(QWidget* pai, const char* nome)
{
    QLineEdit* c = campos::Caixa(pai, nome, 0);
    c->setReadOnly(true);
    return c;
}

}  // namespace

// --- crop chooser ----------------------------------------------------------------------------

frmRA_EscCultur::frmRA_EscCultur(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_EscCultur");
    setWindowTitle("Impressão Receita");
    setEscCloses(true);
    L_Prod = new QLabel(this);
    L_Prod->setObjectName("L_Prod");
    auto* titulo = new QLabel("ESCOLHA UMA CULTURA DANDO DUPLO CLIQUE", this);
    DBGrid1 = Grade(this, "DBGrid1", {"CULTURA", "NOME COMERCIAL"});
    auto* v = new QVBoxLayout(this);
    v->addWidget(L_Prod);
    v->addWidget(titulo);
    v->addWidget(DBGrid1);
    resize(480, 300);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

// Must run before the window is shown, because Form_Activate decides by the number of rows whether
// there is anything to ask. Each template of the code gives one row, sorted by crop, with the crop
// in column 0, where both result paths read it.
void frmRA_EscCultur::Prepara(db::Database& dados, const QString& descricao, const QString& codigo)
{
    L_Prod->setText("Produto.:" + descricao);
    // Drops the rows of an earlier call, which would otherwise count as crops of this product.
    DBGrid1->setRowCount(0);
    auto rs = dados.OpenRecordset(QStringLiteral("select cultur, nomcom from receitas where codigo = ? order by cultur"),
                                  {vb::Trim(codigo)});
    for (; !rs.Eof(); rs.MoveNext())
        PoeLinha(DBGrid1, {rs["cultur"].toString(), rs["nomcom"].toString()});
    if (DBGrid1->rowCount() > 0)
        DBGrid1->setCurrentCell(0, 0);
}

// With two or more rows the window stays open for the double click. With one row, say SOJA, it
// returns "SOJA" and closes by itself. The result is set before Unload, so it is ready when the
// caller's modal call returns.
void frmRA_EscCultur::Form_Activate()
{
    // No template or a single crop: nothing to ask.
    if (DBGrid1->rowCount() == 0) {
        Var.RetornoBusca = QString();
        Unload();
    } else if (DBGrid1->rowCount() == 1) {
        Var.RetornoBusca = DBGrid1->item(0, 0)->text();
        Unload();
    }
}

// Works on the current row, which the double click has just set. Without a row or a cell the
// result is blank, the same answer as for a product without templates.
void frmRA_EscCultur::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    Var.RetornoBusca = (r >= 0 && DBGrid1->item(r, 0)) ? DBGrid1->item(r, 0)->text() : QString();
    Unload();
}

// --- issue -----------------------------------------------------------------------------------

frmRA_ImpReceita::frmRA_ImpReceita(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_ImpReceita");
    setWindowTitle("Impressão Receita");
    setEnterAsTab(true);
    setEscCloses(true);

    Frame1 = new QWidget(this);
    Frame1->setObjectName("Frame1");
    txtSelNra = new QComboBox(Frame1);
    txtSelNra->setObjectName("txtSelNra");
    DBGrid1 = Grade(Frame1, "DBGrid1", {"Disponivel", "Total", "Usado"});
    DBGrid1->setMaximumHeight(90);
    txtnra = SoLeitura(Frame1, "txtnra");
    txtrecnr = SoLeitura(Frame1, "txtrecnr");
    txtnfnr = campos::Caixa(Frame1, "txtnfnr", 10);
    txtdtnf = SoLeitura(Frame1, "txtdtnf");
    txtCdCli = SoLeitura(Frame1, "txtCdCli");
    txtNmCli = SoLeitura(Frame1, "txtNmCli");
    txtRua = SoLeitura(Frame1, "txtRua");
    txtCidade = SoLeitura(Frame1, "txtCidade");
    txtUF = SoLeitura(Frame1, "txtUF");
    txtepoca = campos::Caixa(Frame1, "txtepoca", 50);
    List1 = new QListWidget(Frame1);
    List1->setObjectName("List1");
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Command1 = campos::Botao(Frame1, "Command1", "CONFIRMAR");
    Command2 = campos::Botao(Frame1, "Command2", "Lista Receitas Já Impressas");
    Command3 = campos::Botao(Frame1, "Command3", "Receitas Pendentes");
    // Confirming is possible only after txtnfnr_LostFocus has seen an invoice number and built the
    // list. Command1_Click disables the button again.
    Command1->setEnabled(false);

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, "ART", txtSelNra);
    campos::Poe(g, 0, 1, "Artigo nº", txtnra);
    campos::Poe(g, 0, 2, "Receita nº", txtrecnr);
    campos::Poe(g, 1, 0, "Saldo Art", DBGrid1, 3);
    campos::Poe(g, 2, 0, "NF Nº", txtnfnr);
    campos::Poe(g, 2, 1, "DT NF", txtdtnf);
    campos::Poe(g, 3, 0, "Usuário", txtCdCli);
    campos::Poe(g, 3, 1, "", txtNmCli, 2);
    campos::Poe(g, 4, 0, "Propriedade", txtRua, 3);
    campos::Poe(g, 5, 0, "Municipio", txtCidade, 2);
    campos::Poe(g, 5, 2, "Uf", txtUF);
    campos::Poe(g, 6, 0, "Epoca Aplicação", txtepoca, 3);
    auto* b = new QHBoxLayout;
    b->addWidget(Command2);
    b->addWidget(Command3);
    b->addStretch();
    b->addWidget(Command1);
    auto* f = new QVBoxLayout(Frame1);
    f->addLayout(g);
    f->addWidget(List1);
    f->addLayout(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Frame1);
    resize(760, 620);
    markFocusAll();

    // activated comes only from a choice by the user, so filling the combo in Form_Load does not
    // run the handler.
    connect(txtSelNra, &QComboBox::activated, this, [this] { txtSelNra_Click(); });
    connect(txtnfnr, &QLineEdit::textChanged, this, [this] { txtnfnr_Change(); });
    onLostFocus(txtnfnr, [this] { txtnfnr_LostFocus(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frmRA_ImpReceita::Form_Load()
{
    try {
        // Kept open in db_ for the life of the window, as the field handlers and the issue all
        // query through it.
        db_ = db::OpenDatabase(settings::CaminhoDados());
        // The issue reads the booklets and templates: an installation where their windows were
        // never opened still opens this one.
        receituario::CriaTabelaHistImpRec(*db_);
        receituario::CriaTabelaArtigos(*db_);
        receituario::CriaTabelaReceitas(*db_);
        txtSelNra->clear();
        for (auto rs = db_->OpenRecordset(QStringLiteral("select nra from artigos where saldo > 0 order by rowid"));
             !rs.Eof(); rs.MoveNext())
            txtSelNra->addItem(rs["nra"].toString());
        // A combo box selects the first entry added to it. Clearing the selection makes the clerk
        // choose the booklet, and txtnra stays empty until then.
        txtSelNra->setCurrentIndex(-1);
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! As receitas não puderam ser abertas.\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical,
                    QStringLiteral("ATENÇÃO"));
        requestUnloadAfterLoad();
        // Leaving here also skips the check below, which would announce that no booklets are
        // available when in fact the data could not be read.
        return;
    }
    if (txtSelNra->count() == 0) {
        dlg::MsgBox("Não há Artigos Disponiveis!", dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        // The fields and buttons are all children of Frame1, so this one call disables them
        // together, the two list buttons included.
        Frame1->setEnabled(false);
    }
}

// Reads the balance from the table each time instead of computing it, so the same method serves
// the choice of a booklet and the refresh after an issue. For an unknown booklet the grid stays
// empty.
void frmRA_ImpReceita::MostraArtigo()
{
    DBGrid1->setRowCount(0);
    auto rs = db_->OpenRecordset(QStringLiteral("select saldo, qtde, usado, nrec from artigos where nra = ?"),
                                 {txtnra->text()});
    if (rs.Eof())
        return;
    PoeLinha(DBGrid1, {vb::CStr(rs["saldo"].value()), vb::CStr(rs["qtde"].value()), vb::CStr(rs["usado"].value())});
}

void frmRA_ImpReceita::txtSelNra_Click()
{
    if (vb::Trim(txtSelNra->currentText()).isEmpty())
        return;
    txtnra->setText(txtSelNra->currentText());
    const QVariant nrec =
        db_->Scalar(QStringLiteral("select nrec from artigos where nra = ?"), {txtnra->text()});
    // The stored number is shown with at least four digits: 7 becomes 0007. A missing or
    // non-numeric value counts as zero and shows 0000.
    txtrecnr->setText(vb::Format(vb::IsNumeric(nrec.toString()) ? vb::CDbl(nrec.toString()) : 0.0, "0000"));
    MostraArtigo();
}

// Runs at each change of the text, so the header is looked up again while the number is being
// typed. nota_ keeps the last result for the item list and for the issue, which do not read the
// header again.
void frmRA_ImpReceita::txtnfnr_Change()
{
    nota_ = receituario::LeCabecalhoNota(*db_, txtnfnr->text());
    txtdtnf->setText(nota_.dte);
    txtCdCli->setText(nota_.cdcli);
    txtNmCli->setText(nota_.nmcli);
    txtRua->setText(nota_.rua);
    txtCidade->setText(nota_.cidade);
    txtUF->setText(nota_.uf);
}

// Builds List1 anew each time the field is left, so the crops are asked again as well. A blank
// number returns before the list or the button is touched.
void frmRA_ImpReceita::txtnfnr_LostFocus()
{
    if (vb::Trim(txtnfnr->text()).isEmpty())
        return;
    Command1->setEnabled(true);
    List1->clear();
    for (const receituario::ItemNota& item : receituario::ItensComModelo(*db_, txtnfnr->text(), nota_)) {
        frmRA_EscCultur escolha(this);
        // Load comes first, then the rows, then the modal call, whose activation may close the
        // chooser at once if there is no choice to make.
        escolha.Load();
        escolha.Prepara(*db_, item.descricao.left(40), item.codigo.left(13));
        // A chooser closed without a choice gives no crop, never the one of an earlier item.
        Var.RetornoBusca = QString();
        dlg::ShowModal(&escolha);
        // The line is both what the clerk sees and the only place where the chosen crop is kept:
        // EmiteReceitas later splits this text at '|'. A change to the layout made by LinhaLista
        // must be matched there.
        List1->addItem(receituario::LinhaLista(item, Var.RetornoBusca.toString()));
    }
}

void frmRA_ImpReceita::Command1_Click()
{
    // Disabled before the issue starts, so a second click cannot issue the same list twice. It
    // stays disabled after a refusal or an error too, until the invoice field is left again with a
    // number in it.
    Command1->setEnabled(false);
    EmiteReceitas();
}

// Collects the request from the fields and the list, asks the clerk for each product, issues
// everything in one call and only then starts the printer. Each early return comes before the
// printer is started.
void frmRA_ImpReceita::EmiteReceitas()
{
    receituario::PedidoEmissao p;
    p.nra = txtnra->text();
    p.nrrecMostrado = txtrecnr->text();
    p.nfnr = txtnfnr->text();
    p.nota = nota_;
    p.epoca = txtepoca->text();
    if (vb::Trim(p.nra).isEmpty()) {
        dlg::MsgBox("Escolha um Artigo antes de confirmar.", dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    }
    // The clerk's answers are asked before anything is written, so that the issue is all or
    // nothing.
    for (int i = 0; i < List1->count(); ++i) {
        const QString linha = List1->item(i)->text();
        const QStringList f = linha.split('|');
        // The parts at 0, 2 and 3 are used, so at least four are needed: "A|B|C" gives three and
        // is passed over.
        if (f.size() < 4)
            continue;
        receituario::LinhaEmissao l{vb::Trim(f[0]), vb::Trim(f[2]), vb::Trim(f[3]), {}, {}};
        // A line whose code and crop match no template is left out of the request without a
        // message, and no questions are asked for it.
        if (!receituario::ProcuraModelo(*db_, l.codigo, l.cultura))
            continue;
        // An empty answer brings the question back, so the number of applications is never empty.
        // The area below is asked once and taken as answered, with the computed proposal as its
        // default.
        do {
            l.nrapl = dlg::InputBox("NR DE APLICAÇÃO DO PRODUTO ABAIXO:\r\n" + linha, "NR DE APLICAÇÕES", "UMA");
        } while (l.nrapl.isEmpty());
        l.area = dlg::InputBox("AREA", "TOTAL", receituario::AreaProposta(*db_, l.codigo, l.cultura, l.quantidade));
        p.linhas.push_back(l);
    }
    // A crop that repeats is announced, as the printer groups the products by crop.
    QStringList vistas;
    // Only gives a sound and leaves the request unchanged. SOJA, MILHO, soja beeps once, at the
    // third line, because case is ignored.
    for (const auto& l : p.linhas) {
        if (vistas.contains(l.cultura, Qt::CaseInsensitive))
            dlg::Beep();
        else
            vistas << l.cultura;
    }
    receituario::ResultadoEmissao r;
    try {
        // Opened inside the try, so a delivery file that cannot be opened is reported like any
        // other failed issue.
        auto entrega = db::OpenDatabase(Var.PastaPrograma + "ReceitaTMP.mdb");
        r = receituario::EmiteReceitas(*db_, *entrega, p, clk::Date());
    } catch (const receituario::EmissaoRecusada& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! As receitas não foram emitidas; nada foi gravado.\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        return;
    }
    // When no number was given out, the field keeps the number it showed.
    if (!r.numeros.isEmpty())
        txtrecnr->setText(r.ultimoNrec);
    MostraArtigo();
    // The invoice number goes as an argument of its own, never into a command line.
    if (!proc::Start(receituario::ProgramaImpressoraReceita(), {"/" + p.nfnr}))
        dlg::MsgBox("Não foi possível iniciar a impressão das receitas.", dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
    if (r.saldo < 1)
        dlg::MsgBox("Seu saldo esgotou!", dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
}

// Both windows are opened by their name, so this file does not depend on their classes.
void frmRA_ImpReceita::Command2_Click() { janelas::Abre("frmRA_RecImpressa"); }
void frmRA_ImpReceita::Command3_Click() { janelas::Abre("frmRA_RecPendente"); }
