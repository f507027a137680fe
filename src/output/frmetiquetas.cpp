#include "output/frmetiquetas.h"

#include "output/pdfprinter.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace etiquetas {

QString AlinhaDireita(const QString& texto, int n)
{
    if (texto.size() >= n)
        return texto.left(n);
    return QString(n - texto.size(), u' ') + texto;
}

int Quantidade(const QString& qtde)
{
    const auto lida = vb::NumeroDigitado(qtde);
    if (!lida)
        return 0;
    const double q = *lida;
    if (!(q >= 1))
        return 0;
    return q > 1e6 ? 1000000 : int(std::floor(q));
}

QString PastaEtiquetas()
{
    const auto linha = settings::FirstLine(Var.PastaPrograma, QStringLiteral("pastatemp.txt"));
    if (linha && !linha->trimmed().isEmpty())
        return settings::AsFolder(linha->trimmed());
    return fs::Folder(QDir::tempPath());
}

namespace {

// Mid as the layouts take it, characters beyond the end simply absent.
QString trecho(const QString& s, int inicio, int n)
{
    return vb::Mid(s, inicio, n);
}

QString moeda(const QString& valor)
{
    return vb::Format(QVariant(valor), QStringLiteral("Currency"));
}

void desenhaLayout0(PDFPrinter& pdf, const Item& item)
{
    pdf.PDFSetFont(0, 5, 2);
    pdf.PDFTextOut(QStringLiteral("CÓD: ") + item.cdpro, 1, 2.5);
    pdf.PDFTextOut(trecho(item.dspro, 1, 27), 1, 8);
    pdf.PDFTextOut(trecho(item.dspro, 28, 23) + QStringLiteral("-") + item.un, 1, 9.5);
    pdf.PDFSetFont(0, 12, 2);
    pdf.PDFTextOut(AlinhaDireita(moeda(item.valor), 15), 1, 6);
}

void desenhaLayout1(PDFPrinter& pdf, const Item& item)
{
    const QString preco = AlinhaDireita(moeda(item.valor) + QStringLiteral(" - ") + item.un, 27);
    const QString linha2 = trecho(item.dspro, 28, 27);
    const bool duasLinhas = !linha2.trimmed().isEmpty();
    pdf.PDFSetTextColor(0);
    pdf.PDFSetFont(2, 16, 2);
    pdf.PDFTextOut(trecho(item.dspro, 1, 27), 3, 13);
    if (duasLinhas)
        pdf.PDFTextOut(linha2, 3, 19);
    pdf.PDFSetDrawMode(1);
    pdf.PDFSetDrawColor(0);
    if (duasLinhas)
        pdf.PDFDrawRectangle(2, 20, 103, 6, QString());
    else
        pdf.PDFDrawRectangle(2, 15, 103, 10, QString());
    pdf.PDFSetTextColor(16777215);
    pdf.PDFSetFont(0, 18, 2);
    pdf.PDFTextOut(preco, 2, duasLinhas ? 25 : 22);
}

}  // namespace

bool GeraPdf(const QList<Item>& itens, QChar layout, const QString& caminho,
             const QString& pastaFontes)
{
    PDFPrinter pdf;
    // Page sizes are points whatever the unit: 100 x 30 points (about 35 x 10.6 mm) here, and
    // 300 x 85 points (about 106 x 30 mm) for layout 1.
    ComecaDocumentoPdf(pdf, QStringLiteral("Etiqueta"), caminho, pastaFontes, 1, std::make_pair(100.0, 30.0));

    bool primeira = true;
    for (const Item& item : itens) {
        if (layout != u'0' && layout != u'1')
            continue;
        if (layout == u'0') {
            pdf.PDFSetTextColor(0);
        } else {
            pdf.PDFPageHeight(85);
            pdf.PDFPageWidth(300);
            pdf.PDFSetTextColor(0);
        }
        const int n = Quantidade(item.qtde);
        for (int i = 0; i < n; ++i) {
            if (!primeira)
                pdf.PDFNewPage();
            primeira = false;
            if (layout == u'0')
                desenhaLayout0(pdf, item);
            else
                desenhaLayout1(pdf, item);
            pdf.PDFEndPage();
        }
    }
    return pdf.PDFEndDoc();
}

}  // namespace etiquetas

frmetiquetas::frmetiquetas(QWidget* parent) : Form(parent)
{
    setObjectName("frmetiquetas");
    setWindowTitle(QStringLiteral("Impressão de Etiquetas do Pedido de Compra"));

    Label2 = new QLabel(QStringLiteral("Layout"), this);
    Combo1 = new QComboBox(this);
    Combo1->addItems({QStringLiteral("0 - 100x30 Cód.- Valor - Descrição"),
                      QStringLiteral("1 - 100x30 Descrição - Valor - UN")});
    Label1 = new QLabel(QStringLiteral("CÓDIGO DO PRODUTO"), this);
    txtCdPro = new QLineEdit(this);

    DBGrid1 = new QTableWidget(0, 5, this);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição"),
                                        QStringLiteral("UN"), QStringLiteral("Qtde"),
                                        QStringLiteral("Valor")});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGrid1->verticalHeader()->setVisible(false);

    Command3 = new QPushButton(QStringLiteral("F3 PRODUTOS"), this);
    Command4 = new QPushButton(QStringLiteral("F4 Alterar Qtde"), this);
    Command4->setStyleSheet(QStringLiteral("background-color: #80FF80;"));
    Command4->setEnabled(false);
    Command5 = new QPushButton(QStringLiteral("Exclui Item Selecionado"), this);
    Command5->setStyleSheet(QStringLiteral("background-color: #FFC0C0;"));
    Command5->setEnabled(false);
    Command1 = new QPushButton(QStringLiteral("IMPRIMIR"), this);
    Command2 = new QPushButton(QStringLiteral("SAIR"), this);

    auto* topo = new QHBoxLayout;
    topo->addWidget(Label2);
    topo->addWidget(Combo1, 1);
    auto* codigo = new QHBoxLayout;
    codigo->addWidget(Label1);
    codigo->addWidget(txtCdPro, 1);
    codigo->addWidget(Command3);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command4, Command5, Command1, Command2})
        botoes->addWidget(b);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addLayout(codigo);
    raiz->addWidget(DBGrid1, 1);
    raiz->addLayout(botoes);
    resize(720, 480);

    setEnterAsTab(true);
    markFocusAll();

    onLostFocus(txtCdPro, [this] { txtCdPro_LostFocus(); });
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this] { DBGrid1_Click(); });
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            DBGrid1_Click();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
}

frmetiquetas::~frmetiquetas() = default;

void frmetiquetas::falhaBanco(const db::DbError& e)
{
    dlg::MsgBox(e.message(), dlg::vbExclamation, QStringLiteral("Atenção"));
}

void frmetiquetas::Form_Load()
{
    Combo1->setCurrentIndex(0);
    try {
        bancoDados_ = db::OpenDatabase(settings::CaminhoDados());
        bancoTmp_ = db::OpenDatabase(fs::Resolve(Var.PastaPrograma + QStringLiteral("NfeTmp.mdb")));
        // A workstation whose scratch database predates the work list gets it here.
        bancoTmp_->EnsureSchema(QStringLiteral("select cdpro, dspro, un, qtde, valor from TempEtq"),
                                {QStringLiteral("CREATE TABLE TempEtq (cdpro TEXT COLLATE NOCASE, "
                                                "dspro TEXT COLLATE NOCASE, un TEXT COLLATE NOCASE, "
                                                "qtde TEXT COLLATE NOCASE, valor TEXT COLLATE NOCASE)")});
        Data1 = bancoTmp_->OpenRecordset(QStringLiteral("select * from TempEtq"));
    } catch (const db::DbError& e) {
        falhaBanco(e);
        requestUnloadAfterLoad();
        return;
    }
    Command3->setEnabled(janelas::Existe(QStringLiteral("frmbuscaproduto")));
    atualizaData1();
}

void frmetiquetas::atualizaData1()
{
    const int atual = DBGrid1->currentRow();
    DBGrid1->setRowCount(0);
    try {
        Data1.Requery();
        int r = 0;
        for (; !Data1.Eof(); Data1.MoveNext(), ++r) {
            DBGrid1->insertRow(r);
            const QString valores[] = {
                Data1["cdpro"].toString(), Data1["dspro"].toString(), Data1["un"].toString(),
                Data1["qtde"].toString(),
                vb::Format(QVariant(Data1["valor"].toString()), QStringLiteral("######0.00##"))};
            for (int c = 0; c < 5; ++c)
                DBGrid1->setItem(r, c, new QTableWidgetItem(valores[c]));
        }
        if (r > 0) {
            QSignalBlocker quieto(DBGrid1);
            DBGrid1->setCurrentCell(std::min(std::max(atual, 0), r - 1), 0);
        }
    } catch (const db::DbError& e) {
        falhaBanco(e);
    }
}

bool frmetiquetas::posicionaLinhaAtual()
{
    const int linha = DBGrid1->currentRow();
    if (linha < 0 || linha >= DBGrid1->rowCount())
        return false;
    Data1.Requery();
    for (int i = 0; i < linha && !Data1.Eof(); ++i)
        Data1.MoveNext();
    return !Data1.Eof();
}

void frmetiquetas::DBGrid1_Click()
{
    if (DBGrid1->rowCount() > 0) {
        Command4->setEnabled(true);
        Command5->setEnabled(true);
    }
}

void frmetiquetas::txtCdPro_LostFocus()
{
    const QString codigo = txtCdPro->text();
    if (codigo.trimmed().isEmpty())
        return;
    entraProduto(codigo);
}

void frmetiquetas::entraProduto(const QString& codigo)
{
    auto fim = [this] {
        txtCdPro->clear();
        txtCdPro->setFocus();
    };
    try {
        db::Recordset produto = bancoDados_->OpenRecordset(
            QStringLiteral("select cdbarra, dspro, un, venda from produtos where cf = ? and ? = 0 and cdbarra = ?"),
            {QStringLiteral("0"), rotinas::SemChave(codigo) ? 1 : 0, codigo});
        if (produto.Eof()) {
            dlg::MsgBox(QStringLiteral("--- PRODUTO NÃO CADASTRADO!"), dlg::vbExclamation,
                        QStringLiteral("ATENÇÃO"));
            fim();
            return;
        }
        const QString dspro = produto["dspro"].toString();
        const QString un = produto["un"].toString();
        QString preco = vb::Format(produto["venda"].value(), QStringLiteral("########0.00##"));

        QString qtde;
        for (;;) {
            const auto r = dlg::InputBoxEx(QStringLiteral("INFORME A QUANTIDADE DE ETIQUETA:\r\nPRODUTO => ") + dspro,
                                           QStringLiteral("IMPRESSÃO DE ETIQUETA"), QStringLiteral("1"));
            if (!r)
                return;  // the code stays in the box
            if (vb::IsNumeric(*r)) {
                qtde = *r;
                break;
            }
        }

        db::Recordset tabela = bancoDados_->OpenRecordset(
            QStringLiteral("select cdpro, Vrn, vrg from tabprecong where cdpro = ?"), {codigo});
        if (!tabela.Eof()) {
            const QVariant vrn = tabela["Vrn"].value();
            const QVariant vrg = tabela["vrg"].value();
            const QString pergunta =
                QStringLiteral("1 - TABELA NATURAL -> ") + vb::Format(vrn, QStringLiteral("######0.00##")) +
                QStringLiteral("\r\n2 - TABELA GELADA -> ") + vb::Format(vrg, QStringLiteral("#######0.00##"));
            for (;;) {
                const auto r = dlg::InputBoxEx(pergunta, QStringLiteral("ESCOLHA A TABELA"), QStringLiteral("1"));
                if (!r)
                    return;
                if (*r == QLatin1String("1")) {
                    preco = vb::Format(vrn, QStringLiteral("##########0.00##"));
                    break;
                }
                if (*r == QLatin1String("2")) {
                    preco = vb::Format(vrg, QStringLiteral("#########0.00##"));
                    break;
                }
            }
        }

        Data1.AddNew();
        Data1["cdpro"] = codigo;
        Data1["dspro"] = vb::Trim(dspro);
        Data1["un"] = vb::Trim(un);
        Data1["valor"] = preco;
        Data1["qtde"] = qtde;
        Data1.Update();
        atualizaData1();
    } catch (const db::DbError& e) {
        falhaBanco(e);
    }
    fim();
}

void frmetiquetas::Command3_Click()
{
    Var.RetornoBusca = QString();
    if (!janelas::Abre(QStringLiteral("frmbuscaproduto")))
        return;
    const QString codigo = Var.RetornoBusca.toString();
    if (codigo.trimmed().isEmpty())
        return;
    {
        // Written by code: the entry runs once, here, not again when the box loses the focus.
        QSignalBlocker quieto(txtCdPro);
        txtCdPro->setText(codigo);
    }
    entraProduto(codigo);
}

void frmetiquetas::Command4_Click()
{
    if (!Command4->isEnabled() || DBGrid1->rowCount() == 0) {
        dlg::MsgBox(QStringLiteral("Primeiro selecione um item!"), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
        return;
    }
    QString qtde;
    for (;;) {
        const auto r = dlg::InputBoxEx(QStringLiteral("INFORME A QTDE:"), QStringLiteral("ALTERA QTDE"));
        if (!r)
            return;  // Cancel keeps the quantity
        if (vb::IsNumeric(*r)) {
            qtde = *r;
            break;
        }
    }
    try {
        if (!posicionaLinhaAtual())
            return;
        Data1.Edit();
        Data1["qtde"] = qtde;
        Data1.Update();
    } catch (const db::DbError& e) {
        falhaBanco(e);
    }
    atualizaData1();
}

void frmetiquetas::Command5_Click()
{
    if (DBGrid1->rowCount() == 0 || DBGrid1->currentRow() < 0) {
        dlg::MsgBox(QStringLiteral("Primeiro selecione um item!"), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
        return;
    }
    const int r = dlg::MsgBox(QStringLiteral("Confirma e exclusão do item?"),
                              dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                              QStringLiteral("Atenção"));
    if (r == dlg::vbYes) {
        try {
            if (posicionaLinhaAtual())
                Data1.Delete();
        } catch (const db::DbError& e) {
            falhaBanco(e);
        }
    }
    atualizaData1();
}

void frmetiquetas::Command1_Click()
{
    QList<etiquetas::Item> itens;
    int total = 0;
    try {
        Data1.Requery();
        for (; !Data1.Eof(); Data1.MoveNext()) {
            etiquetas::Item i{Data1["cdpro"].toString(), Data1["dspro"].toString(),
                              Data1["un"].toString(), Data1["qtde"].toString(),
                              Data1["valor"].toString()};
            total += etiquetas::Quantidade(i.qtde);
            itens << i;
        }
    } catch (const db::DbError& e) {
        falhaBanco(e);
        return;
    }
    if (total == 0) {
        dlg::MsgBox(QStringLiteral("Nenhuma etiqueta para imprimir!"), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
        return;
    }
    const QString pasta = etiquetas::PastaEtiquetas();
    if (!fs::CreateFolder(pasta, true)) {
        dlg::MsgBox(QStringLiteral("Não foi possível criar a pasta ") + pasta, dlg::vbExclamation,
                    QStringLiteral("Atenção"));
        return;
    }
    ultimoPdf_ = pasta + vb::Format(clk::Now(), QStringLiteral("yyyymmddhhmmss")) + QStringLiteral(".PDF");
    const QChar layout = Combo1->currentText().isEmpty() ? QChar() : Combo1->currentText().at(0);
    etiquetas::GeraPdf(itens, layout, ultimoPdf_, Var.PastaPrograma + QStringLiteral("fonts"));
}

void frmetiquetas::Command2_Click()
{
    atualizaData1();
    if (DBGrid1->rowCount() > 0) {
        const int r = dlg::MsgBox(QStringLiteral("DESEJA EXCLUI OS ITENS ADICIONADOS?"),
                                  dlg::vbYesNo + dlg::vbQuestion, QStringLiteral("ATENÇÃO"));
        if (r == dlg::vbYes) {
            try {
                Data1.Requery();
                while (!Data1.Eof()) {
                    Data1.Delete();
                    Data1.MoveNext();
                }
            } catch (const db::DbError& e) {
                falhaBanco(e);
            }
        }
    }
    Data1.Close();
    if (!ultimoPdf_.isEmpty() && fs::FileExists(ultimoPdf_))
        fs::DeleteFile(ultimoPdf_, true);
    Unload();
}

void frmetiquetas::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F3) {
        e->accept();
        Command3_Click();
    } else if (e->key() == Qt::Key_F4) {
        e->accept();
        Command4_Click();
    }
}
