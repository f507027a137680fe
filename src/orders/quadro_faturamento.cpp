#include "orders/quadro_faturamento.h"

#include "orders/pedido_trabalho.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {


// Columns of corponf that hold numbers: a text typed into them is refused.
bool ColunaNumerica(const QString& campo)
{
    static const QStringList numericas{"Icms", "peribt", "qtde", "vrun", "vrtl", "ipi", "rbc", "iva", "pis", "cofins"};
    return numericas.contains(campo, Qt::CaseInsensitive);
}

// What the invoice's item boxes require of the codes a line carries: the grid takes the same.
fiscal::RegraCelula RegraDaColuna(const QString& campo)
{
    using namespace fiscal;
    const QString c = campo.toLower();
    if (c == u"xnped")
        return RegraTamanho(15);
    if (c == u"xnitped")
        return RegraDigitos({1, 2, 3, 4, 5, 6}, true);
    if (c == u"ncm")
        return [](const GradeFiscal&, int, const QString& t) {
            return rotinas::NcmCompleto(t.trimmed()) ? QString() : QStringLiteral("Nomenclatura incorreta!");
        };
    if (c == u"cest")
        return RegraDigitos({7}, true);
    if (c == u"origem")
        return RegraUmDe({"0", "1", "2", "3", "4", "5", "6", "7", "8"}, false);
    if (c == u"cst")
        return RegraUmDe({"00", "10", "20", "30", "40", "41", "50", "51", "60", "61", "70", "90", "101", "102", "103",
                          "201", "202", "203", "300", "400", "500", "900"},
                         false);
    if (c == u"cstpis" || c == u"cstcf")
        return RegraUmDe({"1", "4", "6", "7", "8", "9", "49", "50", "70", "99"}, false);
    return {};
}

}  // namespace

QuadroFaturaPedido::QuadroFaturaPedido(QWidget* parent) : Form(parent)
{
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Code, description, unit and CFOP are locked; the CFOP is given by the situation and
    // checked at billing.
    std::vector<fiscal::ColunaGrade> colunas{{"cdpro", "Código", false},   {"dspro", "Produto", false}, {"un", "UN", false},
                            {"xNPed", "N.Pedido"},        {"xnitped", "Item do Pedido"}, {"ncm", "NCM"},
                            {"cest", "CEST"},             {"origem", "Origem"},        {"Cst", "ST/CSOSN"},
                            {"cfop", "CFOP", false},      {"Icms", "ICMS"},            {"peribt", "% Tritb."},
                            {"qtde", "Qtde"},             {"vrun", "Vr Un"},           {"vrtl", "Vr Tl"},
                            {"ipi", "IPI"},               {"rbc", "RBC"},              {"iva", "IVA"},
                            {"cstpis", "Cst"},            {"pis", "PIS"},              {"cstcf", "Cst"},
                            {"cofins", "COFINS"}};
    for (fiscal::ColunaGrade& c : colunas) {
        c.numero = ColunaNumerica(c.campo);
        c.regra = RegraDaColuna(c.campo);
    }
    DBGrid1->defineColunas(colunas);
    QFont estreita(QStringLiteral("Arial Narrow"));
    DBGrid1->setFont(estreita);
    // The clerk corrects the lines in the grid before billing; only the locked columns refuse.
    // A double click asks to cancel the line, so it does not open the cell.
    DBGrid1->permiteEdicao(true);
    DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                             QAbstractItemView::SelectedClicked);
    DBGrid1->gravaLinha = [this](int linha, qint64*) { return gravaLinhaGrade(linha); };
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });

    cmdST = campos::Botao(this, "cmdST", QString());
    cmdST->hide();
    lblst = new QLabel(QStringLiteral("Itens:0 Tl Pçs:0 Vr Total:R$ 0,00"), this);
    lblst->setObjectName(QStringLiteral("lblst"));
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    lblst->setFont(fixa);

    Command2 = campos::Botao(this, "Command2", QStringLiteral("F1-Carregar"));
    Command5 = campos::Botao(this, "Command5", QStringLiteral("F2-Totalizar"));
    Command4 = campos::Botao(this, "Command4", QStringLiteral("F4-Migra Cliente"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("F9-Cancelar"));
    Command3 = campos::Botao(this, "Command3", QStringLiteral("F10-Faturar"));
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    setEnterAsTab(true);
}

QuadroFaturaPedido::~QuadroFaturaPedido() = default;

void QuadroFaturaPedido::Form_KeyDown(QKeyEvent* e)
{
    // Each action looks at its own button first. A key that ran its action is spent: the action
    // may have moved the focus (a grid cell refused), and the key must not reach the new focus as
    // if pressed there, running the action a second time.
    auto aciona = [e](QPushButton* b) {
        if (!b->isEnabled())
            return;
        e->accept();
        b->click();
    };
    switch (e->key()) {
    case Qt::Key_F1: aciona(Command2); break;
    case Qt::Key_F2: aciona(Command5); break;
    case Qt::Key_F4: aciona(Command4); break;
    case Qt::Key_F9: aciona(Command1); break;
    case Qt::Key_F10: aciona(Command3); break;
    default: break;
    }
}

void QuadroFaturaPedido::Form_Unload(bool& cancel)
{
    // A cell typed and not yet left reaches the work table before the window closes; one refused
    // keeps the window open for the clerk to type it again.
    if (!DBGrid1->GravaPendente()) {
        cancel = true;
        return;
    }
    Data1.Close();
}

void QuadroFaturaPedido::MostraStatus(const QString& texto)
{
    cmdST->raise();
    cmdST->setText(texto);
    cmdST->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QuadroFaturaPedido::EscondeStatus() { cmdST->hide(); }

void QuadroFaturaPedido::MostraItens()
{
    if (!trabalho_)
        return;
    try {
        Data1 = trabalho_->OpenRecordset(QString::fromLatin1(pedidos::kSqlTrabalho));
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("ler os itens"));
    }
}

void QuadroFaturaPedido::DefineGrade(const QStringList& fora, const QStringList& travadas)
{
    std::vector<fiscal::ColunaGrade> colunas;
    for (fiscal::ColunaGrade c : DBGrid1->colunas()) {
        if (fora.contains(c.campo, Qt::CaseInsensitive))
            continue;
        c.editavel = !travadas.contains(c.campo, Qt::CaseInsensitive);
        colunas.push_back(c);
    }
    DBGrid1->defineColunas(colunas);
}

void QuadroFaturaPedido::HabilitaAcoes(bool sim)
{
    DBGrid1->setEnabled(sim);
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5})
        b->setEnabled(sim);
}

void QuadroFaturaPedido::MostraErro(const std::exception& e, const QString& acao)
{
    EscondeStatus();
    dlg::MsgBox(QStringLiteral("Erro ao ") + acao + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                dlg::vbCritical, pedidos::kAtencao);
}

void QuadroFaturaPedido::LimpaItens()
{
    if (!trabalho_)
        return;
    MostraStatus(QStringLiteral("Aguarde..."));
    try {
        DBGrid1->DescartaPendente();
        pedidos::LimpaTrabalho(*trabalho_);
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("limpar os itens"));
    }
    EscondeStatus();
    TotalizaItens();
}

void QuadroFaturaPedido::TotalizaItens()
{
    if (!trabalho_)
        return;
    MostraStatus(QStringLiteral("Aguarde... totalizando..."));
    try {
        if (!DBGrid1->GravaPendente()) {
            EscondeStatus();
            return;
        }
        lblst->setText(pedidos::TextoTotais(pedidos::TotalizaTrabalho(*trabalho_)));
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("totalizar os itens"));
    }
    MostraItens();
    EscondeStatus();
}

void QuadroFaturaPedido::DBGrid1_DblClick()
{
    const int linha = DBGrid1->currentRow();
    if (!trabalho_ || linha < 0 || linha >= DBGrid1->rowCount())
        return;
    if (dlg::MsgBox(QStringLiteral("Cancela o item selecionado?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, pedidos::kAtencao) == dlg::vbNo)
        return;
    try {
        trabalho_->Execute(QStringLiteral("delete from corponf where rowid = ?"), {DBGrid1->chave(linha)});
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("excluir o item"));
    }
    TotalizaItens();
}

bool QuadroFaturaPedido::CriaTabelaNfPedido()
{
    try {
        const bool criada = pedidos::BancoDados()->EnsureSchema(
            QStringLiteral("select nrv from Nf_Pedido where 0 = 1"),
            {QStringLiteral("CREATE TABLE Nf_Pedido (nrv TEXT COLLATE NOCASE, nfnr TEXT COLLATE NOCASE, "
                            "serie TEXT COLLATE NOCASE, dtnf TEXT)"),
             QStringLiteral("CREATE INDEX nf_pedido_nrv ON Nf_Pedido (nrv)")});
        if (criada)
            dlg::MsgBox(QStringLiteral("Procedimento executado com sucesso!"), dlg::vbInformation,
                        QStringLiteral("Tarvonel Diduzezuvuv"));
        return true;
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("criar a tabela de pedidos faturados"));
        return false;
    }
}

bool QuadroFaturaPedido::gravaLinhaGrade(int linha)
{
    if (!trabalho_)
        return false;
    QStringList sets;
    QVariantList valores;
    for (const auto& c : DBGrid1->colunas()) {
        if (!c.editavel)
            continue;
        const QString t = DBGrid1->texto(linha, c.campo);
        // The grid refuses a number cell typed with no number before the row comes here.
        if (c.numero)
            valores << vb::NumeroDigitado(t).value_or(0.0);
        else
            valores << t;
        sets << c.campo + QStringLiteral(" = ?");  // column names are the grid's own, never typed
    }
    valores << DBGrid1->chave(linha);
    try {
        trabalho_->Execute(QStringLiteral("update corponf set ") + sets.join(QStringLiteral(", ")) +
                               QStringLiteral(" where rowid = ?"),
                           valores);
        return true;
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("gravar o item"));
        return false;
    }
}
