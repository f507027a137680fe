/*
 * Fills a form with the company's data and turns the stock at the end of the period into a
 * Sintegra file: records 10 and 11, a 74 and a 75 per product in stock, and a closing 90.
 * Command1_Click runs its checks first, takes one snapshot of the boxes with informante() and
 * hands it to the Gera methods in that order. List1 is both the display and the buffer: the totals
 * are counted from it and the delivered lines are read back from it. processando_ guards this
 * stretch, because status() and the product loop let pending events run in the middle of it.
 */
#include "fiscalfiles/frmEFD_7475.h"

#include "fiscalfiles/cnpj_leiaute.h"
#include "fiscalfiles/entrega_arquivo.h"
#include "output/frmenviaemailacbr.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

frmEFD_7475::frmEFD_7475(QWidget* parent) : Form(parent)
{
    setObjectName("frmEFD_7475");
    setWindowTitle(QStringLiteral("Inventário - Sintegra - Registros 74 e 75"));

    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    txtCnpj = campos::Caixa(this, "txtCnpj");
    txtFone = campos::Caixa(this, "txtFone", 10);
    txtNmEmp = campos::Caixa(this, "txtNmEmp");
    txtIE = campos::Caixa(this, "txtIE");
    txtUF = campos::Caixa(this, "txtUF");
    txtCdMun = campos::Caixa(this, "txtCdMun");
    txtRua = campos::Caixa(this, "txtRua", 34);
    txtNr = campos::Caixa(this, "txtNr", 5);
    txtCompl = campos::Caixa(this, "txtCompl", 22);
    txtBairro = campos::Caixa(this, "txtBairro", 15);
    txtCEP = campos::Caixa(this, "txtCEP", 8);
    txtNome = campos::Caixa(this, "txtNome", 28);
    txtFoneNOme = campos::Caixa(this, "txtFoneNOme", 12);
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Processar"));
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    // A fixed-pitch face keeps the positions of the records aligned from line to line; the style
    // hint picks another typewriter font where Courier New is not installed.
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    List1->setFont(fixa);
    // With uniform sizes the view measures one item instead of every line, which matters when a
    // large stock puts thousands of records in the list.
    List1->setUniformItemSizes(true);
    lST = new QLabel(this);
    lST->setObjectName("lST");
    // Hidden until status() shows it; Command1_Click hides it again when the run ends, failed or
    // not.
    lST->hide();
    pBar = new QProgressBar(this);
    pBar->setObjectName("pBar");
    pBar->hide();

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, QStringLiteral("Dt.Inicial"), txtdti);
    campos::Poe(g, 0, 1, QStringLiteral("Dt.Final"), txtdtf);
    campos::Poe(g, 0, 2, QStringLiteral("Cnpj"), txtCnpj);
    campos::Poe(g, 0, 3, QStringLiteral("Fone"), txtFone);
    campos::Poe(g, 2, 0, QStringLiteral("Razão Social"), txtNmEmp, 2);
    campos::Poe(g, 2, 2, QStringLiteral("Inscr.Estadual"), txtIE);
    campos::Poe(g, 2, 3, QStringLiteral("UF"), txtUF);
    campos::Poe(g, 2, 4, QStringLiteral("Cod.Municipio"), txtCdMun);
    campos::Poe(g, 4, 0, QStringLiteral("Endereço"), txtRua, 2);
    campos::Poe(g, 4, 2, QStringLiteral("Nr"), txtNr);
    campos::Poe(g, 4, 3, QStringLiteral("Complemento"), txtCompl);
    campos::Poe(g, 4, 4, QStringLiteral("Bairro"), txtBairro);
    campos::Poe(g, 6, 0, QStringLiteral("Cep"), txtCEP);
    campos::Poe(g, 6, 1, QStringLiteral("Responsável"), txtNome, 2);
    campos::Poe(g, 6, 3, QStringLiteral("Fone"), txtFoneNOme);
    g->addWidget(Command1, 7, 4);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(lST);
    v->addWidget(pBar);
    v->addWidget(List1, 1);
    resize(980, 560);
    setEscCloses();
    markFocusAll();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

// Prefills the boxes so that the user only has to complete them. The complement and the contact's
// name are not read from the table, and Command1_Click checks the contact before it generates.
void frmEFD_7475::Form_Load()
{
    const QDate hoje = clk::Date();
    // The period runs from the first of the current month to today: opened on 17 March, it
    // proposes 1 March to 17 March.
    txtdti->setDate(QDate(hoje.year(), hoje.month(), 1));
    txtdtf->setDate(hoje);
    try {
        auto dados = db::OpenDatabase(settings::CaminhoDados());
        db::Recordset rs = dados->OpenRecordset(QStringLiteral("select * from empresa"));
        // Each row overwrites the same boxes, so with more than one row in empresa the last one
        // read stays on screen. An empty table leaves the boxes as they were.
        for (; !rs.Eof(); rs.MoveNext()) {
            txtCnpj->setText(rs["cpf"].toString());
            // The boxes hold the layout's digits: a stored mask or trunk prefix would be cut
            // at the box's width ("01310-10").
            txtFone->setText(sintegra::UltimosDigitos(rs["fone"].toString(), 10));
            txtNmEmp->setText(rs["nmemp"].toString());
            txtIE->setText(rs["RG"].toString());
            txtUF->setText(rs["uf"].toString());
            txtCdMun->setText(rs["cidade"].toString());
            txtRua->setText(rs["rua"].toString());
            txtNr->setText(rs["nr"].toString());
            txtBairro->setText(rs["bairro"].toString());
            txtCEP->setText(sintegra::UltimosDigitos(rs["cep"].toString(), 8));
            txtFoneNOme->setText(sintegra::FoneContato(rs["fone"].toString()));
        }
        rs.Close();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        // The window is still loading here, so the unload is requested for afterwards; the return
        // also skips the folder step below.
        requestUnloadAfterLoad();
        return;
    }
    const QString pasta = fs::Join(Var.PastaDados, QStringLiteral("Sintegra"));
    if (!fs::FolderExists(pasta))
        fs::CreateFolder(pasta);
}

// Refuses to close while a file is being generated: the event processing inside the run could
// otherwise deliver a close while the Gera methods still write to the widgets.
void frmEFD_7475::Form_Unload(bool& cancel)
{
    cancel = processando_;
}

// Copies the boxes into one value at the start of a run. The records are made from this copy, so
// typing during the run cannot give the header and the products different data.
sintegra::Informante frmEFD_7475::informante() const
{
    sintegra::Informante i;
    i.inicio = txtdti->date();
    i.fim = txtdtf->date();
    i.cnpj = txtCnpj->text();
    i.ie = txtIE->text();
    i.nome = txtNmEmp->text();
    i.municipio = txtCdMun->text();
    i.uf = txtUF->text();
    i.fone = txtFone->text();
    i.rua = txtRua->text();
    i.nr = txtNr->text();
    i.complemento = txtCompl->text();
    i.bairro = txtBairro->text();
    i.cep = txtCEP->text();
    i.contato = txtNome->text();
    i.foneContato = txtFoneNOme->text();
    return i;
}

// Shows the step in progress. The work runs on the interface thread, so without processEvents the
// text would not be painted until the run ended; the same call lets clicks and closes in, hence
// processando_.
void frmEFD_7475::status(const QString& texto)
{
    lST->setText(texto);
    lST->raise();
    lST->show();
    QCoreApplication::processEvents();
}

// These two lines must be the first in the list: GeraRegistro90 subtracts exactly two headers from
// its count.
void frmEFD_7475::GeraRegistro10e11(const sintegra::Informante& i)
{
    List1->addItem(sintegra::Registro10(i));
    List1->addItem(sintegra::Registro11(i));
}

// Shared body of records 74 and 75: reads the products, keeps those EmEstoque gives a quantity
// for, and lets registro format each one. Both passes use the same query and the same filter,
// which is what makes their line counts equal for GeraRegistro90.
void frmEFD_7475::GeraProdutos(const sintegra::Informante& i,
                               QString (*registro)(const sintegra::Produto&, const sintegra::Informante&))
{
    auto dados = db::OpenDatabase(settings::CaminhoDados());
    // The inventory is the stock at the end of the period's last day, whenever the file is made.
    const estoquedata::EstoqueNaData naData(*dados, i.fim);
    db::Recordset rs = dados->OpenRecordset(sintegra::kSqlProdutos);
    // The maximum is at least 1 because a QProgressBar with range 0 to 0 shows a busy indicator
    // instead of a percentage.
    pBar->setRange(0, qMax(1, rs.RecordCount()));
    pBar->setValue(0);
    pBar->show();
    int feitos = 0;
    // The list takes the lines in one step: each repaint in the loop would lay out all it holds.
    QStringList linhas;
    for (; !rs.Eof(); rs.MoveNext()) {
        // The low eight bits are zero at every 256th row, so the bar moves at 256, 512, 768 and so
        // on; updating it on each row would slow the loop.
        if ((++feitos & 0xFF) == 0) {
            pBar->setValue(feitos);
            QCoreApplication::processEvents();
        }
        // No quantity means the product is left out of the inventory. It has already been counted
        // in feitos, so the bar follows the rows read and not the lines made.
        const auto qtde = sintegra::EmEstoque(naData, rs["cdbarra"].value(), rs["qtde"].value());
        if (!qtde)
            continue;
        sintegra::Produto p;
        p.cdbarra = rs["cdbarra"].value();
        p.qtde = *qtde;
        p.custo = rs["custo"].value();
        p.ncm = rs["ncm"].value();
        p.dspro = rs["dspro"].value();
        p.un = rs["un"].value();
        p.ipi = rs["ipi"].value();
        p.Icms = rs["Icms"].value();
        linhas << registro(p, i);
    }
    rs.Close();
    List1->addItems(linhas);
    // Fills the bar whatever the row count was, since the last update may have been up to 255 rows
    // earlier.
    pBar->setValue(pBar->maximum());
}

void frmEFD_7475::GeraRegistro74(const sintegra::Informante& i)
{
    GeraProdutos(i, &sintegra::Registro74);
}

void frmEFD_7475::GeraRegistro75(const sintegra::Informante& i)
{
    GeraProdutos(i, &sintegra::Registro75);
}

// Closes the file with the totals, so it has to run last, when the list holds the headers and both
// product blocks.
void frmEFD_7475::GeraRegistro90(const sintegra::Informante& i)
{
    // Without the two headers, half of the lines are 74s and half 75s. With 3 products the list
    // has 2 + 3 + 3 = 8 lines, so produtos is 3 and the file total is 8 + 1 = 9, the record 90
    // counting itself.
    const int produtos = (List1->count() - 2) / 2;
    List1->addItem(sintegra::Registro90(i, produtos, produtos, List1->count() + 1));
}

// Checks, generates, verifies and delivers. Every refusal before processando_ is set returns with
// the list untouched, so the lines of an earlier run stay visible.
void frmEFD_7475::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    if (processando_)
        return;
    if (const auto falta = sintegra::ConfereContato(txtNome->text(), txtFoneNOme->text())) {
        dlg::MsgBox(*falta, dlg::vbInformation, dlg::kATENCAO);
        return;
    }
    const sintegra::Informante inf = informante();
    // Fields the layout requires, refused by their labels before anything is written.
    if (!entrega::CamposPreenchidos(sintegra::CamposSemValor(inf)))
        return;
    if (const QString recusa = leiautecnpj::RecusaCnpjComLetras(inf.cnpj, leiautecnpj::kLeiauteSintegra);
        !recusa.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! ") + recusa + QStringLiteral("\r\nO arquivo não foi gerado."), dlg::vbExclamation,
                    dlg::kAtencao);
        return;
    }
    try {
        // Runs before generation because a product with no code or description would leave a
        // required field empty in its records. The end date matters: it selects the products in
        // stock on that day.
        const QStringList incompletos = sintegra::ProdutosIncompletos(*db::OpenDatabase(settings::CaminhoDados()), inf.fim);
        if (!incompletos.isEmpty()) {
            // Keeps the message box within the screen: 42 incomplete products show 30 names and a
            // last line reading 12 more.
            QStringList nomes = incompletos.mid(0, 30);
            if (incompletos.size() > 30)
                nomes << QStringLiteral("... e mais %1").arg(incompletos.size() - 30);
            dlg::MsgBox(QStringLiteral("Erro! Produto(s) em estoque sem código ou sem descrição no cadastro:\r\n") +
                            nomes.join(QStringLiteral("\r\n")) +
                            QStringLiteral("\r\nOs registros 74 e 75 sairiam com o campo vazio: nada foi gerado. "
                                           "Complete o cadastro e gere novamente!"),
                        dlg::vbExclamation, dlg::kAtencao);
            return;
        }
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        return;
    }
    const QString pasta = fs::Join(Var.PastaDados, QStringLiteral("Sintegra"));
    QString caminho = fs::Join(pasta, sintegra::NomeArquivo(inf.cnpj, inf.inicio));
    if (fs::FileExists(caminho)) {
        const QString pergunta = QStringLiteral("Já existe um arquivo dessa competência --> %1 / %2\r\n"
                                                "Prosseguir assim mesmo?")
                                     .arg(inf.inicio.month())
                                     .arg(inf.inicio.year());
        // The default button is No, so a hasty Enter keeps the existing file and ends here. On Yes
        // the name is built again with the current moment added.
        if (dlg::MsgBox(pergunta, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao) != dlg::vbYes)
            return;
        caminho = fs::Join(pasta, sintegra::NomeArquivo(inf.cnpj, inf.inicio, clk::Now()));
    }
    Var.CaminhoArquivo = caminho;

    // Set before the first status(), which already processes events. The list is cleared next,
    // since GeraRegistro90 counts whatever it holds.
    processando_ = true;
    Command1->setEnabled(false);
    List1->clear();
    bool ok = true;
    try {
        status(QStringLiteral("AGUARDE... GERANDO REGISTRO 10 E 11"));
        GeraRegistro10e11(inf);
        status(QStringLiteral("AGUARDE... GERANDO REGISTRO 74"));
        GeraRegistro74(inf);
        status(QStringLiteral("AGUARDE... GERANDO REGISTRO 75"));
        GeraRegistro75(inf);
        status(QStringLiteral("AGUARDE... TOTALIZANDO..."));
        GeraRegistro90(inf);
    } catch (const std::exception& e) {
        ok = false;
        fiscal::MostraErro(e);
    }
    // Reached after success and after a caught error alike, so that a failed run does not leave
    // the button disabled or the window impossible to close. The return on failure has to come
    // after it.
    lST->hide();
    pBar->hide();
    Command1->setEnabled(true);
    processando_ = false;
    if (!ok)
        return;
    QStringList linhas;
    for (int k = 0; k < List1->count(); ++k)
        linhas << List1->item(k)->text();
    // The finished lines are checked against the layout before success is announced or anything is
    // delivered.
    if (!entrega::ConfereLeiaute(conferencia::Tipo::Sintegra, linhas))
        return;
    dlg::MsgBox(QStringLiteral("Processado com sucesso!"), dlg::vbInformation, dlg::kAtencao);

    // The lambda holds caminho by reference, so it may run only while this method is still active.
    entrega::Conclui(QStringLiteral("SINTEGRA - INVENTÁRIO"), caminho, linhas, [&] { enviaPorEmail(caminho); });
}

// Chooses the e-mail route by the user's setting: "2" opens the monitor's window with the file
// listed, and any other value goes through entrega::EnviaPorEmail with a subject and a text.
void frmEFD_7475::enviaPorEmail(const QString& caminho)
{
    if (Var.TipoEnvioEmail == QLatin1String("2")) {
        // The monitor's e-mail window takes the kind of mail when it loads.
        Var.DocValido = QStringLiteral("INV");
        frmEnviaEmailACBR w;
        // Load comes before the item is added, so that the window's own loading is over when its
        // list receives the path.
        w.Load();
        w.List1->addItem(caminho);
        dlg::ShowModal(&w);
        return;
    }
    entrega::EnviaPorEmail(fs::Join(Var.PastaDados, QStringLiteral("Sintegra")), caminho,
                           QStringLiteral("Inventario ") + txtNmEmp->text(),
                           QStringLiteral("Arquivo Sintegra com os registros 74 e 75"));
}
