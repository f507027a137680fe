#include "purchases/importa_janela.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/memoria.h"
#include "platform/listas.h"
#include "purchases/andamento_captura.h"
#include "purchases/captura_xml.h"
#include "purchases/importa_xml.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using dlg::kAtencao;

constexpr int kPergunta = dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2;

bool Sim(const QString& pergunta)
{
    return dlg::MsgBox(pergunta, kPergunta, kAtencao) == dlg::vbYes;
}

// The broken files of a folder capture, at most this many by name.
constexpr int kFalhasListadas = 20;

}  // namespace

QString PerguntaCapturaPendente()
{
    const QString pergunta = QStringLiteral(
        "ATENÇÃO!!!\r\nEXISTE UMA NOTA FISCAL EM PROCESSAMENTO!\r\nESCOLHA UMA OPÇÃO ABAIXO:\r\n"
        "0 - CONTINUAR A ATUAL NOTA FISCAL\r\n1 - CANCELAR A ATUAL NOTA FISCAL E CAPTURAR OUTRA");
    for (;;) {
        const QString r = dlg::InputBox(pergunta, QStringLiteral("CAPTURA DO XML"), QString());
        if (r == u"0" || r == u"1")
            return r;
    }
}

JanelaImportaXml::JanelaImportaXml(QWidget* parent, const QString& legendaCadastro) : Form(parent)
{
    Label3 = new QLabel(QStringLiteral("Caminho do XML"), this);
    Label3->setObjectName("Label3");
    Dir1 = new QLineEdit(this);
    Dir1->setObjectName("Dir1");
    Dir1->setReadOnly(true);
    cmdPasta = campos::Botao(this, "cmdPasta", QStringLiteral("..."));
    File1 = new ListaArquivos(this);
    File1->setObjectName("File1");
    File1->setPattern(QStringLiteral("*.xml"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("CAPTURA XML SELECIONADO"));
    Command6 = campos::Botao(this, "Command6", QStringLiteral("CAPTURA TODOS XML "));
    Command5 = campos::Botao(this, "Command5", QStringLiteral("EXCLUI ITEM SELECIONADO"));
    Command5->setEnabled(false);
    Command4 = campos::Botao(this, "Command4", legendaCadastro);
    Command2 = campos::Botao(this, "Command2", QStringLiteral("SAIR"));
    Command3 = campos::Botao(this, "Command3", QStringLiteral("SAIR E NÃO LIMPAR OS XML CAPTURADOS"));
    lblprogresso = new QLabel(this);
    lblprogresso->setObjectName("lblprogresso");
    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName("pbProgresso");
    pbProgresso->setVisible(false);

    connect(cmdPasta, &QPushButton::clicked, this, [this] { cmdPasta_Click(); });
    onChange(Dir1, [this] { Dir1_Change(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void JanelaImportaXml::Monta(QWidget* cabecalho, QTableWidget* grade, QWidget* opcoes)
{
    grade_ = grade;
    grade_->setObjectName("DBGrid2");
    grade_->installEventFilter(this);
    connect(grade_, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2_DblClick(); });

    auto* pasta = new QVBoxLayout;
    pasta->addWidget(Label3);
    auto* linhaPasta = new QHBoxLayout;
    linhaPasta->addWidget(Dir1, 1);
    linhaPasta->addWidget(cmdPasta);
    pasta->addLayout(linhaPasta);
    pasta->addWidget(File1, 1);
    pasta->addWidget(Command1);
    pasta->addWidget(Command6);

    auto* centro = new QVBoxLayout;
    if (cabecalho)
        centro->addWidget(cabecalho);
    centro->addWidget(grade_, 1);

    auto* botoes = new QHBoxLayout;
    if (opcoes)
        botoes->addWidget(opcoes);
    botoes->addStretch(1);
    for (QPushButton* b : {Command5, Command4, Command2, Command3})
        botoes->addWidget(b);

    auto* g = new QGridLayout(this);
    g->addLayout(pasta, 0, 0);
    g->addLayout(centro, 0, 1);
    g->addWidget(lblprogresso, 1, 0, 1, 2);
    g->addWidget(pbProgresso, 2, 0, 1, 2);
    g->addLayout(botoes, 3, 0, 1, 2);
    g->setColumnStretch(1, 1);
    resize(1100, 640);
}

bool JanelaImportaXml::AbreBancoTemporario()
{
    try {
        tmp_ = compras::AbreBancoXml();
        return true;
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- O banco temporário dos XML (bdtmpxml.mdb) não pôde ser aberto: ") +
                        e.message(),
                    dlg::vbCritical, kAtencao);
        requestUnloadAfterLoad();
        return false;
    }
}

bool JanelaImportaXml::AbreBancoDados()
{
    settings::CarregaPastaDados();
    try {
        dados_ = db::OpenDatabase(settings::CaminhoDados());
        return true;
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- O banco de dados (dados.mdb) não pôde ser aberto: ") + e.message(),
                    dlg::vbCritical, kAtencao);
        requestUnloadAfterLoad();
        return false;
    }
}

void JanelaImportaXml::AbrePastaInicial()
{
    QString pasta = Var.PastaPrograma;
    if (const auto linha = settings::FirstLine(Var.PastaDados, QStringLiteral("PathXml.txt"))) {
        const QString lida = fs::FromWindowsPath(linha->trimmed());
        if (!lida.isEmpty() && fs::FolderExists(lida))
            pasta = fs::Folder(fs::Resolve(lida));
        else
            dlg::MsgBox(QStringLiteral("A pasta dos XML informada em PathXml.txt não foi encontrada: ") + linha->trimmed() +
                            QStringLiteral("\r\nOs arquivos serão listados da pasta do programa."),
                        dlg::vbExclamation, kAtencao);
    }
    Dir1->setText(pasta);
    Dir1_Change();
}

void JanelaImportaXml::cmdPasta_Click()
{
    const QString pasta = dlg::BrowseForFolder(Label3->text(), Dir1->text());
    if (!pasta.isEmpty())
        Dir1->setText(fs::Folder(pasta));
}

void JanelaImportaXml::Dir1_Change()
{
    File1->setPath(Dir1->text());
    File1->setPattern(QStringLiteral("*.xml"));
    File1->Refresh();
}

QString JanelaImportaXml::CaminhoDe(const QString& nome) const
{
    return fs::Join(File1->Path(), nome);
}

void JanelaImportaXml::MostraErro(const std::exception& e) const
{
    dlg::MsgBox(QStringLiteral("--- ERRO --- ") + QString::fromUtf8(e.what()), dlg::vbCritical, kAtencao);
}

void JanelaImportaXml::Progresso(const QString& texto)
{
    lblprogresso->setText(texto);
    QCoreApplication::processEvents();
}

void JanelaImportaXml::MostraAndamento(const QString& etapa, qint64 feitos, qint64 total)
{
    compras::MostraAndamento(lblprogresso, pbProgresso,
                             arquivoEmAndamento_.isEmpty() ? etapa : arquivoEmAndamento_ + QStringLiteral(" - ") + etapa,
                             feitos, total);
}

void JanelaImportaXml::ComecaCaptura()
{
    capturando_ = true;
    habilitados_.clear();
    for (QWidget* c : std::initializer_list<QWidget*>{cmdPasta, File1, Command1, Command6, Command5, Command4, Command2,
                                                      Command3, grade_}) {
        if (c) {
            habilitados_.emplace_back(c, c->isEnabled());
            c->setEnabled(false);
        }
    }
    pbProgresso->setVisible(true);
}

void JanelaImportaXml::TerminaCaptura()
{
    if (!capturando_)
        return;
    capturando_ = false;
    arquivoEmAndamento_.clear();
    for (const auto& [controle, habilitado] : habilitados_)
        controle->setEnabled(habilitado);
    habilitados_.clear();
    pbProgresso->setVisible(false);
    lblprogresso->clear();
}

void JanelaImportaXml::Form_Unload(bool& cancel)
{
    if (!capturando_)
        return;
    // The capture writes the scratch tables while the window repaints: it ends first.
    cancel = true;
    dlg::MsgBox(QStringLiteral("Aguarde o fim da captura do XML (") + lblprogresso->text() +
                    QStringLiteral(").\r\nA janela não pode ser fechada enquanto os XML são lidos e gravados."),
                dlg::vbExclamation, kAtencao);
}

void JanelaImportaXml::Command1_Click()
{
    // The capture lets the window repaint while it goes: a second one never starts inside it.
    if (capturando_)
        return;
    const QListWidgetItem* item = File1->currentItem();
    const QString nome = item && item->isSelected() ? item->text().trimmed() : QString();
    if (nome.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Selecione um arquivo!"), dlg::vbExclamation, kAtencao);
        return;
    }
    const QString caminho = CaminhoDe(nome);
    if (!Sim(QStringLiteral("Confirma a importação do arquivo abaixo?\r\n") + caminho))
        return;
    ComecaCaptura();
    // Whatever ends the capture gives the window back to the clerk.
    const auto devolve = qScopeGuard([this] { TerminaCaptura(); });
    MostraAndamento(QStringLiteral("Lendo o arquivo"), 0, 0);
    // Read first: a file that cannot be read leaves the list as it was. A large file's tree and
    // items are made in memory readied for them at once.
    const memoria::ReservaDeLote reserva(QFileInfo(caminho).size());
    QString erro;
    auto nota = compras::NotaXml::DoArquivo(caminho, &erro);
    if (!nota) {
        TerminaCaptura();
        dlg::MsgBox(QStringLiteral("--- ERRO --- O arquivo ") + caminho + QStringLiteral(" não pôde ser capturado: ") +
                        erro,
                    dlg::vbCritical, kAtencao);
        return;
    }
    const QString naoAutorizada = compras::RecusaArquivoNfe(*nota, AceitaCupom());
    if (!naoAutorizada.isEmpty()) {
        TerminaCaptura();
        dlg::MsgBox(QStringLiteral("--- ERRO --- O arquivo ") + caminho + QStringLiteral(" não pôde ser capturado: ") +
                        naoAutorizada,
                    dlg::vbCritical, kAtencao);
        return;
    }
    QString falha;
    try {
        db::Transaction tr(tmp_);
        LimpaLista();
        CapturaArquivo(caminho, *nota);
        tr.Commit();
    } catch (const db::DbError& e) {
        falha = QStringLiteral("--- ERRO --- ") + QString::fromUtf8(e.what());
    }
    MostraAndamento(QStringLiteral("Mostrando os itens"), 0, 0);
    Relista();
    TerminaCaptura();
    File1->Refresh();
    grade_->setFocus();
    if (!falha.isEmpty())
        dlg::MsgBox(falha, dlg::vbCritical, kAtencao);
}

void JanelaImportaXml::Command6_Click()
{
    if (capturando_)
        return;
    if (!Sim(QStringLiteral("Confirma a captura de todos os xml(s) da pasta?")))
        return;
    const QStringList caminhos = File1->Caminhos();
    QStringList falhas;
    // The window stays alive while a large folder is read, but takes no second order.
    ComecaCaptura();
    const auto devolve = qScopeGuard([this] { TerminaCaptura(); });
    QString falha;
    try {
        // One write for the whole folder; each file is its own step inside it, so a file
        // that fails leaves nothing of itself and the others go on.
        db::Transaction tr(tmp_);
        LimpaLista();
        for (int i = 0; i < caminhos.size(); ++i) {
            const QString& caminho = caminhos.at(i);
            const QString nome = QFileInfo(caminho).fileName();
            arquivoEmAndamento_ = QStringLiteral("Capturando %1 de %2: %3").arg(i + 1).arg(caminhos.size()).arg(nome);
            MostraAndamento(QStringLiteral("Lendo o arquivo"), 0, 0);
            const memoria::ReservaDeLote reserva(QFileInfo(caminho).size());
            QString erro;
            auto nota = compras::NotaXml::DoArquivo(caminho, &erro);
            if (!nota) {
                falhas << nome + QStringLiteral(": ") + erro;
                continue;
            }
            const QString naoAutorizada = compras::RecusaArquivoNfe(*nota, AceitaCupom());
            if (!naoAutorizada.isEmpty()) {
                falhas << nome + QStringLiteral(": ") + naoAutorizada;
                continue;
            }
            try {
                db::Transaction arquivo(tmp_);
                CapturaArquivo(caminho, *nota);
                arquivo.Commit();
            } catch (const db::DbError& e) {
                falhas << nome + QStringLiteral(": ") + e.message();
            }
        }
        tr.Commit();
    } catch (const db::DbError& e) {
        falha = QStringLiteral("--- ERRO --- ") + QString::fromUtf8(e.what());
    }
    arquivoEmAndamento_.clear();
    MostraAndamento(QStringLiteral("Mostrando os itens"), 0, 0);
    Relista();
    TerminaCaptura();
    File1->Refresh();
    grade_->setFocus();
    if (!falha.isEmpty())
        dlg::MsgBox(falha, dlg::vbCritical, kAtencao);
    if (!falhas.isEmpty()) {
        QString lista = falhas.mid(0, kFalhasListadas).join(QStringLiteral("\r\n"));
        if (falhas.size() > kFalhasListadas)
            lista += QStringLiteral("\r\n... e mais %1.").arg(falhas.size() - kFalhasListadas);
        dlg::MsgBox(QStringLiteral("Os arquivos abaixo não puderam ser capturados e foram ignorados:\r\n") + lista,
                    dlg::vbExclamation, kAtencao);
    }
}

void JanelaImportaXml::DBGrid2_DblClick()
{
    Command5->setEnabled(true);
}

void JanelaImportaXml::Command5_Click()
{
    if (Sim(QStringLiteral("Confirma a exclusão do item selecionado?")) && grade_->currentRow() >= 0) {
        try {
            ExcluiAtual();
        } catch (const db::DbError& e) {
            MostraErro(e);
        }
    }
    Command5->setEnabled(false);
    Relista();
    grade_->setFocus();
}

void JanelaImportaXml::Command2_Click()
{
    if (!Sim(QStringLiteral("Confirma a saída da tela?")))
        return;
    try {
        LimpaAoSair();
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
    Unload();
}

void JanelaImportaXml::Command3_Click()
{
    if (Sim(QStringLiteral("Confirma a saída da tela sem apagar os dados dos xml(s) capturado(s)?")))
        Unload();
}

void JanelaImportaXml::DefineLarguras(std::vector<double> partes)
{
    partes_ = std::move(partes);
}

void JanelaImportaXml::AjustaLarguras()
{
    const int largura = grade_->viewport()->width();
    for (size_t c = 0; c < partes_.size(); ++c)
        grade_->setColumnWidth(int(c), int(largura * partes_[c] / 100));
}

bool JanelaImportaXml::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == grade_ && evento->type() == QEvent::Resize)
        AjustaLarguras();
    return Form::eventFilter(objeto, evento);
}
