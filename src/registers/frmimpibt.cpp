#include "registers/frmimpibt.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "registers/ibpt.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using dlg::kAtencao;
}

frmimpibt::frmimpibt(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Importação de Indices do IBT"));
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->defineColunas({{"ncm", "NCM", false},
                            {"orig", "Origem", false},
                            {"tribnac", "% Nacional", false},
                            {"tribimp", "% Importado", false}});
    Command1 = new QPushButton(QStringLiteral("ATUALIZAR"), this);
    Command2 = new QPushButton(QStringLiteral("Fechar"), this);
    Command3 = new QPushButton(QStringLiteral("Baixar Tabela"), this);
    Frame1 = new QGroupBox(this);
    Label1 = new QLabel(Frame1);
    auto* lf = new QVBoxLayout(Frame1);
    lf->addWidget(Label1);
    Frame1->hide();

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command3);
    botoes->addStretch();
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(DBGrid1, 1);
    principal->addWidget(Frame1);
    principal->addLayout(botoes);
    resize(560, 520);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frmimpibt::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        carregaLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmimpibt::Form_Unload(bool& cancel)
{
    // Half an import would leave the table in no known state: the window stays until it ends.
    if (importando_) {
        cancel = true;
        return;
    }
    Data1.Close();
}

void frmimpibt::carregaLista()
{
    Data1 = db_->OpenRecordset(QStringLiteral("select * from indibt order by ncm"));
    DBGrid1->Preenche(Data1);
}

void frmimpibt::progresso(const QString& texto)
{
    Label1->setText(texto);
    QCoreApplication::processEvents();
}

void frmimpibt::Command1_Click()
{
    if (importando_)
        return;
    importa();
}

void frmimpibt::Command2_Click()
{
    Unload();
}

void frmimpibt::Command3_Click()
{
    if (importando_)
        return;
    // The download belongs to the update window; in this mode it fetches TabelaIbpt.csv into
    // the program folder and closes.
    Var.RetornoBusca = QStringLiteral("IBPT");
    janelas::Abre(QStringLiteral("frmatual"));
    Var.RetornoBusca = QString();
    importa();
}

void frmimpibt::fimComErro()
{
    Frame1->hide();
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    Command3->setEnabled(true);
    importando_ = false;
}

void frmimpibt::importa()
{
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao)
        != dlg::vbYes)
        return;
    const QString arquivo = settings::PathIn(Var.PastaPrograma, QStringLiteral("TabelaIbpt.csv"));
    if (!fs::FileExists(arquivo)) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- TABELA NÃO BAIXADA!"), dlg::vbOKOnly + dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    Var.CaminhoArquivo = Var.PastaPrograma + QStringLiteral("tabelaibpt.csv");
    importando_ = true;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    Frame1->setTitle(QString());
    Label1->setText(QStringLiteral("Aguarde... Reunindo informações"));
    Frame1->show();
    QCoreApplication::processEvents();

    // The whole file is read and checked before the table is touched.
    const ibpt::LeituraIbpt leitura =
        ibpt::LeArquivo(arquivo, [this](const QString& codigo, int, int) { progresso(codigo); });
    if (leitura.arquivoAusente) {
        Frame1->setTitle(QStringLiteral("Erro!... tabela com os indices do IBPT não encontrada!"));
        dlg::MsgBox(QStringLiteral("Sua tabela já está atualizada!"), dlg::vbOKOnly + dlg::vbInformation, kAtencao);
        fimComErro();
        return;
    }
    if (!leitura.ok) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- ARQUIVO DA TABELA IBPT INVÁLIDO!\r\n%1\r\n"
                                   "A tabela atual foi mantida. Baixe a tabela novamente.")
                        .arg(leitura.erro),
                    dlg::vbOKOnly + dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        fimComErro();
        return;
    }

    try {
        Data1.Close();
        DBGrid1->setRowCount(0);
        // The table is replaced inside one write transaction: the progress is painted, but no
        // event runs meanwhile, so no other window writes through the connection inside it
        // and no other workstation waits on the file longer than the writing takes.
        ibpt::SubstituiTabela(db_, leitura.linhas, [this](const QString& ncm, int n, int total) {
            Label1->setText(QStringLiteral("%1  (%2 de %3)").arg(ncm).arg(n).arg(total));
            Label1->repaint();
        });
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        try {
            carregaLista();
        } catch (const std::exception&) {
        }
        fimComErro();
        return;
    }

    QStringList codigos;
    codigos.reserve(qsizetype(leitura.linhas.size()));
    for (const auto& l : leitura.linhas)
        codigos << l.ncm;
    const bool listaOk = text::WriteAllLines(fs::Join(Var.PastaDados, QStringLiteral("NcmValidos.txt")), codigos, true);
    try {
        carregaLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    fs::DeleteFile(arquivo);
    const bool marcaOk = text::WriteAllLines(settings::PathIn(Var.PastaDados, QStringLiteral("UPIBPT.TXT")),
                                             {vb::Format(clk::Date(), QStringLiteral("Short Date"))}, true);
    Frame1->hide();
    Command2->setEnabled(true);
    Command3->setEnabled(true);
    importando_ = false;
    if (!listaOk || !marcaOk)
        fiscal::MostraErro(QStringLiteral("A tabela foi importada, mas não foi possível gravar %1 na pasta de dados.")
                               .arg(!listaOk ? QStringLiteral("NcmValidos.txt") : QStringLiteral("UPIBPT.TXT")));
    dlg::MsgBox(QStringLiteral("Concluído!\r\n%1 linha(s) de produtos (NCM) importada(s); "
                               "%2 linha(s) de serviços (NBS e LC 116) deixada(s) de fora.")
                    .arg(leitura.linhas.size())
                    .arg(leitura.servicos),
                dlg::vbOKOnly + dlg::vbInformation, kAtencao);
}
