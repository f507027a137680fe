#include "invoice/frmconfirmanf.h"

#include "nfe/acoes_nfe.h"
#include "nfe/estado_nfe.h"
#include "platform/dialogs.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

produtos::GradeLista* GradeEm(QWidget* pai, QVBoxLayout* raiz, const char* nome, const QString& legenda)
{
    auto* caixa = new QGroupBox(legenda, pai);
    auto* v = new QVBoxLayout(caixa);
    auto* g = new produtos::GradeLista(caixa);
    g->setObjectName(QString::fromLatin1(nome));
    v->addWidget(g);
    raiz->addWidget(caixa, 1);
    return g;
}

}  // namespace

frmconfirmanf::frmconfirmanf(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmconfirmanf"));
    setWindowTitle(QStringLiteral("Confirmação de processamento de autonumeração da NFe"));
    resize(760, 560);
    auto* raiz = new QVBoxLayout(this);
    DBGrid1 = GradeEm(this, raiz, "DBGrid1",
                      QStringLiteral("Caixa de Controle de Auto Numeração * DUPLO CLIQUE PARA CONFIRMAR"));
    DBGrid1->defineColunas({{"ok", "Status", "", 15},
                            {"serie", "Serie", "", 15},
                            {"nfnr", "NF No", "", 30},
                            {"dte", "Data", "dd/mm/yyyy", 35}});
    DBGrid2 = GradeEm(this, raiz, "DBGrid2", QStringLiteral("Cabeçalho de NFe * DUPLO CLIQUE PARA CONFIRMAR"));
    DBGrid2->defineColunas({{"ok", "Status", "", 10},
                            {"serie", "Serie", "", 10},
                            {"nfnr", "NF No", "", 15},
                            {"dte", "Data", "dd/mm/yyyy", 20},
                            {"nmcli", "Destinatário", "", 40}});
    Command2 = new QPushButton(QStringLiteral("Sair"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    raiz->addWidget(Command2, 0, Qt::AlignRight);

    Data1.grade = [this](db::Recordset& rs) { DBGrid1->Preenche(rs); };
    Data2.grade = [this](db::Recordset& rs) { DBGrid2->Preenche(rs); };
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2_DblClick(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

frmconfirmanf::~frmconfirmanf() = default;

void frmconfirmanf::Form_Load()
{
    Data1.Define(QStringLiteral("select * from nf_controle where ok = ? order by serie,nfnr"), {"N"});
    Data2.Define(QStringLiteral("select * from nf_dados where ok = ? order by serie,nfnr"), {"N"});
    if (!Data1.Refresh() || !Data2.Refresh())
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL LER AS NOTAS PENDENTES!", dlg::vbCritical, "Atenção");
}

void frmconfirmanf::Confirma(saida::ControleDados& dados, produtos::GradeLista* grade)
{
    if (!dados.Aberto())
        return;
    auto& rs = dados.Recordset();
    const int linha = grade->linhaAtual();
    if (linha < 0 || rs.RecordCount() == 0)
        return;
    try {
        rs.MoveFirst();
        for (int i = 0; i < linha && !rs.Eof(); ++i)
            rs.MoveNext();
        if (rs.Eof())
            return;
        // An NF-e the authority has not answered yet is not marked by hand: its outcome would
        // never be recorded.
        if (nfe::AcaoRecusada(saida::BancoDados(), rs["serie"].toString(), rs["nfnr"].toString(),
                              nfe::AcaoNota::ConfirmarManual)) {
            dados.Refresh();
            return;
        }
        const QString serie = rs["serie"].toString(), numero = rs["nfnr"].toString();
        if (dlg::MsgBox("Confirma o processamento do item selecionado?",
                        dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "Atenção")
            == dlg::vbYes) {
            // Asked again as it is written: the invoice may have been sent or answered meanwhile.
            const QString recusa = nfe::estado::RegistraConfirmacaoManual(
                saida::BancoDados(), serie, numero,
                &dados == &Data1 ? nfe::estado::Confirmada::Numeracao : nfe::estado::Confirmada::Nota);
            if (!recusa.isEmpty())
                dlg::MsgBox(recusa, dlg::vbExclamation, "Atenção");
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, "Atenção");
    }
    dados.Refresh();
}

void frmconfirmanf::DBGrid1_DblClick() { Confirma(Data1, DBGrid1); }
void frmconfirmanf::DBGrid2_DblClick() { Confirma(Data2, DBGrid2); }

void frmconfirmanf::Command2_Click()
{
    Data1.Recordset().Close();
    Data2.Recordset().Close();
    Unload();
}
