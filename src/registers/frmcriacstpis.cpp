#include "registers/frmcriacstpis.h"

#include "platform/dialogs.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace cstpis {

bool TemColuna(const db::DatabasePtr& banco, const QString& tabela, const QString& coluna)
{
    try {
        banco->OpenRecordset(QStringLiteral("select %1 from %2 where 0").arg(coluna, tabela));
        return true;
    } catch (const db::DbError& e) {
        if (e.kind() == db::ErrorKind::NoSuchColumn)
            return false;
        throw;
    }
}

QStringList CriaColunas(const db::DatabasePtr& banco)
{
    QStringList criadas;
    db::Transaction t(banco);
    for (const char* tabelaC : {"produtos", "nf_corpo"}) {
        const QString tabela = QString::fromLatin1(tabelaC);
        const std::pair<QString, QString> colunas[] = {{QStringLiteral("CstPis"), QStringLiteral("pis")},
                                                       {QStringLiteral("CstCf"), QStringLiteral("cofins")}};
        for (const auto& [coluna, base] : colunas) {
            if (TemColuna(banco, tabela, coluna))
                continue;
            banco->Execute(QStringLiteral("alter table %1 add column %2 REAL").arg(tabela, coluna));
            // A table without the figure counts as every row's being empty.
            if (TemColuna(banco, tabela, base))
                banco->Execute(QStringLiteral("update %1 set %2 = case when %3 = 0 then 6 else 1 end")
                                   .arg(tabela, coluna, base));
            else
                banco->Execute(QStringLiteral("update %1 set %2 = 1").arg(tabela, coluna));
            criadas << tabela + u'.' + coluna;
        }
    }
    t.Commit();
    return criadas;
}

}  // namespace cstpis

frmcriacstpis::frmcriacstpis(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Criar Campos CST Pis e CST Cofins"));
    Command1 = new QPushButton(QStringLiteral("Conclusão da Atualização do dia 10/12/2013 Cst Pis e Cst Cofins"), this);
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->defineColunas({{"cdbarra", QStringLiteral("Código"), false},
                            {"dspro", QStringLiteral("Descrição"), false},
                            {"cstpis", "Cst Pis", false},
                            {"pis", "Pis", false},
                            {"cstcf", "Cst Cofins", false},
                            {"cofins", "Cofins", false}});
    DBGrid2 = new fiscal::GradeFiscal(this);
    DBGrid2->defineColunas({{"nfnr", "Nota", false},
                            {"serie", QStringLiteral("Série"), false},
                            {"cdbarra", QStringLiteral("Código"), false},
                            {"dspro", QStringLiteral("Descrição"), false},
                            {"cstpis", "Cst Pis", false},
                            {"pis", "Pis", false},
                            {"cstcf", "Cst Cofins", false},
                            {"cofins", "Cofins", false}});
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(Command1);
    principal->addWidget(DBGrid1, 1);
    principal->addWidget(DBGrid2, 1);
    resize(760, 560);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

bool frmcriacstpis::abreListas()
{
    bool ok = true;
    const std::tuple<db::Recordset*, fiscal::GradeFiscal*, QString> listas[] = {
        {&Data1, DBGrid1, QStringLiteral("select * from produtos order by cstpis")},
        {&Data2, DBGrid2, QStringLiteral("select * from nf_corpo order by cstpis")}};
    for (const auto& [rs, grade, sql] : listas) {
        try {
            *rs = db_->OpenRecordset(sql);
            grade->Preenche(*rs);
        } catch (const db::DbError& e) {
            if (e.kind() != db::ErrorKind::NoSuchColumn)
                throw;
            grade->setRowCount(0);
            ok = false;
        }
    }
    return ok;
}

void frmcriacstpis::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Command1->setEnabled(!abreListas());
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmcriacstpis::Form_Unload(bool& cancel)
{
    (void)cancel;
    Data1.Close();
    Data2.Close();
}

void frmcriacstpis::Command1_Click()
{
    Command1->setEnabled(false);
    try {
        Data1.Close();
        Data2.Close();
        cstpis::CriaColunas(db_);
        abreListas();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Command1->setEnabled(true);
        return;
    }
    dlg::MsgBox(QStringLiteral("Concluído com sucesso!"), dlg::vbOKOnly + dlg::vbInformation, QStringLiteral("Atenção"));
    Unload();
}
