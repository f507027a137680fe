/*
 * Ties stock-entry requisitions of the cooperative's database to the invoice open in the invoice
 * window. Form_Load opens both databases and copies the invoice's identity into nota_, which the
 * later queries and writes use. A double click in DBGrid1 marks a requisition at the typed unit
 * value and one in DBGrid2 releases it; both write at once, without waiting for the confirmation.
 * "Gerar" then writes the due entry in LivroCx, and "Confirmar" requires it to equal the total
 * before writing the instalments and handing product, value and quantity back. "Cancelar" relies
 * on marcadas_ and livroAnterior_ to know what to undo.
 */
#include "orders/frmimportabrumazel.h"

#include "invoice/frmsaida.h"
#include "nfe/acoes_nfe.h"
#include "orders/pedido_trabalho.h"
#include "orders/vinculos_nota.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kAtencaoReq = QStringLiteral("Atenção");
}

frmimportabrumazel::frmimportabrumazel(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmimportabrumazel"));
    setWindowTitle(QStringLiteral("Importação de Requisições de Entrada no Estoque"));
    setEnterAsTab();
    txtCdPro = campos::Caixa(this, "txtCdPro", 13);
    txtDsPro = campos::Caixa(this, "txtDsPro");
    txtUn = campos::Caixa(this, "txtUn");
    txtVR = campos::Caixa(this, "txtVR");
    txtQtde = campos::Caixa(this, "txtQtde");
    txtvrtl = campos::Caixa(this, "txtvrtl");
    txtfp = campos::Caixa(this, "txtfp", 10);
    // Product data, quantity and total come from the databases and the invoice window; the unit
    // value and the due date are left for the clerk to type.
    for (QLineEdit* c : {txtCdPro, txtDsPro, txtUn, txtQtde, txtvrtl})
        c->setReadOnly(true);
    // Being tied to the change of the text, the lookup also runs when code sets the box, which is
    // how Form_Load fills the product and the available list.
    onChange(txtCdPro, [this] { txtCdPro_Change(); });
    auto grade = [this](const char* nome, std::vector<fiscal::ColunaGrade> colunas) {
        auto* g = new fiscal::GradeFiscal(this);
        g->setObjectName(QString::fromLatin1(nome));
        g->defineColunas(colunas);
        return g;
    };
    DBGrid1 = grade("DBGrid1", {{"nrreq", "Requisição No", false}, {"dtentr", "Data", false},
                                {"qtliq", "Qtde", false}, {"nmfor", "Produtor", false}, {"cdfor", "Código", false}});
    DBGrid2 = grade("DBGrid2", {{"nrreq", "Requisição No", false}, {"dtentr", "Data", false},
                                {"qtcarreg", "Qtde", false}, {"vrun", "Vr.Unit.", false, "Currency"},
                                {"cdpro", "Código", false}, {"dspro", "Produto", false}, {"nmfor", "Produtor", false},
                                {"cdfor", "Código", false}});
    DBGrid3 = grade("DBGrid3", {{"ev", "Evento", false}, {"nrdoc", "Doc No", false}, {"vr", "Valor", false, "Currency"},
                                {"dtv", "Vencimento", false}, {"nmfor", "Cliente", false}});
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2_DblClick(); });
    Command4 = campos::Botao(this, "Command4", QStringLiteral("Gerar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Confirmar"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Cancelar"));
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    auto* topo = new QGridLayout;
    campos::Poe(topo, 0, 0, QStringLiteral("Código"), txtCdPro);
    campos::Poe(topo, 0, 1, QStringLiteral("Produto"), txtDsPro, 2);
    campos::Poe(topo, 0, 3, QStringLiteral("UN"), txtUn);
    campos::Poe(topo, 0, 4, QStringLiteral("Vr.Unitário"), txtVR);
    campos::Poe(topo, 0, 5, QStringLiteral("Qtde"), txtQtde);
    auto* rodape = new QGridLayout;
    campos::Poe(rodape, 0, 0, QStringLiteral("Valor Total"), txtvrtl);
    campos::Poe(rodape, 0, 1, QStringLiteral("Vencimento"), txtfp);
    rodape->addWidget(Command4, 1, 2);
    rodape->addWidget(Command2, 1, 3);
    rodape->addWidget(Command1, 1, 4);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(new QLabel(QStringLiteral("Requisições Disponiveis"), this));
    principal->addWidget(DBGrid1, 2);
    principal->addWidget(new QLabel(QStringLiteral("Requisições Importadas"), this));
    principal->addWidget(DBGrid2, 2);
    principal->addLayout(rodape);
    principal->addWidget(DBGrid3, 1);
    setTabOrder(txtVR, txtfp);
    resize(860, 620);
}

frmimportabrumazel::~frmimportabrumazel() = default;

void frmimportabrumazel::Erro(const QString& texto, int icone) { dlg::MsgBox(texto, icone, kAtencaoReq); }

// Needs the invoice window to be open already, since the invoice's identity is read from its
// boxes. saida_, coop_ and dados_ must be set before anything below runs, because the list methods
// use them without testing.
void frmimportabrumazel::Form_Load()
{
    saida_ = Forms::find<frmsaida>();
    const auto caminho = importacoes::CaminhoCooperativa();
    try {
        // A missing window or path is thrown as a database error, so it shares the message and the
        // closing of the window with a database that fails to open.
        if (!saida_ || !caminho)
            throw db::DbError(db::ErrorKind::Other, QStringLiteral("ImpEspecificas.txt sem o banco da cooperativa"));
        coop_ = db::OpenDatabase(*caminho);
        dados_ = pedidos::BancoDados();
    } catch (const db::DbError& e) {
        Erro(QStringLiteral("Erro! Banco de dados da cooperativa não encontrado!\r") + e.message(), dlg::vbCritical);
        Unload();
        return;
    }
    // What an earlier outcome could not let go while the database was out of reach goes now,
    // before the lists show what is available.
    if (const QString aviso = vinculos::LiberaPendentesEAvisa(dados_); !aviso.isEmpty())
        Erro(aviso, dlg::vbExclamation);
    // The identity is copied once, so markings, entries and undo all address the same invoice even
    // if the boxes of the invoice window change later.
    nota_.serie = vb::Trim(saida_->txtSerie->text());
    nota_.nfnr = vb::Trim(saida_->txtnfnr->text());
    nota_.dte = saida_->txtdte->date();
    nota_.cdcli = saida_->txtCdCli->text();
    nota_.nmcli = saida_->txtNmCli->text();
    MostraLivro();
    // Must come before the product code is set: it disables DBGrid1, and the change of txtCdPro is
    // what enables it again. In the opposite order the available list would start locked.
    CalculaTotaisReq();
    // The product typed in the invoice window opens the available list.
    txtCdPro->setText(saida_->txtCdPro->text());
}

void frmimportabrumazel::txtCdPro_Change()
{
    // The box can change before Form_Load has opened the cooperative's database; there is nothing
    // to list then.
    if (!coop_)
        return;
    // The product is looked up in the invoice's own database, the requisitions in the
    // cooperative's. A code unknown to the first empties the description and disables the list, so
    // its requisitions cannot be marked.
    auto p = pedidos::ProdutoPorCodigo(*dados_, txtCdPro->text());
    txtDsPro->setText(p.Eof() ? QString() : p["dspro"].toString());
    txtUn->setText(p.Eof() ? QString() : p["un"].toString());
    DBGrid1->setEnabled(!p.Eof());
    // The first parameter is 1 when SemChave reports no usable code, which makes "? = 0" false and
    // the list empty, so a blank code does not bring up requisitions stored with a blank product.
    auto rs = coop_->OpenRecordset(QStringLiteral("select rowid as rid, * from reqentrproduto where carreg = 'N' and "
                                                  "? = 0 and cdpro = ? order by dtentr"),
                                   {rotinas::SemChave(txtCdPro->text()) ? 1 : 0, txtCdPro->text()});
    DBGrid1->Preenche(rs);
    MostraTotais();
}

// Marks the chosen requisition for this invoice. The unit value is demanded first because it is
// passed along with the marking.
void frmimportabrumazel::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (!DBGrid1->isEnabled() || r < 0 || r >= DBGrid1->linhasDeDados())
        return;
    // The text is tested as a number before it is converted, so an empty or mistyped value gets
    // its own message and never reaches the comparison with zero.
    if (!vb::IsNumeroDigitado(txtVR->text())) {
        Erro(QStringLiteral("Erro! Informe o valor unitário!"), dlg::vbExclamation);
        return;
    }
    if (vb::CNumeroDigitado(txtVR->text()) <= 0) {
        Erro(QStringLiteral("Erro! Valor unitário não pode ser igual ou menor que zero!"), dlg::vbCritical);
        return;
    }
    // The invoice may have been handed over since this window opened.
    if (nfe::EdicaoRecusada(dados_, nota_.serie, nota_.nfnr))
        return;
    const qint64 rid = DBGrid1->chave(r);
    try {
        // A false result means another invoice holds the requisition. Just the successful markings
        // enter marcadas_, so "Cancelar" does not release one that this window failed to take.
        if (importacoes::MarcaRequisicao(*coop_, *dados_, nota_, rid, txtVR->text()))
            marcadas_.insert(rid);
        else
            Erro(QStringLiteral("Erro! Requisição já importada em outra nota!"), dlg::vbExclamation);
    } catch (const db::DbError& e) {
        Erro(QStringLiteral("Erro ao marcar a requisição: ") + e.message(), dlg::vbCritical);
    }
    // Refreshed after a failure too, so the lists show what the databases hold and not what was
    // attempted.
    saida_->Data19.Refresh();
    CalculaTotaisReq();
}

// Releases a requisition of this invoice, whether it was marked now or in an earlier opening,
// since DBGrid2 lists them all by series and number.
void frmimportabrumazel::DBGrid2_DblClick()
{
    const int r = DBGrid2->currentRow();
    if (!DBGrid2->isEnabled() || r < 0 || r >= DBGrid2->linhasDeDados())
        return;
    if (nfe::EdicaoRecusada(dados_, nota_.serie, nota_.nfnr))
        return;
    const qint64 rid = DBGrid2->chave(r);
    try {
        importacoes::LiberaRequisicao(*coop_, *dados_, nota_, rid);
        // Taken out of the set once released, so a later "Cancelar" does not release it a second
        // time. For a marking from an earlier opening the key is not there and nothing changes.
        marcadas_.remove(rid);
    } catch (const db::DbError& e) {
        Erro(QStringLiteral("Erro ao liberar a requisição: ") + e.message(), dlg::vbCritical);
    }
    saida_->Data19.Refresh();
    CalculaTotaisReq();
}

// Reloads both lists and the totals after each marking or release. The rid of each row is the key
// that the double clicks pass on.
void frmimportabrumazel::CalculaTotaisReq()
{
    auto rs = coop_->OpenRecordset(QStringLiteral("select rowid as rid, * from reqentrproduto where serie = ? and nf = ? "
                                                  "order by rowid"),
                                   {nota_.serie, nota_.nfnr});
    DBGrid2->Preenche(rs);
    // One marking or release per opening: the available list waits for the next opening.
    DBGrid1->setEnabled(false);
    // The same selection as in txtCdPro_Change; keep the two alike. Here it takes the requisition
    // just marked out of the available list, or brings a released one back.
    auto d = coop_->OpenRecordset(QStringLiteral("select rowid as rid, * from reqentrproduto where carreg = 'N' and "
                                                 "? = 0 and cdpro = ? order by dtentr"),
                                  {rotinas::SemChave(txtCdPro->text()) ? 1 : 0, txtCdPro->text()});
    DBGrid1->Preenche(d);
    DBGrid2->setEnabled(DBGrid2->linhasDeDados() > 0);
    MostraTotais();
}

// Puts the totals of the invoice and product into the boxes. These texts are read back as numbers
// by "Gerar" and "Confirmar", so their format must stay one that CNumeroDigitado can read.
void frmimportabrumazel::MostraTotais()
{
    const auto t = importacoes::TotalizaRequisicoes(*coop_, nota_, txtCdPro->text());
    txtvrtl->setText(vb::Format(QVariant(t.total), QStringLiteral("Currency")));
    txtQtde->setText(vb::CStr(QVariant(t.quantidade)));
}

// Lists the cash-book entries filed under the invoice's document number, earliest due date first.
void frmimportabrumazel::MostraLivro()
{
    auto rs = coop_->OpenRecordset(QStringLiteral("select rowid as rid, * from LivroCx where nrdoc = ? order by dtv"),
                                   {nota_.nrdoc()});
    DBGrid3->Preenche(rs);
}

// Writes the entry for the total on display, due on the date worked out from the typed text and
// the invoice's date. It can be pressed again after the total changes.
void frmimportabrumazel::Command4_Click()
{
    // The due date is checked before anything is replaced.
    const auto dtv = importacoes::Vencimento(txtfp->text(), nota_.dte);
    if (!dtv) {
        Erro(QStringLiteral("Erro! Vencimento inválido!"), dlg::vbExclamation);
        return;
    }
    if (nfe::EdicaoRecusada(dados_, nota_.serie, nota_.nfnr))
        return;
    try {
        auto antes = importacoes::GeraLancamento(*coop_, nota_, *dtv, vb::CNumeroDigitado(txtvrtl->text()));
        // Just the state before the first press is kept. With an entry of 100 on opening, then 250
        // and 300 generated, "Cancelar" must return to 100; keeping the latest state would bring
        // back 250, an entry of this window's own.
        if (!livroAnterior_)
            livroAnterior_ = antes;
    } catch (const db::DbError& e) {
        Erro(QStringLiteral("Erro ao gerar o vencimento: ") + e.message(), dlg::vbCritical);
    }
    MostraLivro();
}

void frmimportabrumazel::Command2_Click()
{
    // An empty description means the product code was not found, so it counts as incomplete data
    // along with unreadable numbers.
    if (vb::Trim(txtDsPro->text()).isEmpty() || !vb::IsNumeroDigitado(txtVR->text()) || !vb::IsNumeroDigitado(txtQtde->text())) {
        Erro(QStringLiteral("Erro! Dados incompletos!"), dlg::vbExclamation);
        return;
    }
    if (vb::CNumeroDigitado(txtVR->text()) <= 0) {
        Erro(QStringLiteral("Erro! Valor unitário não pode ser menor ou igual a zero!"), dlg::vbExclamation);
        return;
    }
    if (vb::CNumeroDigitado(txtQtde->text()) <= 0) {
        Erro(QStringLiteral("Erro! Quantidade não pode ser menor ou igual a zero!"), dlg::vbExclamation);
        return;
    }
    // Comes after the checks on the boxes and needs "Gerar" to have left an entry in the cash
    // book.
    const auto primeiro = importacoes::PrimeiroLancamento(*coop_, nota_);
    if (!primeiro) {
        Erro(QStringLiteral("Erro! Informe a forma de pagamento!"), dlg::vbCritical);
        return;
    }
    // The entry was generated from this same box, so they match exactly while the total stands. If
    // 1250 was generated and a requisition of 500 is then released, the box shows 750 and the
    // confirmation is refused until "Gerar" is pressed again.
    if (vb::CNumeroDigitado(txtvrtl->text()) != *primeiro) {
        Erro(QStringLiteral("Erro! Divergencia entre o valor total e o valor do vencimento!"), dlg::vbCritical);
        return;
    }
    if (dlg::MsgBox(QStringLiteral("Confirma os dados?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    kAtencaoReq) != dlg::vbYes)
        return;
    try {
        // Written before the invoice window is touched: on failure this window stays open with its
        // data and the boxes there keep their contents.
        importacoes::GravaParcelasDoLivro(*coop_, *dados_, nota_);
    } catch (const db::DbError& e) {
        Erro(QStringLiteral("Erro ao gravar as parcelas da nota: ") + e.message(), dlg::vbCritical);
        return;
    }
    saida_->Data9.Refresh();
    // The values go over as text, just as displayed here. The markings stay in place, since
    // closing after a confirmation releases nothing.
    saida_->txtCdPro->setText(txtCdPro->text());
    saida_->txtvru->setText(txtVR->text());
    saida_->txtQtde->setText(txtQtde->text());
    Unload();
}

void frmimportabrumazel::Command1_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma o cancelamento da importação?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencaoReq) != dlg::vbYes)
        return;
    // Only what this opening did is undone: its markings and its cash-book entry.
    try {
        // as_const keeps the loop from detaching the Qt container, which would copy it needlessly.
        for (qint64 rid : std::as_const(marcadas_))
            importacoes::LiberaRequisicao(*coop_, *dados_, nota_, rid);
        marcadas_.clear();
        // Empty when "Gerar" stored nothing in this opening; the cash book is then left as it is.
        if (livroAnterior_)
            importacoes::RestauraLancamentos(*coop_, nota_, *livroAnterior_);
    } catch (const db::DbError& e) {
        Erro(QStringLiteral("Erro ao desfazer a importação: ") + e.message(), dlg::vbCritical);
    }
    saida_->Data19.Refresh();
    Unload();
}
