#include "registers/frmbuscacli.h"

#include "platform/dialogs.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A column the table may lack (the sibling layout has no nmfant nor outinf).
QVariant Coluna(db::Recordset& rs, const char* nome)
{
    try {
        return rs[nome].value();
    } catch (const db::DbError& e) {
        if (e.kind() == db::ErrorKind::NoSuchColumn)
            return {};
        throw;
    }
}

using campos::BotaoPadrao;
}  // namespace

frmbuscacli::frmbuscacli(QWidget* parent) : Form(parent)
{
    setObjectName("frmbuscacli");
    setWindowTitle(QStringLiteral("Clientes - Busca"));
    // Each column its share of the grid's width, kept when the window is resized.
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{QStringLiteral("nmcli"), QStringLiteral("Razão Social"), {}, 35},
                            {QStringLiteral("cpf"), QStringLiteral("Cnpj/Cpf"), {}, 10},
                            {QStringLiteral("nmfant"), QStringLiteral("N.Fantasia/Apelido"), {}, 25},
                            {QStringLiteral("cidade"), QStringLiteral("Municipio"), {}, 15},
                            {QStringLiteral("outinf"), QStringLiteral("Outras Informações"), {}, 15}});
    Command1 = BotaoPadrao(this, "Command1", QStringLiteral("F2 = Filtra Razão Social"));
    Command4 = BotaoPadrao(this, "Command4", QStringLiteral("F3 = Filtra Nome Fantasia"));
    Command2 = BotaoPadrao(this, "Command2", QStringLiteral("F4 = Novo Cliente"));
    Command3 = BotaoPadrao(this, "Command3", QStringLiteral("F5 = Importar Cliente"));

    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command4, Command2, Command3})
        botoes->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1, 1);
    v->addLayout(botoes);
    resize(900, 520);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { DBGrid1_DblClick(); });
    setEscCloses();
}

void frmbuscacli::Form_Load()
{
    const bool externa = Var.UsaBaseExterna == QStringLiteral("S");
    // Only "00" names the sibling layout; any other setting reads the own layout.
    irmao_ = externa && Var.TipoIntegracao == QStringLiteral("00");
    Command2->setVisible(!externa);
    Command3->setVisible(!externa);
    if (irmao_) {
        sql_ = QStringLiteral("select * from clientes order by nomecli");
        params_.clear();
    } else {
        sql_ = QStringLiteral("select * from clientes where tipo in (?, ?) order by nmcli");
        params_ = {QStringLiteral("C"), tipoExtra_};
    }
    try {
        // The external base is another program's file, only read here.
        banco_ = externa ? db::OpenSource(Var.CaminhoBaseExterna) : db::OpenDatabase(settings::CaminhoDados());
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("Atenção"));
        return;
    }
    Requery();
}

void frmbuscacli::Consulta(const QString& sql, const QVariantList& params)
{
    sql_ = sql;
    params_ = params;
    linhas_.clear();
    DBGrid1->setRowCount(0);
    if (!banco_)
        return;
    try {
        auto rs = banco_->OpenRecordset(sql, params);
        for (; !rs.Eof(); rs.MoveNext()) {
            Linha l;
            l.codigo = Coluna(rs, irmao_ ? "codcli" : "cdcli").toString();
            l.nome = Coluna(rs, irmao_ ? "nomecli" : "nmcli").toString();
            // As the register window shows it: the list, its search and the chosen party's
            // document keep the mask, whether the row keeps one or not.
            l.cpf = rotinas::DocumentoMostrado(Coluna(rs, "cpf").toString());
            l.fantasia = Coluna(rs, "nmfant").toString();
            l.cidade = Coluna(rs, "cidade").toString();
            l.outinf = Coluna(rs, "outinf");
            linhas_ << l;
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("Atenção"));
    }
    DBGrid1->setRowCount(int(linhas_.size()));
    for (int r = 0; r < int(linhas_.size()); ++r) {
        const Linha& l = linhas_.at(r);
        const QString textos[] = {l.nome, l.cpf, l.fantasia, l.cidade, l.outinf.toString()};
        for (int c = 0; c < 5; ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(textos[c]));
    }
    DBGrid1->AjustaLarguras();
    if (!linhas_.isEmpty())
        DBGrid1->setCurrentCell(0, 0);
    DBGrid1->setFocus();
}

void frmbuscacli::Form_KeyDown(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        e->accept();
        Command1_Click();
        break;
    case Qt::Key_F3:
        e->accept();
        Command4_Click();
        break;
    case Qt::Key_F4:
        e->accept();
        Command2_Click();
        break;
    case Qt::Key_F5:
        e->accept();
        Command3_Click();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (DBGrid1->hasFocus()) {
            e->accept();
            DBGrid1_DblClick();
        }
        break;
    default:
        break;
    }
}

void frmbuscacli::Filtra(const QString& colunaPropria)
{
    const QString texto = dlg::InputBox(QStringLiteral("Digite o nome.:"), QStringLiteral("Busca"));
    const QString padrao = QStringLiteral("*") + texto + QStringLiteral("*");
    if (irmao_)
        Consulta(QStringLiteral("select * from clientes where jetlike(nomecli, ?) order by nomecli"), {padrao});
    else
        Consulta(QStringLiteral("select * from clientes where tipo in (?, ?) and jetlike(%1, ?) order by %1")
                     .arg(colunaPropria),
                 {QStringLiteral("C"), tipoExtra_, padrao});
}

void frmbuscacli::Command1_Click()
{
    Filtra(QStringLiteral("nmcli"));
}

void frmbuscacli::Command4_Click()
{
    Filtra(QStringLiteral("nmfant"));
}

void frmbuscacli::Command2_Click()
{
    janelas::Abre(QStringLiteral("frmcadcliente"));
    Requery();
}

void frmbuscacli::Command3_Click()
{
    if (!janelas::Abre(QStringLiteral("frmimpclivelmorafilial"))) {
        dlg::MsgBox(QStringLiteral("Importação de clientes não disponível nesta instalação."), dlg::vbInformation,
                    QStringLiteral("Atenção"));
        return;
    }
    Requery();
}

bool frmbuscacli::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || r >= linhas_.size()) {
        dlg::MsgBox(QStringLiteral("3021 Nenhum registro atual."), dlg::vbExclamation, QStringLiteral("Atenção"));
        return false;
    }
    const Linha& l = linhas_.at(r);
    Var.RetornoBusca = l.codigo;
    if (irmao_) {
        // The sibling layout brings no values for these: an earlier pick's must not remain.
        Var.RetornoBusca2 = QString();
        Var.NomeClienteBusca.clear();
    } else {
        Var.RetornoBusca2 = l.cpf;
        Var.NomeClienteBusca = l.nome;
    }
    Var.OutInfCliente = irmao_ ? QString() : l.outinf.toString();
    Unload();
    return true;
}
