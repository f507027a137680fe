/*
 * Lets the user type an NCM, see the products it selects and write new values into all of them
 * with one button. JanelaNcmProdutos opens the database, refreshes the grid as the box changes and
 * refuses a blank NCM, while the derived windows supply the selection, the columns, the boxes and
 * the update itself. List and update both take their rows from selecao(), so the button writes to
 * the products that the typed NCM lists. An update checks its input, calls ncmprod::Atualiza, runs
 * the list again and reports how many products changed.
 */
#include "registers/frmntncm.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using dlg::kAtencao;

// A maximo of 0 leaves the box at Qt's own length limit.
QLineEdit* Caixa(QWidget* pai, int maximo = 0)
{
    auto* c = new QLineEdit(pai);
    if (maximo > 0)
        c->setMaxLength(maximo);
    return c;
}

void Informa(const QString& texto)
{
    dlg::MsgBox(texto, dlg::vbOKOnly + dlg::vbInformation, kAtencao);
}

// The end of a change of the products of an NCM, counted first: no product changed is no
// success, said as a warning.
void InformaAlterados(int alterados, const QString& sucesso)
{
    if (alterados > 0)
        Informa(sucesso);
    else
        dlg::MsgBox(QStringLiteral("Nenhum produto foi alterado: nenhum produto tem o NCM informado."),
                    dlg::vbOKOnly + dlg::vbExclamation, kAtencao);
}

// "No" is the default button, so pressing Enter out of habit does not start a change of many
// products.
bool Confirma()
{
    return dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao)
           == dlg::vbYes;
}

}  // namespace

// --- shared ----------------------------------------------------------------------------------

JanelaNcmProdutos::JanelaNcmProdutos(QWidget* parent) : Form(parent)
{
    // Only the shared widgets are made here. A derived constructor must still define the grid's
    // columns, place the widgets in a layout and connect Command1, because Command1_Click is not
    // virtual and belongs to the derived class.
    txtncm = Caixa(this);
    DBGrid1 = new fiscal::GradeFiscal(this);
    Command1 = new QPushButton(QStringLiteral("Atualizar"), this);
    onChange(txtncm, [this] { txtncm_Change(); });
}

// Derived windows that prepare the grid first, as frmMntNCmIcms does, must call this at the end of
// their own Form_Load. Without the database the window has nothing to work on, so a failure shows
// the error and closes it.
void JanelaNcmProdutos::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        atualizaLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void JanelaNcmProdutos::Form_Unload(bool& cancel)
{
    (void)cancel;
    Data1.Close();
}

void JanelaNcmProdutos::txtncm_Change()
{
    // Set before the check of db_, so a code put into the box before the database is open still
    // gives a filtered list when Form_Load runs. Nothing sets it back: once the box has changed,
    // the list follows selecao(), even if the box is emptied again.
    digitado_ = true;
    if (!db_)
        return;
    try {
        atualizaLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
}

void JanelaNcmProdutos::atualizaLista()
{
    if (!digitado_) {
        // Before the first change of the box, the window either starts with an empty grid and no
        // query, as the PIS/COFINS and ICMS windows do, or lists the whole table, as the CEST and
        // NCM ones do.
        if (!listaTudoAoAbrir()) {
            DBGrid1->setRowCount(0);
            return;
        }
        Data1 = db_->OpenRecordset(QStringLiteral("select *, rowid as rid from produtos order by ncm"));
    } else {
        // The selection brings its SQL condition and its parameters together, and both must come
        // from the same call. The statement text from SqlLista and s.params are passed side by
        // side, so the typed code is bound as a parameter.
        const ncmprod::Selecao s = selecao();
        Data1 = db_->OpenRecordset(ncmprod::SqlLista(s, ordem()), s.params);
    }
    DBGrid1->Preenche(Data1);
}

bool JanelaNcmProdutos::ncmInformado()
{
    // A box holding only blanks counts as empty. The caller must stop on false; the message has
    // been shown by then and the focus is back in the NCM box.
    if (!txtncm->text().trimmed().isEmpty())
        return true;
    Informa(QStringLiteral("Informe o NCM!"));
    txtncm->setFocus();
    return false;
}

// --- frmntncmpis -----------------------------------------------------------------------------

frmntncmpis::frmntncmpis(QWidget* parent) : JanelaNcmProdutos(parent)
{
    setWindowTitle(QStringLiteral("Atualizar Pis e Cofins pelo NCM"));
    txtncm->setMaxLength(8);
    txtcstpis = Caixa(this);
    txtpis = Caixa(this);
    txtcstcf = Caixa(this);
    txtcf = Caixa(this);
    DBGrid1->defineColunas({{"cdbarra", QStringLiteral("Código"), false},
                            {"dspro", QStringLiteral("Descrição"), false},
                            {"ncm", "NCM", false},
                            {"cstpis", "Cst", false},
                            {"pis", "Pis", false},
                            {"cstcf", "Cst", false},
                            {"cofins", "Cofins", false}});
    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, "NCM", txtncm);
    fiscal::PoeCampo(campos, 0, 1, "Cst", txtcstpis);
    fiscal::PoeCampo(campos, 0, 2, "Pis", txtpis);
    fiscal::PoeCampo(campos, 0, 3, "Cst", txtcstcf);
    fiscal::PoeCampo(campos, 0, 4, "Cofins", txtcf);
    campos->addWidget(Command1, 1, 5);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    resize(760, 480);
    setEnterAsTab();
    setEscCloses();
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

ncmprod::Selecao frmntncmpis::selecao() const
{
    return ncmprod::NcmIgual(txtncm->text());
}

void frmntncmpis::Command1_Click()
{
    // An empty optional means that the box holds no number. All four values are required here,
    // unlike in frmMntNCmIcms, where a box without a number is skipped. The check below also makes
    // it valid to dereference the four optionals in the call to Atualiza.
    const auto cstpis = vb::NumeroDigitado(txtcstpis->text());
    const auto pis = vb::NumeroDigitado(txtpis->text());
    const auto cstcf = vb::NumeroDigitado(txtcstcf->text());
    const auto cf = vb::NumeroDigitado(txtcf->text());
    // The CSTs are number columns: a box that holds no number is as incomplete as a rate.
    if (!pis || !cf || !cstpis || !cstcf) {
        dlg::MsgBox(QStringLiteral("Erro! dados incompletos!"), dlg::vbOKOnly + dlg::vbExclamation, kAtencao);
        return;
    }
    if (!ncmInformado())
        return;
    int alterados = 0;
    try {
        // The four columns go into one call, with the selection read from the box at this moment.
        // The list is then run again so that the grid shows the new values.
        alterados = ncmprod::Atualiza(db_, selecao(),
                                      {{"cstpis", *cstpis}, {"pis", *pis}, {"cstcf", *cstcf}, {"cofins", *cf}});
        atualizaLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        return;
    }
    InformaAlterados(alterados, QStringLiteral("Concluído!"));
}

// --- frmMntNCmIcms ---------------------------------------------------------------------------

frmMntNCmIcms::frmMntNCmIcms(QWidget* parent) : JanelaNcmProdutos(parent)
{
    setWindowTitle(QStringLiteral("Manutenção NCM CST ICMS PIS COFINS"));
    txtncm->setMaxLength(8);
    txtST = Caixa(this);
    txtICM = Caixa(this);
    txtcstpis = Caixa(this);
    txtpis = Caixa(this);
    txtcstcf = Caixa(this);
    txtcf = Caixa(this);
    Label6 = new QLabel(QStringLiteral("ST"), this);
    DBGrid1->defineColunas({{"cdbarra", QStringLiteral("Código"), false},
                            {"dspro", QStringLiteral("Descrição"), false},
                            {"ncm", "NCM", false},
                            {"st", "CST", false},
                            {"cfop", "CSOSN", false},
                            {"Icms", "ICMS", false},
                            {"cstpis", "Cst", false},
                            {"pis", "Pis", false},
                            {"cstcf", "Cst", false},
                            {"cofins", "Cofins", false}});
    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, "NCM", txtncm);
    campos->addWidget(Label6, 0, 1);
    campos->addWidget(txtST, 1, 1);
    fiscal::PoeCampo(campos, 0, 2, "ICMS %", txtICM);
    fiscal::PoeCampo(campos, 0, 3, "CST PIS", txtcstpis);
    fiscal::PoeCampo(campos, 0, 4, "ALIQ.PIS", txtpis);
    fiscal::PoeCampo(campos, 0, 5, "CST COFINS", txtcstcf);
    fiscal::PoeCampo(campos, 0, 6, "ALIQ COFINS", txtcf);
    campos->addWidget(Command1, 1, 7);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    resize(900, 500);
    setEnterAsTab();
    setEscCloses();
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmMntNCmIcms::Form_Load()
{
    // The issuer's regime decides which code the window works with. Under Simples Nacional the
    // label reads CSOSN and grid column 3 (st) is hidden; otherwise column 4 (cfop) is hidden.
    // These indexes count from 0 in the order given to defineColunas in the constructor, so a
    // column inserted before them must change them too.
    const bool simples = rotinas::SimplesNacional(Var.CrtEmitente);
    Label6->setText(simples ? QStringLiteral("CSOSN") : QStringLiteral("ST"));
    DBGrid1->setColumnHidden(3, simples);
    DBGrid1->setColumnHidden(4, !simples);
    JanelaNcmProdutos::Form_Load();
}

ncmprod::Selecao frmMntNCmIcms::selecao() const
{
    return ncmprod::NcmIgual(txtncm->text());
}

// Builds the column and value pairs for Atualiza. A box without a number adds no pair, so that
// column is not among those written.
ncmprod::Valores frmMntNCmIcms::valores(bool simples) const
{
    ncmprod::Valores v;
    const QString st = txtST->text();
    // The number test only decides whether the code is used; the text itself is stored, so "00" is
    // passed on as "00" and not as 0. The two code columns are kept in step. Under Simples the
    // typed code goes to cfop, and st is added only when CstDoCsosn knows a matching CST.
    // Otherwise the typed code goes to st, and cfop always gets the result of CsosnDoCst.
    if (vb::NumeroDigitado(st)) {
        if (simples) {
            v.push_back({"cfop", st});
            if (const auto cst = ncmprod::CstDoCsosn(st))
                v.push_back({"st", *cst});
        } else {
            v.push_back({"st", st});
            v.push_back({"cfop", ncmprod::CsosnDoCst(st)});
        }
    }
    // These five are passed on as parsed numbers, not as text. With only txtICM and txtpis filled
    // in, for example, the loop adds Icms and pis and leaves cstpis, cstcf and cofins out.
    const std::pair<const char*, QLineEdit*> numeros[] = {
        {"Icms", txtICM}, {"cstpis", txtcstpis}, {"pis", txtpis}, {"cstcf", txtcstcf}, {"cofins", txtcf}};
    for (const auto& [coluna, caixa] : numeros)
        if (const auto n = vb::NumeroDigitado(caixa->text()))
            v.push_back({QString::fromLatin1(coluna), *n});
    return v;
}

void frmMntNCmIcms::habilita(bool sim)
{
    // The casts give the braced list a single element type, which the loop needs because buttons
    // and line edits are different classes. A new input box has to be added here as well, or it
    // stays editable during an update.
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(txtncm), static_cast<QWidget*>(txtST),
                       static_cast<QWidget*>(txtICM), static_cast<QWidget*>(txtcstpis), static_cast<QWidget*>(txtpis),
                       static_cast<QWidget*>(txtcstcf), static_cast<QWidget*>(txtcf)})
        w->setEnabled(sim);
}

void frmMntNCmIcms::Command1_Click()
{
    if (!ncmInformado())
        return;
    // The controls are disabled before events are processed. processEvents lets the window repaint
    // its disabled look before the update blocks it, and a second click waiting in the queue finds
    // the button disabled and cannot start another update inside this one.
    habilita(false);
    QCoreApplication::processEvents();
    int alterados = 0;
    try {
        // The regime is read again here rather than kept from Form_Load, so valores() works with
        // the value that Var holds at the click.
        alterados = ncmprod::Atualiza(db_, selecao(), valores(rotinas::SimplesNacional(Var.CrtEmitente)));
        atualizaLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        // Every way out after habilita(false) has to enable the controls again, this one included,
        // or the window would stay unusable.
        habilita(true);
        return;
    }
    InformaAlterados(alterados, QStringLiteral("Concluído!"));
    habilita(true);
}

// --- frmntncmCest ----------------------------------------------------------------------------

frmntncmCest::frmntncmCest(QWidget* parent) : JanelaNcmProdutos(parent)
{
    setWindowTitle(QStringLiteral("Manutenção do Cadastro de Produtos Atualizando Codigo CEST"));
    txtcest = Caixa(this);
    Command2 = new QPushButton(QStringLiteral("Sair"), this);
    Command3 = new QPushButton(QStringLiteral("Abrir Tabela PDF"), this);
    DBGrid1->defineColunas({{"cdbarra", QStringLiteral("Código"), false},
                            {"dspro", QStringLiteral("Descrição"), false},
                            {"origem", "Origem", false},
                            {"st", "CST", false},
                            {"cfop", "CSOSN", false},
                            {"ncm", "NCM/SH", false},
                            {"cest", "CEST", false}});
    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, "NCM/SH", txtncm);
    fiscal::PoeCampo(campos, 0, 1, "CEST", txtcest);
    campos->addWidget(Command1, 1, 2);
    campos->addWidget(Command3, 1, 3);
    campos->addWidget(Command2, 1, 4);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    resize(820, 500);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

ncmprod::Selecao frmntncmCest::selecao() const
{
    // This is the one window that selects by the beginning of the code, so a short entry reaches
    // many products: "2203" takes in every NCM that starts with those four digits. The list shows
    // them before the update is confirmed.
    return ncmprod::NcmComeca(txtncm->text());
}

void frmntncmCest::Command1_Click()
{
    // The order matters: a missing NCM is reported first, and the question appears only when there
    // is a selection to change.
    if (!ncmInformado() || !Confirma())
        return;
    Command1->setEnabled(false);
    int alterados = 0;
    try {
        alterados = ncmprod::Atualiza(db_, selecao(), {{"cest", txtcest->text()}});
        atualizaLista();
    } catch (const std::exception& e) {
        // On a failure the boxes keep their text, so the user can try again without retyping. They
        // are cleared only after the update and the new list have both gone through.
        fiscal::MostraErro(e);
        Command1->setEnabled(true);
        return;
    }
    InformaAlterados(alterados, QStringLiteral("Atualizado com sucesso!"));
    txtncm->clear();
    txtcest->clear();
    txtncm->setFocus();
    Command1->setEnabled(true);
}

void frmntncmCest::Command2_Click()
{
    Unload();
}

void frmntncmCest::Command3_Click()
{
    // The table is looked for in the program folder, not in the data folder, and its presence is
    // checked first so that a missing file gives a clear message.
    const QString pdf = settings::PathIn(Var.PastaPrograma, QStringLiteral("TabelaCEST.pdf"));
    if (!fs::FileExists(pdf)) {
        Informa(QStringLiteral("Erro! Tabela não encontrada!"));
        return;
    }
    proc::OpenDocument(pdf);
}

// --- frmntncm --------------------------------------------------------------------------------

frmntncm::frmntncm(QWidget* parent) : JanelaNcmProdutos(parent)
{
    setWindowTitle(QStringLiteral("Manutenção NCM/SH"));
    txtcest = Caixa(this);
    Command2 = new QPushButton(QStringLiteral("Sair"), this);
    DBGrid1->defineColunas({{"cdbarra", QStringLiteral("Código"), false},
                            {"dspro", QStringLiteral("Descrição"), false},
                            {"origem", "Origem", false},
                            {"st", "CST", false},
                            {"cfop", "CSOSN", false},
                            {"ncm", "NCM/SH", false}});
    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, "NCM/SH Atual", txtncm);
    fiscal::PoeCampo(campos, 0, 1, "Novo NCM/SH", txtcest);
    campos->addWidget(Command1, 1, 2);
    campos->addWidget(Command2, 1, 3);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    resize(760, 500);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

ncmprod::Selecao frmntncm::selecao() const
{
    return ncmprod::NcmIgual(txtncm->text());
}

void frmntncm::Command1_Click()
{
    if (!ncmInformado())
        return;
    // An empty new code would strip the NCM from every listed product.
    if (txtcest->text().trimmed().isEmpty()) {
        Informa(QStringLiteral("Informe o novo NCM!"));
        txtcest->setFocus();
        return;
    }
    if (!Confirma())
        return;
    Command1->setEnabled(false);
    int alterados = 0;
    try {
        // The selection is by the old code in txtncm, while the new code in txtcest is written
        // into the same column. When the two differ, the list that follows still asks for the old
        // code, so the products just changed drop out of it.
        alterados = ncmprod::Atualiza(db_, selecao(), {{"ncm", txtcest->text()}});
        atualizaLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Command1->setEnabled(true);
        return;
    }
    InformaAlterados(alterados, QStringLiteral("Atualizado com sucesso!"));
    // Both boxes are emptied, also when no product matched, so that the next pair of codes starts
    // from a blank form with the focus on the current NCM.
    txtncm->clear();
    txtcest->clear();
    txtncm->setFocus();
    Command1->setEnabled(true);
}

void frmntncm::Command2_Click()
{
    Unload();
}
