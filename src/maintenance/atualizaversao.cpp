#include "maintenance/atualizaversao.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "reports/relatorio_janela.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kCaminhoVersao = QStringLiteral("/down/dor4/ver.txt");
const QString kCaminhoAtualizador = QStringLiteral("/down/dor4/ndx_atu.exe");

QString NoPrograma(const QString& nome)
{
    return settings::PathIn(Var.PastaPrograma, nome);
}

}  // namespace

AtualizaVersao::AtualizaVersao(QWidget* parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("AtualizaVersao"));
    setWindowTitle(QStringLiteral("Atualização"));
    lblstatus = new QLabel(QStringLiteral("Procurando Conexão com a Internet"), this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    lblpercentual = new QLabel(QStringLiteral("0%"), this);
    Frame1 = new QGroupBox(QStringLiteral("Versão Atual"), this);
    auto* f = new QVBoxLayout(Frame1);
    for (QLabel** l : {&Label1, &Label2, &Label3}) {
        *l = new QLabel(QStringLiteral("Sem Informações"), Frame1);
        (*l)->setFont(relatorio::FonteFixa());
        f->addWidget(*l);
    }
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Cancelar"));
    Timer1 = new QTimer(this);
    Timer1->setInterval(250);

    auto* v = new QVBoxLayout(this);
    v->addWidget(lblstatus);
    v->addWidget(ProgressBar);
    v->addWidget(lblpercentual);
    v->addWidget(Frame1);
    v->addWidget(Command1);
    resize(420, 240);

    motor_ = MotorDownload(MotorDownload::Ligacoes{ProgressBar, lblpercentual,
                                                   [this](const QString& t) { status(t); },
                                                   [this] { return abandonado_; }, 0});
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

AtualizaVersao::~AtualizaVersao() = default;

void AtualizaVersao::status(const QString& texto)
{
    lblstatus->setText(texto);
}

void AtualizaVersao::fecha()
{
    fechado_ = true;
    Timer1->stop();
    Unload();
}

void AtualizaVersao::Form_Load()
{
    contagem_ = 60;
    status(QStringLiteral("Aguarde...Procurando por atualizações...."));
    // An updater left by the last update and the server's copy of the last check.
    fs::DeleteFile(NoPrograma(QStringLiteral("ndx_atu.exe")));
    fs::DeleteFile(NoPrograma(QStringLiteral("ver.txt")));

    const QString versaoIni = NoPrograma(QStringLiteral("versao.ini"));
    if (!fs::FileExists(versaoIni)) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possivel localizar o arquivo de controle de versão! O Sistema será "
                                   "encerrado!"),
                    dlg::vbCritical, QStringLiteral("Atenção"));
        Var.RespostaSN = QStringLiteral("N");
        fechado_ = true;
        Unload();
        return;
    }
    const QStringList linhas = settings::Lines(Var.PastaPrograma, QStringLiteral("versao.ini")).value_or(QStringList{});
    QLabel* rotulos[] = {Label1, Label2, Label3};
    for (int i = 0; i < 3 && i < linhas.size(); ++i)
        rotulos[i]->setText(linhas[i]);
    const auto lida = atualizacao::LeVersaoInstalada(linhas);
    instaladaLida_ = lida.has_value();
    if (lida)
        instalada_ = *lida;
    Timer1->start();
}

void AtualizaVersao::Form_Activate()
{
    if (fechado_)
        return;
    QCoreApplication::processEvents();
    status(QStringLiteral("Resolvendo host..."));
    QCoreApplication::processEvents();
    if (abandonado_)
        return;

    const bool conectado = rotinas::VerificarConexaoInternet();
    if (abandonado_)
        return;
    if (!conectado || atualizacao::ChaveAutomatica(Var.PastaPrograma) != u'0') {
        fecha();
        return;
    }
    status(QStringLiteral("Resolvendo host..."));
    QCoreApplication::processEvents();
    if (abandonado_)
        return;
    const auto conta = atualizacao::CredenciaisServidor();
    const bool baixou =
        DownloadFile(atualizacao::Url(kCaminhoVersao), NoPrograma(QStringLiteral("ver.txt")), conta.usuario, conta.senha);
    if (abandonado_)
        return;
    // Without the server's release file there is nothing to compare; the status line keeps
    // the server's answer.
    if (!baixou) {
        fecha();
        return;
    }
    ComparaVersao();
}

bool AtualizaVersao::DownloadFile(const QString& url, const QString& destino, const QString& usuario,
                                  const QString& senha)
{
    return motor_.DownloadFile(url, destino, usuario, senha);
}

void AtualizaVersao::ComparaVersao()
{
    lblpercentual->setText(QStringLiteral("0"));
    QCoreApplication::processEvents();
    status(QStringLiteral("Procurando por atualizações..."));
    QCoreApplication::processEvents();
    if (abandonado_)
        return;

    const auto linhas = settings::Lines(Var.PastaPrograma, QStringLiteral("ver.txt"));
    const auto publicada = linhas ? atualizacao::LeVersaoPublicada(*linhas) : std::nullopt;
    const auto oferta = instaladaLida_ && publicada ? atualizacao::Compara(instalada_, *publicada) : std::nullopt;
    if (!oferta || *oferta == atualizacao::Oferta::Nenhuma) {
        fecha();
        return;
    }

    status(QStringLiteral("Nova versão identificada.."));
    QCoreApplication::processEvents();
    if (abandonado_)
        return;
    // The watchdog waits for the clerk's answer: a question left open a while must not
    // turn a Yes into an abandoned check.
    Timer1->stop();
    const int resposta = dlg::MsgBox(atualizacao::PerguntaOferta(*oferta, *publicada), dlg::vbYesNo + dlg::vbQuestion,
                                     QStringLiteral("ATENÇÃO"));
    if (abandonado_)
        return;
    if (resposta != dlg::vbYes) {
        fecha();
        return;
    }
    Timer1->start();
    BaixaNovaVersao();
}

void AtualizaVersao::BaixaNovaVersao()
{
    contagem_ = 300;
    const QString destino = NoPrograma(QStringLiteral("ndx_atu.exe"));
    fs::DeleteFile(destino);
    status(QStringLiteral("Baixando nova versão..."));
    QCoreApplication::processEvents();
    if (abandonado_)
        return;

    const auto conta = atualizacao::CredenciaisServidor();
    const QString url = atualizacao::Url(kCaminhoAtualizador);
    // The updater replaces the program's files: it is fetched only over https, and only a
    // whole download that matches what the server published is ever started.
    QString erro;
    const bool seguro = atualizacao::EnderecoDeProgramaSeguro(url, &erro);
    const bool baixou = seguro && DownloadFile(url, destino, conta.usuario, conta.senha);
    if (abandonado_)
        return;
    if (seguro && !baixou)
        erro = QStringLiteral("Não foi possível baixar a nova versão.");
    else if (seguro && atualizacao::ConfereProgramaBaixado(url, destino, conta, &erro))
        atualizacao::IniciaPrograma(QStringLiteral("atualizador"), destino, &erro);
    if (abandonado_)
        return;
    if (!erro.isEmpty()) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- A ATUALIZAÇÃO NÃO FOI INICIADA!\r\n") + erro +
                        QStringLiteral("\r\nO sistema continuará na versão atual."),
                    dlg::vbCritical, QStringLiteral("Atenção"));
        fecha();
        return;
    }
    Var.RespostaSN = QStringLiteral("N");
    fecha();
}

void AtualizaVersao::Command1_Click()
{
    if (abandonado_ || fechado_)
        return;
    abandonado_ = true;
    Timer1->stop();
    Var.RespostaSN = QStringLiteral("S");
    fechado_ = true;
    Unload();
}

void AtualizaVersao::Form_Unload(bool& cancel)
{
    (void)cancel;
    // The window's close button in the middle of the check leaves it as Cancelar does.
    if (!fechado_) {
        abandonado_ = true;
        Timer1->stop();
        Var.RespostaSN = QStringLiteral("S");
        fechado_ = true;
    }
}

void AtualizaVersao::Timer1_Timer()
{
    if (abandonado_ || fechado_)
        return;
    contagem_ -= 1;
    lblstatus->setVisible(!lblstatus->isVisibleTo(this));
    if (contagem_ < 0)
        Command1_Click();
}
