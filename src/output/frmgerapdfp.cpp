#include "output/frmgerapdfp.h"

#include "output/converttopdf.h"
#include "output/janelas_saida.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

namespace gerapdf {

double NumeroInicial(const QString& texto)
{
    QString n;
    bool ponto = false;
    for (const QChar c : texto) {
        if (c.isDigit() && c.unicode() < 128) {
            n += c;
        } else if (c == u'.' && !ponto) {
            ponto = true;
            n += c;
        } else if ((c == u'-' || c == u'+') && n.isEmpty()) {
            n += c;
        } else {
            break;
        }
    }
    bool ok = false;
    const double v = n.toDouble(&ok);
    return ok ? v : 0;
}

QString SaidaPdf(const QString& entrada)
{
    if (entrada.size() < 3)
        return QStringLiteral("pdf");
    return entrada.left(entrada.size() - 3) + QStringLiteral("pdf");
}

bool ExportaPlanilha(const QString& arquivoTexto, const QString& planilha, QString* erro)
{
    text::TextReader leitor;
    if (!leitor.open(arquivoTexto)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler o arquivo %1.").arg(arquivoTexto);
        return false;
    }
    QList<QStringList> linhas;
    while (!leitor.AtEnd() && linhas.size() < qsizetype(LXW_ROW_MAX)) {
        QStringList celulas = vb::Split(leitor.LineInput(), QStringLiteral("|"));
        for (QString& celula : celulas)
            celula = celula.startsWith(QStringLiteral("===")) ? QString() : vb::Trim(celula);
        linhas << celulas;
    }
    if (leitor.failed()) {
        if (erro)
            *erro = leitor.failureMessage();
        return false;
    }
    leitor.close();
    return GravaPlanilha(linhas, planilha, erro);
}

bool GravaPlanilha(const QList<QStringList>& linhas, const QString& planilha, QString* erro)
{
    auto falha = [&](const QString& motivo) {
        if (erro)
            *erro = motivo;
        return false;
    };
    // Written beside the target and renamed into place, so a failed export leaves no half file
    // and never spoils an earlier workbook of the same name.
    // The writer library opens the file by its name: the temporary is made here, then left to it.
    const std::unique_ptr<QFile> reservado = fs::OpenTempBeside(QFileInfo(planilha).absoluteFilePath());
    if (!reservado)
        return falha(QStringLiteral("Não foi possível criar o arquivo %1.").arg(planilha));
    reservado->close();
    const QString temporario = reservado->fileName();
    const QByteArray caminhoTemp = QFile::encodeName(temporario);
    lxw_workbook* livro = workbook_new(caminhoTemp.constData());
    if (!livro) {
        QFile::remove(temporario);
        return falha(QStringLiteral("Não foi possível criar o arquivo %1.").arg(planilha));
    }
    lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
    lxw_format* formatoTexto = workbook_add_format(livro);
    format_set_num_format_index(formatoTexto, 49);  // "@", text

    constexpr int kColunasAjustadas = 26;  // A:Z
    std::vector<int> larguras(kColunasAjustadas, 0);
    lxw_row_t linha = 0;
    for (const QStringList& celulas : linhas) {
        for (int j = 0; j < celulas.size() && j < LXW_COL_MAX; ++j) {
            const QString& valor = celulas[j];
            if (valor.isNull()) {
                worksheet_write_blank(folha, linha, lxw_col_t(j), nullptr);
                continue;
            }
            worksheet_write_string(folha, linha, lxw_col_t(j), valor.toUtf8().constData(),
                                   formatoTexto);
            if (j < kColunasAjustadas)
                larguras[j] = std::max(larguras[j], int(valor.size()));
        }
        if (++linha >= LXW_ROW_MAX)
            break;
    }
    for (int j = 0; j < kColunasAjustadas; ++j)
        if (larguras[j] > 0)
            worksheet_set_column(folha, lxw_col_t(j), lxw_col_t(j),
                                 std::min(255.0, larguras[j] * 1.1 + 1.0), nullptr);

    const lxw_error r = workbook_close(livro);
    if (r != LXW_NO_ERROR) {
        QFile::remove(temporario);
        return falha(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                         .arg(planilha, QString::fromUtf8(lxw_strerror(r))));
    }
    if (std::rename(caminhoTemp.constData(), QFile::encodeName(planilha).constData()) != 0) {
        QFile::remove(temporario);
        return falha(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(planilha));
    }
    return true;
}

void MostraAssistente(int indiceTamanhoPagina, int indiceTamanhoFonte)
{
    frmgerapdfp w;
    if (!w.Load())
        return;
    w.cmbPageSize->setCurrentIndex(indiceTamanhoPagina);
    if (indiceTamanhoFonte >= 0)
        w.cmbFontSize->setCurrentIndex(indiceTamanhoFonte);
    dlg::ShowModal(&w);
}

}  // namespace gerapdf

namespace {

const char* const kCriador = "Raru-VAR v1.0";

// The e-mail windows the wizard hands the PDF to, by channel.
const char* const kJanelaEmailMonitor = "frmEnviaEmailACBR";
const char* const kJanelaEmailSmtp = "frmenviaemail";

QString janelaEmail()
{
    return Var.TipoEnvioEmail == QLatin1String("2") ? QString::fromLatin1(kJanelaEmailMonitor)
                                                    : QString::fromLatin1(kJanelaEmailSmtp);
}

}  // namespace

frmgerapdfp::frmgerapdfp(QWidget* parent) : Form(parent)
{
    setObjectName("frmgerapdfp");
    setWindowTitle(QStringLiteral("Assistente de impressão"));

    lblCaption = new QLabel(QStringLiteral("Assistente de Impressão"), this);
    QFont f = lblCaption->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    lblCaption->setFont(f);
    imgIcon = new QLabel(this);
    imgIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));

    frmTitle = new QGroupBox(this);
    auto* grade = new QGridLayout(frmTitle);
    auto campo = [&](QLabel*& rotulo, QLineEdit*& caixa, const QString& legenda, int linha) {
        rotulo = new QLabel(legenda, frmTitle);
        caixa = new QLineEdit(frmTitle);
        rotulo->setBuddy(caixa);
        grade->addWidget(rotulo, linha, 0);
        grade->addWidget(caixa, linha, 1);
    };
    campo(lblAuthor, txtAuthor, QStringLiteral("Nome"), 0);
    campo(lblCreator, txtCreator, QStringLiteral("Autor:"), 1);
    campo(lblKeyword, txtKeywords, QStringLiteral("Palavras Chave:"), 2);
    campo(lblSubject, txtSubject, QStringLiteral("Assunto:"), 3);
    campo(lblTitle, txtTitle, QStringLiteral("Titulo:"), 4);
    campo(lblFilename, txtFilename, QStringLiteral("Arq. Entrada:"), 5);
    btnOpen = new QPushButton(QStringLiteral("&Procurar."), frmTitle);
    grade->addWidget(btnOpen, 5, 2);
    campo(lblOutputFile, txtOutputFile, QStringLiteral("Arq. Saída :"), 6);
    btnSave = new QPushButton(QStringLiteral("&Procurar."), frmTitle);
    grade->addWidget(btnSave, 6, 2);

    cmbFont = new QComboBox(this);
    cmbFont->addItem(QStringLiteral("Courier"));
    cmbFontSize = new QComboBox(this);
    cmbFontSize->addItems({QStringLiteral("10pt"), QStringLiteral("12pt"), QStringLiteral("14pt"),
                           QStringLiteral("16pt"), QStringLiteral("18pt"), QStringLiteral("20pt")});
    cmbRotation = new QComboBox(this);
    cmbRotation->addItems({QStringLiteral("0º"), QStringLiteral("90º"), QStringLiteral("180º"),
                           QStringLiteral("270º")});
    cmbPageSize = new QComboBox(this);
    cmbPageSize->addItems({QStringLiteral("8.5\" x 11\""), QStringLiteral("8.5\" x 14\""),
                           QStringLiteral("14\" x 11\"")});
    cmbPageSize->setCurrentIndex(-1);
    auto* listas = new QHBoxLayout;
    listas->addWidget(cmbFont);
    listas->addWidget(cmbFontSize);
    listas->addWidget(cmbRotation);
    listas->addWidget(cmbPageSize, 1);

    Command2 = new QPushButton(QStringLiteral("Exportar Excel"), this);
    Command2->setStyleSheet(QStringLiteral("background-color: #00C000;"));
    Command1 = new QPushButton(QStringLiteral("Enviar por email"), this);
    btnConvert = new QPushButton(QStringLiteral("Imprimir"), this);
    btnClose = new QPushButton(QStringLiteral("Cancelar"), this);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command2, Command1, btnConvert, btnClose}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }

    auto* topo = new QHBoxLayout;
    topo->addWidget(imgIcon);
    topo->addWidget(lblCaption, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addWidget(frmTitle);
    raiz->addLayout(listas);
    raiz->addLayout(botoes);

    for (QLineEdit* caixa : {txtAuthor, txtCreator, txtKeywords, txtSubject, txtTitle, txtFilename,
                             txtOutputFile})
        onGotFocus(caixa, [caixa] {
            // After the mouse press that gave the focus, or it would undo the selection.
            QTimer::singleShot(0, caixa, [caixa] { caixa->selectAll(); });
        });

    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpen_Click(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnConvert, &QPushButton::clicked, this, [this] { btnConvert_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnClose_Click(); });
}

frmgerapdfp::~frmgerapdfp() = default;

void frmgerapdfp::Form_Load()
{
    txtCreator->setText(QString::fromLatin1(kCriador));
    cmbFont->setCurrentIndex(0);
    cmbFontSize->setCurrentIndex(0);
    cmbRotation->setCurrentIndex(0);
    // Every report chooses its size after the load; letter is what most of them choose, so a
    // window shown without a choice still converts onto a usable page.
    cmbPageSize->setCurrentIndex(0);
    txtFilename->setText(Var.CaminhoArquivo);
    txtOutputFile->setText(Var.CaminhoArquivoSaida);
    // Mail needs the e-mail window of the workstation's channel.
    Command1->setEnabled(janelas::Existe(janelaEmail()));
}

int frmgerapdfp::tamanhoFonte() const
{
    return int(gerapdf::NumeroInicial(cmbFontSize->currentText()));
}

int frmgerapdfp::rotacao() const
{
    return int(gerapdf::NumeroInicial(cmbRotation->currentText()));
}

float frmgerapdfp::larguraPagina() const
{
    return float(gerapdf::NumeroInicial(cmbPageSize->currentText()));
}

float frmgerapdfp::alturaPagina() const
{
    return float(gerapdf::NumeroInicial(vb::Right(cmbPageSize->currentText(), 3)));
}

QString frmgerapdfp::OpenDialog(QWidget* owner, const QString& filter, const QString& title,
                                const QString& initialFolder)
{
    (void)owner;
    return dlg::GetOpenFileName(title, initialFolder, filter).trimmed();
}

QString frmgerapdfp::SaveDialog(QWidget* owner, const QString& filter, const QString& title,
                                const QString& initialFolder, const QString& initialFile)
{
    (void)owner;
    const QString dir = initialFile.isEmpty() ? initialFolder : fs::Join(initialFolder, initialFile);
    return dlg::GetSaveFileName(title, dir, filter, QStringLiteral("pdf")).trimmed();
}

void frmgerapdfp::btnOpen_Click()
{
    const QString arquivo = OpenDialog(this, QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"),
                                       QStringLiteral("Select a text file"), QString());
    if (arquivo.isEmpty())
        return;
    txtFilename->setText(arquivo);
    txtOutputFile->setText(gerapdf::SaidaPdf(arquivo));
}

void frmgerapdfp::btnSave_Click()
{
    const QString arquivo = SaveDialog(this, QStringLiteral("Portable Document Format files (*.pdf)|*.pdf"),
                                       QStringLiteral("Save PDF As"), QString(), QString());
    if (!arquivo.isEmpty())
        txtOutputFile->setText(arquivo);
}

bool frmgerapdfp::nomesInformados()
{
    if (txtFilename->text().isEmpty() || txtOutputFile->text().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Informe o nome do arquivo."), dlg::vbOKOnly, dlg::AppTitle());
        return false;
    }
    return true;
}

bool frmgerapdfp::converte()
{
    return ConvertToPDF(txtFilename->text(), txtOutputFile->text(), txtAuthor->text(),
                        txtCreator->text(), txtKeywords->text(), txtSubject->text(),
                        txtTitle->text(), cmbFont->currentText(), tamanhoFonte(), rotacao(),
                        larguraPagina(), alturaPagina());
}

void frmgerapdfp::btnConvert_Click()
{
    if (!nomesInformados())
        return;
    // A failed conversion was reported and left no file: nothing to open, and the wizard
    // stays open so that the names can be corrected.
    if (!converte())
        return;
    const int r = dlg::MsgBox(QStringLiteral("Confima a impressão?"),
                              dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                              dlg::AppTitle());
    if (r == dlg::vbYes)
        proc::OpenDocument(txtOutputFile->text());
    Unload();
}

void frmgerapdfp::Command1_Click()
{
    if (!nomesInformados())
        return;
    if (!converte())
        return;
    // The attachment is the file just converted (the handed-over name unless the user chose
    // another), so a renamed output never mails a stale or missing report.
    const QString pdf = txtOutputFile->text();
    saida::EntregaEmail entrega;
    entrega.anexos << pdf;
    if (Var.TipoEnvioEmail == QLatin1String("2")) {
        Var.DocValido = QStringLiteral("PDF");
    } else {
        entrega.pastaArquivos = Var.PastaPrograma;
        const QString nome = fs::FromWindowsPath(pdf);
        entrega.padraoArquivos = nome.mid(nome.lastIndexOf(u'/') + 1);
    }
    saida::AbreEmailCom(janelaEmail(), entrega);
}

void frmgerapdfp::habilitaBotoes(bool on)
{
    for (QPushButton* b : {Command2, btnClose, btnConvert, Command1})
        b->setEnabled(on);
    if (on)
        Command1->setEnabled(janelas::Existe(janelaEmail()));
}

void frmgerapdfp::Command2_Click()
{
    habilitaBotoes(false);
    const QString planilha = dlg::GetSaveFileName(QString(), QString(), QString(), QStringLiteral("xlsx"));
    if (planilha.trimmed().isEmpty()) {
        habilitaBotoes(true);
        return;
    }
    QString erro;
    if (!gerapdf::ExportaPlanilha(Var.CaminhoArquivo, planilha, &erro)) {
        dlg::MsgBox(erro, dlg::vbExclamation, QStringLiteral("Atenção"));
        habilitaBotoes(true);
        return;
    }
    dlg::MsgBox(QStringLiteral("Arquivo exportado com sucesso!") + QStringLiteral("\r\n") + planilha,
                dlg::vbInformation, QStringLiteral("Atenção"));
    Unload();
}

void frmgerapdfp::btnClose_Click()
{
    Unload();
}
