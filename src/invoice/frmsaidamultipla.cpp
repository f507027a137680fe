#include "invoice/frmsaidamultipla.h"

#include "invoice/controle_dados.h"
#include "invoice/frmsaida.h"
#include "invoice/numeracao_nota.h"
#include "nfe/retorno_chamador.h"
#include "platform/dialogs.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kEditada = QStringLiteral("Editada... emitindo....");

using campos::Botao;

}  // namespace

std::function<void()>& frmsaidamultipla::EncerraPrograma()
{
    static std::function<void()> encerra = [] {
        if (Var.ModoIntegracao == "I")
            return;  // the start-up ends the program when this window closes
        if (auto* principal = Forms::find<frmprincipal>())
            principal->encerraSemRotinaDeSaida();
    };
    return encerra;
}

frmsaidamultipla::frmsaidamultipla(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmsaidamultipla"));
    setWindowTitle(QStringLiteral("Emissão de Nota Fiscal Eletrônica"));
    resize(900, 520);
    auto* raiz = new QVBoxLayout(this);
    auto* legenda = new QLabel(
        QStringLiteral("DÊ DUPLO CLIQUE NA NFe DESEJADA PARA EDITAR - PARA UMA NOVA NFe TECLE F1"), this);
    legenda->setObjectName(QStringLiteral("lblDBGrid1"));
    raiz->addWidget(legenda);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"serie", "Serie", "", 11},
                            {"nfnr", "NFe No", "", 6},
                            {"operador", "Usuário", "", 13},
                            {"nmcli", "Situação", "", 20},
                            {"", "", "", 50}});
    raiz->addWidget(DBGrid1, 1);
    auto* botoes = new QHBoxLayout;
    Command1 = Botao(this, "Command1", QStringLiteral("F1 NOVA NFe"));
    Command3 = Botao(this, "Command3", QStringLiteral("F2 REIMPRESSÃO NFe"));
    Command5 = Botao(this, "Command5", QStringLiteral("F10 ATUALIZA TELA"));
    Command4 = Botao(this, "Command4", QStringLiteral("ESC = Sair"));
    Command2 = Botao(this, "Command2", QStringLiteral("TENTAR MAIS TARDE"));
    for (QPushButton* b : {Command1, Command3, Command5, Command4, Command2})
        botoes->addWidget(b);
    raiz->addLayout(botoes);
    Command2->setEnabled(false);

    Data1.grade = [this](db::Recordset& rs) { DBGrid1->Preenche(rs); };

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

frmsaidamultipla::~frmsaidamultipla() = default;

void frmsaidamultipla::CarregaLista()
{
    Data1.Define(QStringLiteral("select * from nf_controle where ok = ? order by serie,nfnr"), {"N"});
    Data1.Refresh();
}

void frmsaidamultipla::Form_Load()
{
    CarregaLista();
    if (Var.ModoIntegracao == "I") {
        if (Var.AcaoRequisicao == "N")
            Command1_Click();
        else if (Var.AcaoRequisicao == "T")
            Retoma();
    }
}

void frmsaidamultipla::Form_Activate()
{
    DBGrid1->AjustaLarguras();
    CarregaLista();
}

void frmsaidamultipla::resizeEvent(QResizeEvent* e)
{
    Form::resizeEvent(e);
    DBGrid1->AjustaLarguras();
}

void frmsaidamultipla::Form_KeyDown(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F1:
        e->accept();
        Command1_Click();
        break;
    case Qt::Key_F2:
        e->accept();
        Command3_Click();
        break;
    case Qt::Key_F10:
        e->accept();
        Command5_Click();
        break;
    case Qt::Key_Escape:
        e->accept();
        Command4_Click();
        break;
    default:
        break;
    }
}

bool frmsaidamultipla::LinhaAtual()
{
    if (!Data1.Aberto())
        return false;
    const int linha = DBGrid1->linhaAtual();
    if (linha < 0)
        return false;
    try {
        auto& rs = Data1.Recordset();
        if (rs.Eof() && rs.Bof())
            return false;
        rs.MoveFirst();
        for (int i = 0; i < linha && !rs.Eof(); ++i)
            rs.MoveNext();
        return !rs.Eof();
    } catch (const db::DbError&) {
        return false;
    }
}

void frmsaidamultipla::AbreNota(const QString& serie, const QString& nfnr)
{
    {
        frmsaida w;
        if (w.Load()) {
            w.txtSerie->setText(serie);
            w.txtnfnr->setText(nfnr);
            dlg::ShowModal(&w);
        }
    }
    // Back from the invoice window: this window is active again.
    if (!loading())
        CarregaLista();
}

void frmsaidamultipla::GravaRetorno(const QString& prefixo, const QString& id, const QString& serie,
                                    const QString& nfnr)
{
    if (!nfe::GravaRetornoChamador(prefixo, id, serie, nfnr, "P"))
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DE RETORNO " + prefixo + id + ".txt!",
                    dlg::vbCritical, "Atenção");
}

void frmsaidamultipla::Encerra()
{
    ProgramaEncerrado = true;
    if (loading())
        requestUnloadAfterLoad();
    else
        Unload();
    if (auto& encerra = EncerraPrograma())
        encerra();
}

void frmsaidamultipla::Command1_Click()
{
    AbreNota(QString(), QString());
    if (Var.ModoIntegracao != "I")
        return;
    if (Var.StatusRequisicao != "A") {
        dlg::MsgBox("NFe não autorizada! Tente mais tarde!", dlg::vbExclamation, "Atenção");
        GravaRetorno(nfe::PrefixoRetorno(Var.SistemaChamador), Var.IdRequisicao, Var.SerieRequisicao,
                     Var.NumeroRequisicao);
    }
    Encerra();
}

void frmsaidamultipla::Retoma()
{
    bool achou = false;
    bool tomada = false;
    if (Data1.Aberto()) {
        try {
            auto& rs = Data1.Recordset();
            if (!(rs.Eof() && rs.Bof())) {
                rs.MoveFirst();
                rs.FindFirst(QStringLiteral("serie = ? and nfnr = ?"), {Var.SerieRequisicao, Var.NumeroRequisicao});
                if (!rs.NoMatch()) {
                    achou = true;
                    tomada = saida::TomaNotaComAviso(saida::BancoDados(), rs["serie"].toString(),
                                                     rs["nfnr"].toString(), kEditada);
                }
            }
        } catch (const db::DbError& e) {
            dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, "Atenção");
            achou = false;
        }
    }
    if (achou && !tomada) {
        // Another workstation continues it: the caller hears it is still pending.
        GravaRetorno(nfe::PrefixoRetorno(Var.SistemaChamador), Var.IdRequisicao, Var.SerieRequisicao,
                     Var.NumeroRequisicao);
    } else if (achou) {
        AbreNota(Var.SerieRequisicao, Var.NumeroRequisicao);
        if (Var.StatusRequisicao != "A") {
            dlg::MsgBox("NF-e não autorizada! Tente mais tarde!", dlg::vbExclamation, "Atenção");
            GravaRetorno(nfe::PrefixoRetorno(Var.SistemaChamador), Var.IdRequisicao, Var.SerieRequisicao,
                         Var.NumeroRequisicao);
        }
    } else {
        dlg::MsgBox(Var.SerieRequisicao + " " + Var.IdRequisicao + " ", dlg::vbOKOnly);
    }
    Encerra();
}

void frmsaidamultipla::DBGrid1_DblClick()
{
    if (!LinhaAtual())
        return;
    Command2->setEnabled(true);
    if (dlg::MsgBox("CONFIRMA A EDIÇÃO DA NFe SELECIONADA?", dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    "Atenção")
        != dlg::vbYes)
        return;
    if (!LinhaAtual())
        return;
    QString serie, nfnr;
    try {
        auto& rs = Data1.Recordset();
        serie = rs["serie"].toString();
        nfnr = rs["nfnr"].toString();
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, "Atenção");
        return;
    }
    // Two workstations may pick the same row: only the one whose claim passes opens it.
    const bool tomada = saida::TomaNotaComAviso(saida::BancoDados(), serie, nfnr, kEditada);
    CarregaLista();
    if (tomada)
        AbreNota(serie, nfnr);
}

void frmsaidamultipla::Command2_Click()
{
    Command2->setEnabled(false);
    if (dlg::MsgBox("Confirma a operação para a NFe selecionado?", dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    "Atenção")
        != dlg::vbYes)
        return;
    // The reopened invoice may have left the list meanwhile.
    if (!LinhaAtual()) {
        dlg::MsgBox("Nenhuma NFe selecionada na lista!", dlg::vbExclamation, "Atenção");
        return;
    }
    auto& rs = Data1.Recordset();
    const QString id = rs["operador"].toString();
    const QString serie = rs["serie"].toString();
    const QString nfnr = rs["nfnr"].toString();
    // The operator names the file: a name that cannot name a file in the data folder is refused.
    if (!nfe::GravaRetornoChamador("Ret_", id, serie, nfnr, "P")) {
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DE RETORNO Ret_" + id + ".txt!",
                    dlg::vbCritical, "Atenção");
        return;
    }
    Encerra();
}

void frmsaidamultipla::Command3_Click() { janelas::Abre("frmnfereimprime"); }

void frmsaidamultipla::Command5_Click() { CarregaLista(); }

void frmsaidamultipla::Command4_Click()
{
    CarregaLista();
    if (Data1.Aberto() && Data1.Recordset().RecordCount() > 0)
        dlg::MsgBox("ATENÇÃO!!! EXISTE NFe PENDENTE DE AUTORIZAÇÃO!!! NÃO ENCERRE O DIA SEM ANTES AUTORIZA-LÁS!!!",
                    dlg::vbExclamation, "ATENÇÃO");
    Unload();
}
