/*
 * Runs the product register imports from a window in which the clerk picks a layout, an import
 * type and a source file. Command5_Click checks the three choices and hands the file to one of
 * three methods, which ask for confirmation and then pass their import as a function to Executa.
 * Executa owns the progress bar, the wait cursor and the error message. An import that ends
 * normally sets importou_, shows its summary and closes the window. The layout also sets padrao_,
 * the name pattern by which Dir1_Change fills the file list.
 */
#include "stock/frmimportacadastro.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"
#include "stock/importacao_produtos.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kAtencaoImportacao = QStringLiteral("ATENÇÃO");

// No is the default button, so a stray Enter declines an import that rewrites products; an answer
// other than Yes counts as No.
bool PerguntaImportacao(const QString& texto, const QString& titulo = kAtencaoImportacao)
{
    return dlg::MsgBox(texto, dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2, titulo) == dlg::vbYes;
}

}  // namespace

frmimportacadastro::frmimportacadastro(QWidget* parent) : Form(parent)
{
    setObjectName("frmimportacadastro");
    setWindowTitle(QStringLiteral("Importação do Cadastro de Produtos"));
    // The selector uses the object name set above: change one without the other and the colour is
    // lost.
    setStyleSheet("QDialog#frmimportacadastro { background-color: #FFFFC0; }");
    setEscCloses(true);

    Label17 = new QLabel(QStringLiteral("Selecione o Layout"), this);
    txtl = new QComboBox(this);
    txtl->setObjectName("txtl");
    txtl->addItems({"01-Velmora Matriz", "02-Velmora Filial", "03-Ostrev 1.0", "04-EnsGoverni TXT",
                    "05-Quorvelta 1.2"});
    // With no entry selected currentText() is empty, so Command5_Click refuses to start until the
    // clerk has picked one; the same holds for txtp.
    txtl->setCurrentIndex(-1);
    Label18 = new QLabel(QStringLiteral("Tipo da importação"), this);
    txtp = new QComboBox(this);
    txtp->setObjectName("txtp");
    txtp->addItems({"01-Substituir todo o cadastro", "02-Atualizar o cadastro", "03-Especifico"});
    txtp->setCurrentIndex(-1);
    Label19 = new QLabel(QStringLiteral("Informe  o caminho do outro banco de dados"), this);
    Dir1 = campos::Caixa(this, "Dir1");
    cmdPasta = campos::Botao(this, "cmdPasta", QStringLiteral("..."));
    File1 = new QListWidget(this);
    File1->setObjectName("File1");
    Command4 = campos::Botao(this, "Command4", QStringLiteral("X-Fechar"));
    Command5 = campos::Botao(this, "Command5", QStringLiteral("Iniciar"));
    pbImporta = new QProgressBar(this);
    pbImporta->setObjectName("pbImporta");
    pbImporta->hide();

    auto* g = new QGridLayout(this);
    g->addWidget(Label17, 0, 0);
    g->addWidget(txtl, 1, 0);
    g->addWidget(Label18, 0, 1);
    g->addWidget(txtp, 1, 1);
    g->addWidget(Label19, 2, 0, 1, 2);
    auto* pasta = new QHBoxLayout;
    pasta->addWidget(Dir1, 1);
    pasta->addWidget(cmdPasta);
    g->addLayout(pasta, 3, 0, 1, 2);
    g->addWidget(File1, 4, 0, 1, 2);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(pbImporta, 1);
    botoes->addStretch();
    botoes->addWidget(Command5);
    botoes->addWidget(Command4);
    g->addLayout(botoes, 5, 0, 1, 2);
    resize(560, 420);
    markFocusAll();

    connect(txtl, &QComboBox::activated, this, [this] { txtl_Click(); });
    // textChanged also fires for setText, so a folder typed, browsed to or set by Form_Load
    // refreshes the file list along this one path.
    connect(Dir1, &QLineEdit::textChanged, this, [this] { Dir1_Change(); });
    connect(cmdPasta, &QPushButton::clicked, this, [this] {
        const QString p = dlg::BrowseForFolder(Label19->text(), Dir1->text());
        if (!p.isEmpty())
            Dir1->setText(p);
    });
    connect(Command4, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
}

// Calls importa and turns its exceptions into a message. True means it returned and r holds its
// result, which may still be a withdrawal by the clerk (r.desistiu); on false, r is as the caller
// passed it.
bool frmimportacadastro::Executa(
    const std::function<importacao::Resultado(const importacao::Progresso&)>& importa, importacao::Resultado& r)
{
    QString erro;
    pbImporta->setValue(0);
    pbImporta->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window repaints between rows, but takes no clicks or keys until the import ends.
    const importacao::Progresso progresso = [this](int feitos, int total) {
        // The imports report a row's index before writing it, so the bar moves at 0, 50, 100 and
        // so on. Repainting for each row would slow a long import; with 120 rows the last step
        // shown is 100, and the bar is then hidden.
        if (feitos % 50 != 0)
            return;
        // A maximum of 0 would turn the bar into Qt's endless busy indicator.
        pbImporta->setMaximum(std::max(total, 1));
        pbImporta->setValue(feitos);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    try {
        r = importa(progresso);
    } catch (const importacao::FonteInvalida& e) {
        erro = e.mensagem();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    // Qt keeps override cursors on a stack, so this undoes exactly the one set above. It comes
    // before the message box, which would otherwise open under the wait cursor.
    QApplication::restoreOverrideCursor();
    pbImporta->hide();
    if (erro.isEmpty()) {
        // The imported products bring their sale prices: the price-check terminal's list follows.
        rotinas::AtualizaTabelaPrecoTerminal();
        return true;
    }
    dlg::MsgBox(erro + QStringLiteral("\r\n\r\nO cadastro não foi alterado."), dlg::vbCritical, kAtencaoImportacao);
    return false;
}

void frmimportacadastro::Form_Load()
{
    // Unless the path is empty, this fires Dir1_Change and lists the folder with the initial
    // "*.mdb", before a layout is chosen.
    Dir1->setText(Var.PastaPrograma);
    txtl->setFocus();
}

// Layout 05 has a fixed type: index 2, "03-Especifico", is selected and locked, so the two-digit
// check in Command5_Click still passes. Another layout unlocks the box but keeps the type last
// selected.
void frmimportacadastro::txtl_Click()
{
    const QString layout = txtl->currentText().left(2);
    if (layout == "05") {
        txtp->setCurrentIndex(2);
        txtp->setEnabled(false);
    } else {
        txtp->setEnabled(true);
    }
    // Set before Dir1_Change, which lists by this pattern.
    padrao_ = layout == "04" ? QStringLiteral("*.txt") : QStringLiteral("*.mdb");
    Dir1_Change();
}

void frmimportacadastro::Dir1_Change()
{
    // Clearing also drops the selection, so a name picked in the former folder is never joined to
    // the new one.
    File1->clear();
    File1->addItems(fs::ListFiles(Dir1->text(), padrao_));
}

// Qt can hold a current item that is not selected, for instance after a click that deselects it,
// so both are tested before the name is used.
QString frmimportacadastro::ArquivoEscolhido() const
{
    const QListWidgetItem* i = File1->currentItem();
    return i && i->isSelected() ? fs::Join(Dir1->text(), i->text()) : QString();
}

void frmimportacadastro::Command5_Click()
{
    const QString layout = txtl->currentText().left(2);
    const QString tipo = txtp->currentText().left(2);
    // "03-Especifico" gives "03" and passes; an empty box gives "" and fails on its size, before
    // c[0] is read.
    auto numerico = [](const QString& c) { return c.size() == 2 && c[0].isDigit() && c[1].isDigit(); };
    if (!numerico(layout) || !numerico(tipo)) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, kAtencaoImportacao);
        return;
    }
    const QString arquivo = ArquivoEscolhido();
    // The list is a snapshot of the folder, so the file is looked up again in case it has gone
    // since.
    if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile()) {
        dlg::MsgBox(QStringLiteral("Arquivo não encontrado!"), dlg::vbCritical, kAtencaoImportacao);
        return;
    }
    if (layout == "03")
        ImportaProdutosMdb(arquivo);
    else if (layout == "04")
        ImportaTxtEmissor(arquivo);
    else if (layout == "05")
        ConverteProdutosQuorvelta(arquivo);
    else
        dlg::MsgBox(QStringLiteral("Em desenvolvimento!"), dlg::vbInformation, kAtencaoImportacao);
}

void frmimportacadastro::ImportaProdutosMdb(const QString& arquivo)
{
    const auto tipo = importacao::TipoDoTexto(txtp->currentText());
    if (!tipo)
        return;
    if (!PerguntaImportacao(QStringLiteral("Confirma a abertura do banco ") + fs::FromWindowsPath(arquivo)))
        return;
    QString codigo;
    // A blank code is still put to the question below; ImportaBaseSistema then selects no row for
    // it.
    if (*tipo == importacao::TipoImportacao::Especifico) {
        codigo = dlg::InputBox(QStringLiteral("Informe o Código de Barras do produto que deseja importar:"),
                               QStringLiteral("Importação de cadastro"));
        if (!PerguntaImportacao(QStringLiteral("Confirma a importação do produto de código de barras ") + codigo
                                + QStringLiteral("?")))
            return;
    } else if (*tipo == importacao::TipoImportacao::Substituir) {
        if (!PerguntaImportacao(QStringLiteral("Confirma a substituição de todo o atual cadastro?")))
            return;
    } else if (!PerguntaImportacao(QStringLiteral("Confirma a atualização de todo o atual cadastro?"))) {
        return;
    }
    importacao::Resultado r;
    const bool ok = Executa(
        [&](const importacao::Progresso& progresso) {
            // The register is opened inside the function, so that opening it runs under Executa's
            // handlers.
            return importacao::ImportaBaseSistema(
                db::OpenDatabase(settings::CaminhoDados()), arquivo, *tipo, codigo, [](const QString&) {
                    // The question appears without the wait cursor, which is then set again
                    // because Executa restores one cursor at its end.
                    QApplication::restoreOverrideCursor();
                    const bool sim = PerguntaImportacao(QStringLiteral("Código de Barras já existente! Deseja Substituir?"));
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                    return sim;
                },
                progresso);
        },
        r);
    // After a withdrawal nothing was written, so the window stays open without a summary and
    // importou_ keeps its value.
    if (!ok || r.desistiu)
        return;
    importou_ = true;
    dlg::MsgBox(importacao::Resumo(r), importacao::IconeResumo(r), kAtencaoImportacao);
    Unload();
}

// The type in txtp plays no part here: the import replaces the whole register, which is why a
// second question is asked.
void frmimportacadastro::ImportaTxtEmissor(const QString& arquivo)
{
    const QString atencao = QStringLiteral("Atenção");
    if (!PerguntaImportacao(QStringLiteral("Confirma a importação do arquivo:") + arquivo, atencao))
        return;
    if (!PerguntaImportacao(QStringLiteral("Todo o cadastro será substituido pelo o que será importa! Continua?"),
                            atencao))
        return;
    importacao::Resultado r;
    if (!Executa(
            [&](const importacao::Progresso& progresso) {
                return importacao::ImportaTxtEmissor(db::OpenDatabase(settings::CaminhoDados()), arquivo,
                                                     Var.CrtEmitente, QDate::currentDate(), progresso);
            },
            r))
        return;
    importou_ = true;
    QString fim = importacao::Resumo(r);
    // The text sought must stay equal to the opening sentence in importacao::Resumo, or the
    // summary is shown unchanged.
    fim.replace(QStringLiteral("Importação concluída!"), QStringLiteral("Concluído!"));
    dlg::MsgBox(fim, importacao::IconeResumo(r), atencao);
    Unload();
}

void frmimportacadastro::ConverteProdutosQuorvelta(const QString& arquivo)
{
    if (!PerguntaImportacao(QStringLiteral("Confirma ?")))
        return;
    importacao::Resultado r;
    if (!Executa(
            [&](const importacao::Progresso& progresso) {
                // Just the folder of the chosen file is passed on: the conversion finds its two
                // databases there by name, so picking either of them gives the same result.
                return importacao::ConverteProdutosQuorvelta(db::OpenDatabase(settings::CaminhoDados()),
                                                             QFileInfo(arquivo).absolutePath(), progresso);
            },
            r))
        return;
    importou_ = true;
    dlg::MsgBox(importacao::Resumo(r), importacao::IconeResumo(r), kAtencaoImportacao);
    Unload();
}
