/*
 * Produces two exports for one period from a single button: a text file for the council or a PDF
 * extract for the technician, chosen by a number typed into an input box. Both paths validate the
 * period, open a database connection just for the run and collect all lines in memory before
 * writing, so a database error ends the run before any output file is begun. While the lines are
 * gathered, a callback shows the current invoice number and lets the window repaint.
 */
#include "prescriptions/frmRA_ArquivoCrea.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "prescriptions/arquivo_crea.h"
#include "prescriptions/extrato_receitas.h"
#include "prescriptions/receituario.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QCursor>
#include <QDateEdit>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmRA_ArquivoCrea::frmRA_ArquivoCrea(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_ArquivoCrea");
    setWindowTitle("Arquivo Digital CREA-SP");
    setEscCloses(true);
    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    // The period's boxes share one caption; a refusal names each by these.
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    Command1 = campos::Botao(this, "Command1", "Gerar Arquivo");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    // Fixed pitch, so that the same position of different lines falls under the same column.
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Serves only to show progress text: it has no click handler and stays hidden except while the
    // council file is being gathered.
    cmd2 = campos::Botao(this, "cmd2", "Aguarde....");
    cmd2->setVisible(false);
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel("Período", this));
    h->addWidget(txtdti);
    h->addWidget(txtdtf);
    h->addStretch();
    h->addWidget(Command1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(h);
    v->addWidget(cmd2);
    v->addWidget(List1);
    resize(820, 480);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmRA_ArquivoCrea::Form_Load()
{
    txtdti->setDate(clk::Date());
    txtdtf->setDate(clk::Date());
}

void frmRA_ArquivoCrea::Command1_Click()
{
    List1->clear();
    for (;;) {
        // No value means the box was cancelled and ends the loop; an answer other than "0" or "1",
        // an empty one included, asks again. The list has been cleared by then, so cancelling
        // leaves it empty.
        const auto r = dlg::InputBoxEx("0 - CREA SP\r\n1 - TÉCNICO (PDF)", "ESCOLHA O LAYOUT");
        if (!r)
            return;
        if (*r == "0") {
            GeraArquivoCrea();
            return;
        }
        if (*r == "1") {
            GeraExtratoTecnico();
            return;
        }
    }
}

void frmRA_ArquivoCrea::GeraArquivoCrea()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    // Only the start date goes into the path; the end date limits the lines alone.
    const QString caminho = receituario::CaminhoArquivoCrea(Var.PastaDados, txtdti->date());
    QStringList linhas;
    cmd2->setVisible(true);
    // The work below runs in the window's own thread, so without this call the status line would
    // not be painted before it starts.
    QApplication::processEvents();
    try {
        QDir().mkpath(Var.PastaDados + "ArqCREASP");
        auto dados = db::OpenDatabase(settings::CaminhoDados());
        receituario::CriaTabelaReceitas(*dados);
        linhas = receituario::LinhasArquivoCrea(*dados, txtdti->date(), txtdtf->date(),
                                                receituario::TelefonePadraoCrea(), [this](const QString& nf) {
                                                    cmd2->setText("Aguarde... Processando NF No " + nf);
                                                    QApplication::processEvents();
                                                });
    } catch (const std::exception& e) {
        // The error path returns early and has to hide the status line itself.
        cmd2->setVisible(false);
        dlg::MsgBox("Erro! O arquivo não foi gerado.\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical,
                    QStringLiteral("Atenção"));
        return;
    }
    cmd2->setVisible(false);
    // When writing fails, List1 stays empty and Var.CaminhoArquivo keeps its earlier value, since
    // both are set only after this test.
    if (!text::WriteAllLines(caminho, linhas, true)) {
        dlg::MsgBox("Erro! Não foi possível gravar o arquivo " + caminho, dlg::vbCritical, QStringLiteral("Atenção"));
        return;
    }
    Var.CaminhoArquivo = caminho;
    for (const QString& l : linhas) {
        List1->addItem(l);
        QApplication::processEvents();
    }
    dlg::MsgBox("Arquivo gerado com sucesso!\rSalvo como -->" + caminho, dlg::vbInformation, QStringLiteral("Atenção"));
}

void frmRA_ArquivoCrea::GeraExtratoTecnico()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    // Cancelling leaves, a blank answer asks again. The trim serves this test alone: the query
    // receives the number as typed.
    std::optional<QString> art;
    do {
        art = dlg::InputBoxEx("No da RT:", "INFORME O NÚMERO DO ARTIGO");
        if (!art)
            return;
    } while (art->trimmed().isEmpty());
    setCursor(Qt::WaitCursor);
    List1->addItem("Aguarde....");
    QApplication::processEvents();
    // Cancelling this box counts as leaving it blank: the extract goes on with the stored
    // prescription numbers.
    const QString inicial = dlg::InputBoxEx("Informe o número inicial das receita do CFTA\r\n"
                                            "Deixe em branco caso já foi informado no cadastro do CFTA",
                                            "Extrato de consumo de receitas")
                                .value_or(QString());
    const QString caminho = receituario::CaminhoExtrato(Var.PastaPrograma, clk::Now());
    receituario::CabecalhoExtrato cabecalho;
    QStringList linhas;
    try {
        auto dados = db::OpenDatabase(settings::CaminhoDados());
        receituario::CriaTabelaHistImpRec(*dados);
        receituario::CriaTabelaProfResp(*dados);
        cabecalho = receituario::LeCabecalhoExtrato(*dados);
        linhas = receituario::LinhasExtrato(*dados, *art, txtdti->date(), txtdtf->date(), inicial,
                                            [this](const QString& nf) {
                                                List1->addItem("Reunindo informações ... Nf --> " + nf);
                                                QApplication::processEvents();
                                            });
    } catch (const std::exception& e) {
        List1->clear();
        // The wait cursor set above has to be undone on the error path as well as at the end.
        unsetCursor();
        dlg::MsgBox("Erro! O extrato não foi gerado.\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical,
                    QStringLiteral("Atenção"));
        return;
    }
    // CaminhoExtrato points into this folder, so it has to exist before the writer creates the
    // file; mkpath leaves an existing folder as it is.
    QDir().mkpath(Var.PastaPrograma + "temp");
    // The writer opens the finished file in the viewer itself.
    receituario::GeraExtratoPdf(caminho, Var.PastaPrograma + "fonts", cabecalho, linhas);
    // Here the list held only progress messages, unlike in the council export, where it ends up
    // showing the file's lines.
    List1->clear();
    unsetCursor();
}
