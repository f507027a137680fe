#include "maintenance/frmatual.h"

#include "maintenance/atualizacao.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "registers/frmimpibt.h"
#include "shell/frmprincipal.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct ModoDownload {
    const char* modo;
    const char* caminho;  // on the update server
};
const ModoDownload kModosDownload[] = {
    {"ACBR", "/down/ACBRPlus1.exe"},
    {"NCM", "/down/dor4/ncmvalidos.txt"},
    {"IBPT", "/down/dor4/tabelaibpt.csv"},
};

QString CaminhoNoServidor(const QString& modo)
{
    for (const ModoDownload& m : kModosDownload)
        if (modo == QLatin1String(m.modo))
            return QString::fromLatin1(m.caminho);
    return {};
}

}  // namespace

frmatual::frmatual(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmatual"));
    setWindowTitle(QStringLiteral("Atualizar Concetrador"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Atualização Automática"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Sair"));
    Frame1 = new QGroupBox(QStringLiteral("Aguarde...."), this);
    ProgressBar = new QProgressBar(Frame1);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    lblpercentual = new QLabel(QStringLiteral("Label1"), Frame1);
    auto* f = new QVBoxLayout(Frame1);
    f->addWidget(ProgressBar);
    f->addWidget(lblpercentual);
    Frame1->hide();
    auto* v = new QVBoxLayout(this);
    v->addWidget(Command1);
    v->addWidget(Frame1);
    v->addWidget(Command2);
    resize(380, 180);
    setEscCloses();

    // Without a watchdog, a server that stops sending is given up after a minute of silence.
    motor_ = MotorDownload(MotorDownload::Ligacoes{ProgressBar, lblpercentual,
                                                   [this](const QString& t) { recusa_ = t; },
                                                   [this] { return abandonado_; }, 60});
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

QString frmatual::Destino(const QString& modo)
{
    if (modo == QLatin1String("ACBR"))
        return settings::PathIn(Var.PastaPrograma, QStringLiteral("ACBRPlus1.exe"));
    if (modo == QLatin1String("NCM"))
        return settings::PathIn(Var.PastaDados, QStringLiteral("NcmValidos.TXT"));
    if (modo == QLatin1String("IBPT"))
        return settings::PathIn(Var.PastaPrograma, QStringLiteral("TabelaIbpt.csv"));
    return {};
}

void frmatual::Form_Load()
{
    // The opener names the button: the main menu through its caption for the NCM list, the
    // IBPT window by its own.
    QString legenda;
    if (auto* principal = Forms::find<frmprincipal>())
        legenda = principal->legendaDownload();
    if (legenda.isEmpty() && Var.RetornoBusca.toString() == QLatin1String("IBPT"))
        legenda = frmimpibt::LegendaDownload();
    if (!legenda.isEmpty())
        Command1->setText(legenda);
}

void frmatual::Form_Unload(bool& cancel)
{
    (void)cancel;
    // Leaving in the middle gives the download up; the engine removes what it wrote.
    if (baixando_)
        abandonado_ = true;
}

void frmatual::Command2_Click()
{
    Unload();
}

void frmatual::Command1_Click()
{
    const QString modo = Var.RetornoBusca.toString();
    const QString caminho = CaminhoNoServidor(modo);
    if (baixando_ || caminho.isEmpty())
        return;
    Frame1->show();
    QCoreApplication::processEvents();
    // The engine writes from the file's start without shortening it: an older, longer copy
    // would keep its tail.
    const QString destino = Destino(modo);
    fs::DeleteFile(destino);
    recusa_.clear();
    const QString url = atualizacao::Url(caminho);
    // The installer is a program that will be run: never fetched over plain http.
    QString inseguro;
    if (modo == QLatin1String("ACBR") && !atualizacao::EnderecoDeProgramaSeguro(url, &inseguro)) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- O INSTALADOR NÃO SERÁ INICIADO!\r\n") + inseguro, dlg::vbCritical,
                    QStringLiteral("Atenção"));
        Unload();
        return;
    }
    baixando_ = true;
    const bool baixou = motor_.DownloadFile(url, destino, QString(), QString());
    baixando_ = false;
    if (abandonado_)
        return;
    if (!baixou) {
        // A transfer that broke off has already said so; a refusal says it here.
        if (motor_.recusado())
            dlg::MsgBox(recusa_.isEmpty() ? QStringLiteral("O servidor não enviou o arquivo.") : recusa_,
                        dlg::vbExclamation, QStringLiteral("Atenção"));
        Unload();
        return;
    }
    if (modo != QLatin1String("ACBR")) {
        dlg::MsgBox(QStringLiteral("Download Concluído!"), dlg::vbInformation, QStringLiteral("Atenção"));
        Unload();
        return;
    }
    // The installer runs with the clerk's rights: only what matches the server's digest, and
    // only through the command this installation names for it.
    const QString chave = QStringLiteral("instalador");
    QString erro;
    bool pronto = atualizacao::ConfereProgramaBaixado(url, destino, {}, &erro);
    if (pronto && !atualizacao::ComandoPara(chave, destino)) {
        erro = atualizacao::SemComando(chave, destino);
        pronto = false;
    }
    if (!pronto) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- O INSTALADOR NÃO SERÁ INICIADO!\r\n") + erro, dlg::vbCritical,
                    QStringLiteral("Atenção"));
        Unload();
        return;
    }
    dlg::MsgBox(QStringLiteral("Download Concluído! Agora será iniciado o software de atualização!"),
                dlg::vbInformation, QStringLiteral("Atenção"));
    Unload();
    if (!atualizacao::IniciaPrograma(chave, destino, &erro))
        dlg::MsgBox(erro, dlg::vbCritical, QStringLiteral("Atenção"));
}
