#include "registers/frmtabibge.h"

#include "platform/db.h"
#include "platform/dialogs.h"
#include "registers/tabibge.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmtabibge::frmtabibge(QWidget* parent) : Form(parent)
{
    setObjectName("frmtabibge");
    setWindowTitle(QStringLiteral("Localiza Código Cidade - Tabela Ibge"));
    DBGrid1 = new QTableWidget(0, 3, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Municipio"), QStringLiteral("Distrito"), QStringLiteral("UF")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Command2 = new QPushButton(QStringLiteral("F1=Distrito"), this);
    Command2->setObjectName("Command2");
    Command3 = new QPushButton(QStringLiteral("F2=Municipio"), this);
    Command3->setObjectName("Command3");
    Command1 = new QPushButton(QStringLiteral("F3=Palavra Chave"), this);
    Command1->setObjectName("Command1");

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command2);
    botoes->addWidget(Command3);
    botoes->addWidget(Command1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1, 1);
    v->addLayout(botoes);
    resize(700, 500);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { DBGrid1_DblClick(); });
    setEscCloses();
}

void frmtabibge::Form_Load()
{
    Consulta({}, {}, QStringLiteral("cidade collate PTBR,cduf"));
}

void frmtabibge::Form_KeyDown(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F1:
        e->accept();
        Command2_Click();
        break;
    case Qt::Key_F2:
        e->accept();
        Command3_Click();
        break;
    case Qt::Key_F3:
        e->accept();
        Command1_Click();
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

void frmtabibge::Consulta(const QString& where, const QVariantList& params, const QString& ordem)
{
    linhas_.clear();
    DBGrid1->setRowCount(0);
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        auto rs = banco->OpenRecordset(QStringLiteral("select * from tab_ibge") +
                                           (where.isEmpty() ? QString() : QStringLiteral(" where ") + where) +
                                           QStringLiteral(" order by ") + ordem,
                                       params);
        for (; !rs.Eof(); rs.MoveNext())
            linhas_ << Linha{rs["cdUF"].toString(),  rs["CDcid"].toString(),    rs["pais"].toString(),
                             rs["cidade"].toString(), rs["distrito"].toString(), rs["nmuf"].toString()};
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("Atenção"));
    }
    DBGrid1->setRowCount(int(linhas_.size()));
    for (int r = 0; r < int(linhas_.size()); ++r) {
        const Linha& l = linhas_.at(r);
        DBGrid1->setItem(r, 0, new QTableWidgetItem(l.cidade));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(l.distrito));
        DBGrid1->setItem(r, 2, new QTableWidgetItem(l.nmuf));
    }
    if (!linhas_.isEmpty())
        DBGrid1->setCurrentCell(0, 0);
}

void frmtabibge::Posiciona(const QString& coluna, const QString& texto)
{
    // The list is sorted by coluna first, so the first row at or after the text comes after
    // every row below it (nulls sort first). Names compare as a clerk reads them: "SAO PAULO"
    // typed finds São Paulo, not the names between the unaccented and the accented spelling.
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        const int antes =
            banco->Scalar(QStringLiteral("select count(*) from tab_ibge where %1 collate PTBR < ? or %1 is null").arg(coluna),
                          {texto}).toInt();
        if (antes < DBGrid1->rowCount())
            DBGrid1->setCurrentCell(antes, 0);
        else if (DBGrid1->rowCount() > 0)
            DBGrid1->setCurrentCell(DBGrid1->rowCount() - 1, 0);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("Atenção"));
    }
    DBGrid1->setFocus();
}

void frmtabibge::Command2_Click()
{
    Consulta({}, {}, QStringLiteral("distrito collate PTBR,cduf"));
    Posiciona(QStringLiteral("distrito"),
              dlg::InputBox(QStringLiteral("Digite o nome do distrito:"), QStringLiteral("Busca Pelo Distrito")));
}

void frmtabibge::Command3_Click()
{
    Consulta({}, {}, QStringLiteral("cidade collate PTBR,cduf,distrito collate PTBR"));
    Posiciona(QStringLiteral("cidade"),
              dlg::InputBox(QStringLiteral("Digite o nome do municipio:"), QStringLiteral("Busca Pelo Municipio")));
}

void frmtabibge::Command1_Click()
{
    const QString palavra = dlg::InputBox(QStringLiteral("Informe a palavra"), QStringLiteral("Palavra Chave"));
    Consulta(QStringLiteral("jetlike(distrito, ?)"), {QStringLiteral("*") + palavra + QStringLiteral("*")},
             QStringLiteral("distrito"));
    DBGrid1->setFocus();
}

bool frmtabibge::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || r >= linhas_.size()) {
        dlg::Beep();  // nothing listed: nothing to choose
        return false;
    }
    if (Var.RetornoBusca.toString() == QStringLiteral("CTE")) {
        PreencheCte(r);
        return true;
    }
    const Linha& l = linhas_.at(r);
    Var.CodMunicipio = l.CDcid;
    Var.CodUF = l.cdUF;
    Var.CodPais = l.pais;
    Var.NomeMunicipio = rotinas::TiraAcentos(l.cidade.toUpper());
    SiglaUF();
    Unload();
    return true;
}

void frmtabibge::PreencheCte(int linha)
{
    const Linha& l = linhas_.at(linha);
    Var.CteCodMunicipio = l.CDcid;
    Var.CteCodUF = l.cdUF;
    Var.CteCodPais = l.pais;
    Var.CpfCnpjFormatado = l.cidade;
    const QString sigla = tabibge::SiglaUF(Var.CteCodUF);
    if (!sigla.isEmpty())
        Var.UFSelecionada = sigla;
    Unload();
}

void frmtabibge::SiglaUF()
{
    const QString sigla = tabibge::SiglaUF(Var.CodUF);
    if (!sigla.isEmpty())
        Var.SiglaUFEscolhida = sigla;
    Var.CodUFTexto = Var.CodUF;
}

std::optional<tabibge::Municipio> MunicipioDoEndereco(QWidget* pai, db::Database& banco, const QString& cidade,
                                                       const QString& uf)
{
    const QList<tabibge::Municipio> achados = tabibge::MunicipiosDoNome(banco, uf, cidade);
    if (achados.size() == 1)
        return achados.front();
    // An installation whose IBGE table lacks the state (not imported yet) has nothing to pick
    // from: the codes stay empty, and the NF-e names them when it needs them.
    if (achados.isEmpty() &&
        !banco.Scalar(QStringLiteral("select 1 from tab_ibge where cdUF = ? limit 1"), {tabibge::CodigoUF(uf)}).isValid())
        return std::nullopt;
    const QString nome = cidade.trimmed(), sigla = uf.trimmed().toUpper();
    const QString porque =
        achados.isEmpty()
            ? QStringLiteral("O município \"%1\" não foi encontrado na tabela do IBGE na UF %2.").arg(nome, sigla)
            : QStringLiteral("Há %1 municípios \"%2\" na tabela do IBGE na UF %3.").arg(achados.size()).arg(nome, sigla);
    dlg::MsgBox(porque + QStringLiteral("\r\nEscolha o município na lista a seguir: o seu código IBGE, que a NF-e "
                                        "exige, fica guardado no cadastro."),
                dlg::vbInformation, QStringLiteral("Atenção"));
    Var.CodMunicipio.clear();
    Var.NomeMunicipio.clear();
    Var.CodUF.clear();
    Var.CodPais.clear();
    // The picker's other mode answers the transport document's boxes, not these.
    Var.RetornoBusca = QVariant();
    frmtabibge w(pai);
    dlg::ShowModal(&w);
    if (Var.CodMunicipio.trimmed().isEmpty() || Var.CodUF.trimmed().isEmpty())
        return std::nullopt;
    const QString pais = Var.CodPais.trimmed();
    return tabibge::Municipio{Var.CodUF.trimmed(), Var.CodMunicipio.trimmed(),
                              pais.isEmpty() ? QStringLiteral("1058") : pais, Var.NomeMunicipio};
}
