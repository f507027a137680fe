/*
 * Shows the customers of a companion database and copies the chosen one into a new customer
 * window. Choosing a source in Combo1 opens the file and fills DBGrid1, and the row's key then
 * leads every later step back to the database, because the copy is made from a freshly read row
 * and not from the grid's cells. For source 2, moving through DBGrid1 also fills DBGrid2 with that
 * customer's properties. papel_ is the shared state: while it is null, searches and row reads
 * yield nothing. Both import paths end in MostraCadastro, which asks for confirmation before
 * opening the register window.
 */
#include "orders/frmimpclivelmorafilial.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "registers/frmcadcliente.h"
#include "shell/rotinas.h"
#include "shell/segredos.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace importacoes {

// Cuts the digits out by fixed position, so the text must carry its usual punctuation. An
// unpunctuated number would lose digits, since the places of the marks are skipped unseen.
QString DigitosDocumento(const QString& cpf)
{
    // "12.345.678/0001-95" has its first dot at index 2 and gives 12, 345, 678, 0001 and 95, that
    // is "12345678000195".
    if (cpf.mid(2, 1) == QLatin1String("."))
        return cpf.mid(0, 2) + cpf.mid(3, 3) + cpf.mid(7, 3) + cpf.mid(11, 4) + cpf.mid(16, 2);
    // "123.456.789-01 CPF" gives 123, 456, 789 and 01; the cut stops after index 13, so the suffix
    // never reaches the register.
    return cpf.mid(0, 3) + cpf.mid(4, 3) + cpf.mid(8, 3) + cpf.mid(12, 2);
}

}  // namespace importacoes

namespace {

// The first companion system ships its database with this password; kept in the
// workstation's secret store, this being its default.
const QString kSenhaCompanheiro = QStringLiteral("papel.senha.companheiro");
const QString kSenhaCompanheiroPadrao = QStringLiteral("4702");

// A column the source does not have comes back as an empty text, so the same copying code can
// serve tables with different columns.
QString TextoDe(const QVariantMap& m, const char* campo) { return vb::Trim(m.value(QString::fromLatin1(campo)).toString()); }

// Takes the recordset's current row as field name to value. No row gives an empty map, which is
// how the callers recognise "not found".
QVariantMap LinhaComoMapa(db::Recordset& rs)
{
    QVariantMap m;
    if (!rs.Eof())
        for (int i = 0; i < rs.FieldCount(); ++i)
            m[rs.FieldName(i)] = rs[i].value();
    return m;
}

}  // namespace

frmimpclivelmorafilial::frmimpclivelmorafilial(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmimpclivelmorafilial"));
    setWindowTitle(QStringLiteral("Importação - Cliente"));
    setEnterAsTab();
    setEscCloses();
    Label1 = new QLabel(QStringLiteral("Informe o software de origem"), this);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("0 - Software Sorvadin"), QStringLiteral("1 - Software Quorvelta 1.2"),
                      QStringLiteral("2 - Software Brastolin 1.0")});
    // With no entry selected the current text is empty, so Fonte() answers -1 until the clerk
    // chooses a system.
    Combo1->setCurrentIndex(-1);
    // activated comes from the user's choice and also fires when the same entry is picked again,
    // so repeating the choice reopens the file and reads the list anew.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    Command1 = campos::Botao(this, "Command1", QStringLiteral("F2 = Nome"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("F3 = CPF/CNPJ"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{QStringLiteral("nomecli"), QStringLiteral("Cliente"), false},
                            {QStringLiteral("cpf"), QStringLiteral("CPF/CNPJ"), false},
                            {QStringLiteral("cidade"), QStringLiteral("Municipio"), false},
                            {QStringLiteral("rua"), QStringLiteral("Rua"), false}});
    DBGrid2 = new fiscal::GradeFiscal(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    std::vector<fiscal::ColunaGrade> colunas;
    // The field names serve as headings too. The list must follow the columns of propriedade,
    // which CarregaPropriedades selects whole.
    for (const char* c : {"codcli", "nmpro", "cpf", "RG", "rua", "bairro", "cep", "cidade", "uf"})
        colunas.push_back({QString::fromLatin1(c), QString::fromLatin1(c), false});
    DBGrid2->defineColunas(colunas);
    DBGrid2->setVisible(false);
    // Any change of current cell runs this, including the one VaiPara makes after a search, so the
    // properties follow a found customer as well as a clicked one.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { CarregaPropriedades(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { ImportaCliente(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2_DblClick(); });

    auto* topo = new QHBoxLayout;
    topo->addWidget(Label1);
    topo->addWidget(Combo1, 1);
    topo->addWidget(Command1);
    topo->addWidget(Command2);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(DBGrid1, 3);
    principal->addWidget(DBGrid2, 1);
    resize(760, 500);
}

frmimpclivelmorafilial::~frmimpclivelmorafilial() = default;

// Reads the source from the first character of the entry's text and not from its index, so each
// entry of Combo1 must keep its leading digit.
int frmimpclivelmorafilial::Fonte() const
{
    const QString c = Combo1->currentText().left(1);
    return c == QLatin1String("0") ? 0 : c == QLatin1String("1") ? 1 : c == QLatin1String("2") ? 2 : -1;
}

// Takes the folder from the last line of caminho.txt. The file name is appended without adding a
// separator, so the folder has to arrive here with its own. A file that gives no line results in
// an empty path.
QString frmimpclivelmorafilial::CaminhoPapel() const
{
    const QString pasta = fs::FromWindowsPath(
        text::LastLine(settings::PathIn(Var.PastaPrograma, QStringLiteral("caminho.txt"))).value_or(QString()));
    return pasta.isEmpty() ? QString() : pasta + QStringLiteral("papel.mdb");
}

// F2 and F3 work as shortcuts for the two buttons. Enter imports just while DBGrid1 has the focus;
// elsewhere it is left alone here, so it can still move between fields as set in the constructor.
void frmimpclivelmorafilial::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        e->accept();
        Command1_Click();
    } else if (e->key() == Qt::Key_F3) {
        e->accept();
        Command2_Click();
    } else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && DBGrid1->hasFocus()) {
        e->accept();
        ImportaCliente();
    }
}

void frmimpclivelmorafilial::Combo1_Click()
{
    const int fonte = Fonte();
    if (fonte == 0)
        DBGrid2->setVisible(false);
    else if (fonte == 2)
        DBGrid2->setVisible(true);
    // The old database goes before the grid is emptied: clearing rows can fire currentCellChanged,
    // and with papel_ null ClienteAtual then answers empty instead of reading the previous source.
    papel_.reset();
    DBGrid1->setRowCount(0);
    if (fonte < 0)
        return;
    // The first system's file is password-protected; this build's database files open without
    // one, so the stored password is only read where a protected file would need it.
    if (fonte == 0)
        [[maybe_unused]] const QString senha = segredos::Le(kSenhaCompanheiro).value_or(kSenhaCompanheiroPadrao);
    // A missing or unreadable companion database leaves the list empty: the window stays usable.
    try {
        papel_ = db::OpenSource(CaminhoPapel());
        // rowid is selected as rid because chave() hands it back for each row, and ClienteAtual
        // looks the customer up again by it.
        auto rs = papel_->OpenRecordset(QStringLiteral("select rowid as rid, * from clientes order by nomecli"));
        DBGrid1->Preenche(rs);
    } catch (const db::DbError&) {
        // Also reached when the file opens but clientes cannot be read. Dropping the connection
        // makes the searches and imports treat that file as not open.
        papel_.reset();
    }
}

// Walks the rows for the key and makes the match current, which in turn triggers the loading of
// properties. A key that is not in the grid leaves the selection as it was.
void frmimpclivelmorafilial::VaiPara(qint64 rid)
{
    for (int i = 0; i < DBGrid1->rowCount(); ++i)
        if (DBGrid1->chave(i) == rid) {
            DBGrid1->setCurrentCell(i, 0);
            return;
        }
}

// Positions on the first name equal to or after the typed text in the database's order, so a
// beginning is enough: with ANA, MARCOS and PAULO, typing "MAR" lands on MARCOS. Text beyond the
// last name finds no row and keeps the selection.
void frmimpclivelmorafilial::Command1_Click()
{
    if (papel_) {
        const QString nome = dlg::InputBoxEx(QStringLiteral("Digite o nome:")).value_or(QString());
        try {
            auto rs = papel_->OpenRecordset(
                QStringLiteral("select rowid as rid from clientes where nomecli >= ? order by nomecli limit 1"), {nome});
            if (!rs.Eof())
                VaiPara(rs["rid"].toLongLong());
        } catch (const db::DbError&) {
        }
    }
    DBGrid1->setFocus();
}

void frmimpclivelmorafilial::Command2_Click()
{
    if (!papel_)
        return;
    const QString doc = dlg::InputBoxEx(QStringLiteral("Digite o CPF/CNPJ:")).value_or(QString());
    QString texto = rotinas::ValidarCpfCnpj(doc).formatado;
    // A masked CPF has 14 characters, 11 digits plus two dots and a hyphen, while a masked CNPJ
    // has 18; the length tells them apart.
    if (texto.size() == 14)
        texto += QStringLiteral(" CPF");
    try {
        // By the digits (the sales system writes " CPF" after a CPF); no document finds nobody.
        const QString digitos = rotinas::DigitosDocumento(texto);
        // The stored document is reduced to digits inside the query, so rows match whatever
        // punctuation they were saved with. digitos() is not part of standard SQL, so the
        // connection must supply it.
        auto rs = papel_->OpenRecordset(
            QStringLiteral("select rowid as rid from clientes where ? <> '' and digitos(cpf) = ? limit 1"),
            {digitos, digitos});
        if (!rs.Eof())
            VaiPara(rs["rid"].toLongLong());
    } catch (const db::DbError&) {
    }
    DBGrid1->setFocus();
}

// Reads the whole row by key because the grid defines just four columns, while the import also
// needs fields such as RG and fone. No open source, no current row, a vanished row and a database
// error all give the same empty map.
QVariantMap frmimpclivelmorafilial::ClienteAtual()
{
    const int r = DBGrid1->currentRow();
    if (!papel_ || r < 0 || r >= DBGrid1->rowCount())
        return {};
    try {
        auto rs = papel_->OpenRecordset(QStringLiteral("select * from clientes where rowid = ?"), {DBGrid1->chave(r)});
        return LinhaComoMapa(rs);
    } catch (const db::DbError&) {
        return {};
    }
}

// Common end of both imports; the default answer is No. An empty preenche opens the register
// window without copied data. The callback runs before this method returns, which is why callers
// may capture their local maps by reference.
void frmimpclivelmorafilial::MostraCadastro(const std::function<void(frmcadcliente&)>& preenche)
{
    if (dlg::MsgBox(QStringLiteral("Confirma a importação do cliente selecionado?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    frmcadcliente cadastro;
    // Loading comes before filling, so values the window sets up while loading cannot replace the
    // copied ones.
    cadastro.Load();
    if (preenche)
        preenche(cadastro);
    dlg::ShowModal(&cadastro);
}

void frmimpclivelmorafilial::ImportaCliente()
{
    const int fonte = Fonte();
    const QVariantMap c = fonte >= 0 ? ClienteAtual() : QVariantMap();
    // With no source or no row the function is empty, so after the confirmation the window opens
    // for typing from scratch.
    MostraCadastro(c.isEmpty() ? std::function<void(frmcadcliente&)>() : [&](frmcadcliente& f) {
        // Source 1 takes the address from differently named columns (ruar, bairror, cepr, cidader,
        // ufr); name, document and phone use the same names for all sources.
        const bool segundo = fonte == 1;
        f.txtNmCli->setText(TextoDe(c, "nomecli"));
        f.txtnmfant->setText(TextoDe(c, "nomecli"));
        f.txtcpf->setText(importacoes::DigitosDocumento(TextoDe(c, "cpf")));
        f.txtrg->setText(TextoDe(c, "RG"));
        f.txtRua->setText(TextoDe(c, segundo ? "ruar" : "rua"));
        f.txtNr->setText(QString());
        f.txtBairro->setText(TextoDe(c, segundo ? "bairror" : "bairro"));
        f.txtCEP->setText(TextoDe(c, segundo ? "cepr" : "cep"));
        f.txtCidade->setText(TextoDe(c, segundo ? "cidader" : "cidade"));
        f.txtUF->setText(TextoDe(c, segundo ? "ufr" : "uf"));
        f.txtFone->setText(TextoDe(c, "fone"));
    });
}

// Runs on every cell change, so it leaves at once unless source 2 is chosen. A non-empty customer
// also proves that papel_ is open, which makes its use below valid without another test.
void frmimpclivelmorafilial::CarregaPropriedades()
{
    if (Fonte() != 2)
        return;
    const QVariantMap c = ClienteAtual();
    if (c.isEmpty())
        return;
    try {
        // The code is compared as six digits with leading zeros: customer 42 looks for "000042".
        // The rows of propriedade must hold codcli in that form to be listed.
        auto rs = papel_->OpenRecordset(
            QStringLiteral("select rowid as rid, * from propriedade where codcli = ? order by nmpro"),
            {vb::Format(c.value(QStringLiteral("codcli")), QStringLiteral("000000"))});
        DBGrid2->Preenche(rs);
    } catch (const db::DbError&) {
    }
}

// Imports one property as a customer: document, RG and address come from the property, while name
// and phone come from the customer current in DBGrid1, so both rows are read before the window
// opens.
void frmimpclivelmorafilial::DBGrid2_DblClick()
{
    const int r = DBGrid2->currentRow();
    QVariantMap p, c;
    if (Fonte() == 2 && papel_ && r >= 0 && r < DBGrid2->rowCount()) {
        try {
            auto rs = papel_->OpenRecordset(QStringLiteral("select * from propriedade where rowid = ?"),
                                            {DBGrid2->chave(r)});
            p = LinhaComoMapa(rs);
        } catch (const db::DbError&) {
        }
        c = ClienteAtual();
    }
    // p decides alone whether anything is copied. If just the customer is missing, the property's
    // data is still filled in and the name and phone stay empty.
    MostraCadastro(p.isEmpty() ? std::function<void(frmcadcliente&)>() : [&](frmcadcliente& f) {
        f.txtNmCli->setText(TextoDe(c, "nomecli"));
        f.txtnmfant->setText(TextoDe(c, "nomecli"));
        f.txtcpf->setText(importacoes::DigitosDocumento(TextoDe(p, "cpf")));
        f.txtrg->setText(TextoDe(p, "RG"));
        f.txtRua->setText(TextoDe(p, "rua"));
        f.txtNr->setText(QString());
        f.txtBairro->setText(TextoDe(p, "bairro"));
        f.txtCEP->setText(TextoDe(p, "cep"));
        f.txtCidade->setText(TextoDe(p, "cidade"));
        f.txtUF->setText(TextoDe(p, "uf"));
        f.txtFone->setText(TextoDe(c, "fone"));
    });
}
