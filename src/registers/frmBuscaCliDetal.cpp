#include "registers/frmBuscaCliDetal.h"

#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "registers/gradeproduto.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using campos::BotaoPadrao;

QComboBox* CaixaDoHistorico()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("frmhistoriconfs"))
            if (auto* c = w->findChild<QComboBox*>(QStringLiteral("Combo2")))
                return c;
    return nullptr;
}

}  // namespace

frmBuscaCliDetal::frmBuscaCliDetal(QWidget* parent) : Form(parent)
{
    setObjectName("frmBuscaCliDetal");
    setWindowTitle(QStringLiteral("Clientes"));
    lblGrade = new QLabel(this);
    lblGrade->setObjectName("lblGrade");
    // Each column its share of the grid's width, kept when the window is resized.
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{QStringLiteral("nmcli"), QStringLiteral("Nome"), {}, 35},
                            {QStringLiteral("nmfant"), QStringLiteral("Apelido"), {}, 30},
                            {QStringLiteral("cpf"), QStringLiteral("Cpf/Cnpj"), {}, 15},
                            {QStringLiteral("cidade"), QStringLiteral("Cidade"), {}, 20}});
    Command1 = BotaoPadrao(this, "Command1", QStringLiteral("F2 Filtra Nome"));
    Command2 = BotaoPadrao(this, "Command2", QStringLiteral("F3 Filtra Apelido"));
    Command3 = BotaoPadrao(this, "Command3", QStringLiteral("F4 Filtra Cnpj/Cpf"));

    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3})
        botoes->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(lblGrade);
    v->addWidget(DBGrid1, 1);
    v->addLayout(botoes);
    resize(900, 520);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { DBGrid1_DblClick(); });
    setEscCloses();
}

QString frmBuscaCliDetal::TextoEscolha(const QString& nome, const QString& cpf)
{
    return nome.leftJustified(50, u' ', true) + QStringLiteral("|") + cpf;
}

void frmBuscaCliDetal::UsaPropria()
{
    OrigemBase = QStringLiteral("0");
    banco_ = db::OpenDatabase(settings::CaminhoDados());
    Consulta(QStringLiteral("select * from clientes where tipo = ? order by nmcli"), {QStringLiteral("C")});
}

QString frmBuscaCliDetal::BaseIrma()
{
    if (const auto linha = settings::FirstLine(Var.PastaPrograma, QStringLiteral("caminho.txt"))) {
        const QString l = linha->trimmed();
        if (l.right(3).compare(QStringLiteral("MDB"), Qt::CaseInsensitive) == 0) {
            if (fs::FileExists(fs::FromWindowsPath(l)))
                return fs::FromWindowsPath(l);
        } else if (!l.isEmpty() && fs::FolderExists(settings::AsFolder(l))) {
            return settings::AsFolder(l) + QStringLiteral("papel.mdb");
        }
    }
    return {};
}

void frmBuscaCliDetal::Form_Load()
{
    OrigemBase = QStringLiteral("0");
    try {
        const QString irma = BaseIrma();
        if (irma.isEmpty()) {
            UsaPropria();
        } else {
            try {
                banco_ = db::OpenSource(irma);
                OrigemBase = QStringLiteral("1");
                banco_->OpenRecordset(QStringLiteral("select * from clientes order by nomecli")).Close();
            } catch (const db::DbError& e) {
                if (e.kind() != db::ErrorKind::NoSuchTable)
                    throw;
                // A sibling database without clients: the own list, without a caption.
                UsaPropria();
                return;
            }
            Consulta(QStringLiteral("select * from clientes order by nomecli"), {});
        }
        lblGrade->setText(OrigemBase + QStringLiteral(" ") + banco_->path());
    } catch (const db::DbError& e) {
        banco_.reset();
        dlg::MsgBox(e.message(), dlg::vbInformation, QStringLiteral("Atenção"));
    }
}

void frmBuscaCliDetal::Consulta(const QString& sql, const QVariantList& params)
{
    linhas_.clear();
    DBGrid1->setRowCount(0);
    if (!banco_)
        return;
    const bool irma = OrigemBase != QStringLiteral("0");
    auto rs = banco_->OpenRecordset(sql, params);
    for (; !rs.Eof(); rs.MoveNext())
        linhas_ << Linha{rs[irma ? "nomecli" : "nmcli"].toString(), rs[irma ? "contato" : "nmfant"].toString(),
                         rotinas::DocumentoMostrado(rs["cpf"].toString()), rs["cidade"].toString()};
    DBGrid1->setRowCount(int(linhas_.size()));
    for (int r = 0; r < int(linhas_.size()); ++r) {
        const Linha& l = linhas_.at(r);
        const QString textos[] = {l.nome, l.apelido, l.cpf, l.cidade};
        for (int c = 0; c < 4; ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(textos[c]));
    }
    DBGrid1->AjustaLarguras();
    if (!linhas_.isEmpty())
        DBGrid1->setCurrentCell(0, 0);
    DBGrid1->setFocus();
}

void frmBuscaCliDetal::Filtra(const QString& prompt, const QString& titulo, const QString& colunaIrma,
                              const QString& colunaPropria)
{
    const QString texto = dlg::InputBox(prompt, titulo);
    const QString padrao = QStringLiteral("*") + texto + QStringLiteral("*");
    // A document typed with or without its mask meets one kept either way: compared also by its
    // characters without the mask.
    const bool documento = colunaPropria == QStringLiteral("cpf");
    const QString semMascara = documento ? rotinas::TiraMascara(texto).remove(u' ').toUpper() : QString();
    const QString porDocumento = documento ? QStringLiteral(" or (? <> '' and instr(digitos(cpf), ?) > 0)") : QString();
    QVariantList params{padrao};
    if (documento)
        params << semMascara << semMascara;
    try {
        if (OrigemBase != QStringLiteral("0"))
            Consulta(QStringLiteral("select * from clientes where (jetlike(%1, ?)%2) order by %1").arg(colunaIrma, porDocumento),
                     params);
        else
            Consulta(QStringLiteral("select * from clientes where tipo = ? and (jetlike(%1, ?)%2) order by %1")
                         .arg(colunaPropria, porDocumento),
                     QVariantList{QStringLiteral("C")} + params);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("Atenção"));
    }
}

void frmBuscaCliDetal::Command1_Click()
{
    Filtra(QStringLiteral("INFORME O NOME DO CLIENTE"), QStringLiteral("FILTRA PELO NOME DO CLIENTE"),
           QStringLiteral("nomecli"), QStringLiteral("nmcli"));
}

void frmBuscaCliDetal::Command2_Click()
{
    Filtra(QStringLiteral("INFORME O APELIDO DO CLIENTE"), QStringLiteral("FILTRA PELO APELIDO DO CLIENTE"),
           QStringLiteral("contato"), QStringLiteral("nmfant"));
}

void frmBuscaCliDetal::Command3_Click()
{
    Filtra(QStringLiteral("INFORME O CPF/CNPJ DO CLIENTE"), QStringLiteral("FILTRA PELO CPF/CNPJ DO CLIENTE"),
           QStringLiteral("cpf"), QStringLiteral("cpf"));
}

void frmBuscaCliDetal::Form_KeyDown(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        e->accept();
        Command1_Click();
        break;
    case Qt::Key_F3:
        e->accept();
        Command2_Click();
        break;
    case Qt::Key_F4:
        e->accept();
        Command3_Click();
        break;
    default:
        break;
    }
}

bool frmBuscaCliDetal::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || r >= linhas_.size())
        return false;
    QComboBox* caixa = destino ? destino.data() : CaixaDoHistorico();
    if (caixa) {
        const QString texto = TextoEscolha(linhas_.at(r).nome, linhas_.at(r).cpf);
        if (caixa->isEditable())
            caixa->setEditText(texto);
        else
            caixa->setCurrentText(texto);
    }
    banco_.reset();
    Unload();
    return true;
}
