#include "nfe/frmnfe.h"

#include "nfe/acoes_nfe.h"
#include "nfe/danfe_monitor.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/frmnfe_erro.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "nfe/retorno_chamador.h"
#include "output/email_comum.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/frmpergunta.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace nfe {

GanchosMonitor& Ganchos()
{
    static GanchosMonitor g;
    return g;
}

EntregaMonitor EntregaDaJanelaNota()
{
    const JanelaNota j = LeJanelaNota();
    EntregaMonitor e;
    e.txtchave = j.txtchave;
    e.txtNF = Numero15(j.txtnfnr);
    e.txtSerie = j.txtSerie;
    e.txtarqtxt = Var.CaminhoArquivo;
    e.txtarqerr = Var.CaminhoArquivoSaida;
    return e;
}

void AbreMonitorEmissao(const EntregaMonitor& e)
{
    frmnfe w;
    w.Load();
    w.txtchave->setText(e.txtchave);
    w.txtNF->setText(e.txtNF);
    w.txtSerie->setText(e.txtSerie);
    w.txtarqxml->setText(e.txtarqxml);
    w.txtarqtxt->setText(e.txtarqtxt);
    w.txtarqerr->setText(e.txtarqerr);
    w.txtpems->setText(e.txtpems);
    dlg::ShowModal(&w);
}

}  // namespace nfe

namespace {

using dlg::kAtencao;

bool timersRapidos()
{
    const clk::TestClock* c = clk::TestClock::active();
    return c && c->FastTimers();
}

// Pause between two checks of an answer file, and of the bounded waits (one a second).
int intervaloPasso(bool umSegundo)
{
    if (timersRapidos())
        return 0;
    return umSegundo ? 1000 : 200;
}

using campos::Caixa;
using campos::BotaoPadrao;

QString numeroSimples(float n)
{
    return QString::number(double(n), 'g', 9);
}

// The owner's record of the request being followed, read or written on its own connection: a
// failure to reach it leaves the follow-up as it stands (the request then stays out).
template <class F>
auto NoRegistro(F&& f) -> decltype(f(std::declval<db::Database&>()))
{
    using R = decltype(f(std::declval<db::Database&>()));
    try {
        const auto banco = db::OpenDatabase(settings::CaminhoDados());
        return db::Repete(banco, [&] { return f(*banco); });
    } catch (const db::DbError&) {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
}

}  // namespace

frmnfe::frmnfe(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmnfe"));
    setWindowTitle(QStringLiteral("Modulo de NF-e | F10 Mostra Logs"));

    txtchave = Caixa(this, "txtchave");
    txtNF = Caixa(this, "txtNF");
    txtSerie = Caixa(this, "txtSerie");
    txtarqxml = Caixa(this, "txtarqxml");
    txtarqtxt = Caixa(this, "txtarqtxt");
    txtarqerr = Caixa(this, "txtarqerr");
    txtpems = Caixa(this, "txtpems");
    txtpems->setVisible(false);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    l_Ret = new QLabel(this);
    l_Ret->setObjectName(QStringLiteral("l_Ret"));
    l_Ret->setTextFormat(Qt::PlainText);
    lbltempo = new QLabel(QStringLiteral("Aguarde...."), this);
    lbltempo->setObjectName(QStringLiteral("lbltempo"));
    File1 = new ListaArquivos(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setPattern(QStringLiteral("*.www"));
    File1->setMaximumHeight(60);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    passos_ = new QTimer(this);
    passos_->setSingleShot(true);

    Command1 = BotaoPadrao(this, "Command1", QStringLiteral("TENTAR NOVAMENTE"));
    Command6 = BotaoPadrao(this, "Command6", QStringLiteral("CONSULTAR NFe"));
    Command3 = BotaoPadrao(this, "Command3", QStringLiteral("IMPRIMIR"));
    Command2 = BotaoPadrao(this, "Command2", QStringLiteral("ENVIAR EMAIL"));
    Command4 = BotaoPadrao(this, "Command4", QStringLiteral("SAIR"));

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Chave de Acesso"), this), 0, 0);
    g->addWidget(txtchave, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("N.Fiscal Nº"), this), 1, 0);
    g->addWidget(txtNF, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Serie"), this), 1, 2);
    g->addWidget(txtSerie, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("XML"), this), 2, 0);
    g->addWidget(txtarqxml, 2, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("TXT"), this), 3, 0);
    g->addWidget(txtarqtxt, 3, 1, 1, 3);
    g->addWidget(txtarqerr, 4, 1, 1, 3);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command6, Command3, Command2, Command4})
        botoes->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(List1, 1);
    v->addWidget(l_Ret);
    v->addWidget(lbltempo);
    v->addWidget(File1);
    v->addLayout(botoes);
    resize(720, 520);

    connect(Timer2, &QTimer::timeout, this, [this] {
        if (clk::TestClock* c = clk::TestClock::active(); c && c->FastTimers())
            c->Advance(1);
        Timer2_Timer();
    });
    connect(passos_, &QTimer::timeout, this, [this] {
        // The bounded waits count seconds: under fast timers each of their passes is one.
        if (etapa_ == Etapa::Arquivo || etapa_ == Etapa::Contingencia)
            if (clk::TestClock* c = clk::TestClock::active(); c && c->FastTimers())
                c->Advance(1);
        passo();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    // Log viewer, cache cleaning, export, remote support and the waiting panel of the copies.
    danfe::MontaFerramentas(*this);
}

frmnfe::~frmnfe()
{
    passos_->stop();
    Timer2->stop();
}

// ---- Life cycle ----------------------------------------------------------------------------

void frmnfe::Form_Load()
{
    ligaTimer2(false);
    IniciaAoAtivar = QStringLiteral("S");
    Command3->setEnabled(false);
    Command2->setEnabled(false);
    PastaPdf.clear();
    if (auto linhas = settings::Lines(Var.PastaDados, QStringLiteral("pastapdf.txt")); linhas && !linhas->isEmpty())
        PastaPdf = linhas->last().trimmed();
}

// The start runs on the first activation. Later activations come back from the windows the
// monitor opens itself (viewer, status query, print, e-mail), which set IniciaAoAtivar to "N"
// or leave the authorised XML listed, so they start nothing; a message box is no activation.
void frmnfe::Form_Activate() { Ativacao(); }

void frmnfe::Ativacao()
{
    File1->Refresh();
    if (File1->count() == 0 && IniciaAoAtivar == QLatin1String("S"))
        Command1_Click();
}

void frmnfe::Form_Unload(bool& cancel)
{
    (void)cancel;
    // Closed by the window's own close box: the emission ends as with "SAIR".
    if (!saindo_) {
        saindo_ = true;
        finaliza();
    }
    paraPassos();
    ligaTimer2(false);
}

void frmnfe::ligaTimer2(bool on)
{
    if (on) {
        if (!Timer2->isActive())
            Timer2->start(timersRapidos() ? 0 : 1000);
    } else {
        Timer2->stop();
    }
}

// ---- Timer: countdown and watch of the authorised XML --------------------------------------

void frmnfe::Timer2_Timer()
{
    if (Var.EmitirNfe == QLatin1String("N"))
        return;
    SegundosRestantes -= 1;
    lbltempo->setText(QStringLiteral("Aguarde.... ") + numeroSimples(SegundosRestantes)
                      + QStringLiteral(" Segundo(s) restante(s)...."));
    const auto semArquivo = [this] {
        Command1->setEnabled(true);
        Command3->setEnabled(false);
        Command2->setEnabled(false);
    };
    if (!arquivoListado()) {
        semArquivo();
        return;
    }
    Command1->setEnabled(false);
    Command3->setEnabled(true);
    Command2->setEnabled(true);
    // Off before printing, so that a print that waits is not started again underneath.
    ligaTimer2(false);
    QPointer<frmnfe> janela(this);
    Command3_Click();
    // A file that proved nothing prints nothing: the wait goes on as before it came, and the
    // answer still to come is recorded when it arrives.
    if (janela && !saindo_ && !arquivoListado()) {
        semArquivo();
        ligaTimer2(true);
    }
}

// Which file as it stands: written again by the monitor, it is read again.
static QString Assinatura(const QString& caminho)
{
    const QFileInfo f(fs::Resolve(caminho));
    return f.absoluteFilePath() + u'|' + QString::number(f.size()) + u'|' +
           QString::number(f.lastModified().toMSecsSinceEpoch());
}

void frmnfe::MostraPasta(const QString& pasta)
{
    pastaMostrada_ = pasta;
    mostraPasta();
}

void frmnfe::mostraPasta()
{
    File1->setNomes([pasta = pastaMostrada_](const QString& padrao) { return nfe::NomesParaMostrar(pasta, padrao); });
}

void frmnfe::RecusaArquivoListado()
{
    File1->Refresh();
    if (File1->count() > 0)
        arquivoRecusado_ = Assinatura(fs::Folder(pastaMostrada_) + File1->List(0));
}

bool frmnfe::arquivoListado()
{
    File1->Refresh();
    if (File1->count() == 0)
        return false;
    return arquivoRecusado_.isEmpty() || Assinatura(fs::Folder(pastaMostrada_) + File1->List(0)) != arquivoRecusado_;
}

// ---- Buttons ---------------------------------------------------------------------------------

void frmnfe::Command1_Click()
{
    // A new start replaces a wait still running: it always begins again from the batch stage.
    paraPassos();
    etapa_ = Etapa::Parado;
    ligaTimer2(true);
    Command3->setEnabled(false);
    Command2->setEnabled(false);

    const nfe::JanelaNota j = nfe::LeJanelaNota();
    const QString chave = j.aberta ? j.txtchave : txtchave->text();
    pastaMostrada_ = nfe::PastaMesAutorizados(Var.AnoMesNota);
    mostraPasta();
    File1->setPattern(chave + "-procNFe.xml");
    File1->Refresh();
    List1->clear();

    const QString modo = Var.ModoEmissao;
    if (modo == QLatin1String("1")) {
        AcompanhaTransmissao();
        return;  // the label is emptied when the follow-up ends
    }
    if (modo == QLatin1String("2")) {
        List1->addItem(QStringLiteral("Aguarde...Processando Dados para Contingencia...."));
        List1->addItem(QStringLiteral("GERANDO XML...."));
        List1->addItem(QStringLiteral("VALIDANDO XML...."));
        // A short bounded wait for the monitor to validate and sign the file.
        contagem_ = 10;
        iniciaPassos(Etapa::Contingencia);
        return;
    }
    if (modo == QLatin1String("3")) {
        if (fs::FileExists(nfe::ArquivoEmProcessamento(chave))) {
            List1->addItem(QStringLiteral("AGUARDE.... CONSULTANDO DADOS...."));
            IniciaAoAtivar = QStringLiteral("N");
            if (auto& consulta = nfe::Ganchos().consultarNfe)
                consulta(txtchave->text(), {QStringLiteral("### ATENÇÃO ###"),
                                            QStringLiteral("CLIQUE NO BOTÃO CONSULTAR NFe")});
            IniciaAoAtivar = QStringLiteral("N");
        } else {
            List1->addItem(QStringLiteral("ERRO AO EXECUTAR COMANDO....."));
            List1->addItem(QStringLiteral("CLIQUE NO BOTÃO TENTAR NOVAMENTE"));
        }
    }
    lbltempo->clear();
}

void frmnfe::Command6_Click()
{
    // Set before the query opens too, so that coming back from it starts nothing.
    IniciaAoAtivar = QStringLiteral("N");
    if (auto& consulta = nfe::Ganchos().consultarNfe)
        consulta(txtchave->text(), {});
    IniciaAoAtivar = QStringLiteral("N");
}

void frmnfe::Command3_Click()
{
    // A print waits on the command-file monitor and lets events run meanwhile; the watch of
    // the authorised XML, restarted when the result is recorded, must not start a second one
    // that would take the first one's answer.
    if (imprimindo_)
        return;
    auto& imprimir = nfe::Ganchos().imprimir;
    if (!imprimir)
        return;
    QPointer<frmnfe> janela(this);
    imprimindo_ = true;
    imprimir(*this);
    if (janela)
        imprimindo_ = false;
}

void frmnfe::Command2_Click()
{
    if (auto& email = nfe::Ganchos().enviarEmail)
        email(*this);
}

void frmnfe::Command4_Click()
{
    saindo_ = true;
    finaliza();
    Unload();
}

void frmnfe::finaliza()
{
    // An outcome read while its archive was still awaited is recorded from the answer read
    // before the window goes: that answer's file is gone, and nothing else would record it.
    if (etapa_ == Etapa::Arquivo)
        concluiRegistro();
    paraPassos();
    etapa_ = Etapa::Parado;
    Var.EmitirNfe = QStringLiteral("N");
    ligaTimer2(false);

    if (arquivoListado() && EmailEnviado != QLatin1String("S")) {
        if (Pergunta(QStringLiteral("DESEJA ENVIA NF-e NO E-MAIL DO CLIENTE AGORA?"))) {
            Command2_Click();
            EmailEnviado.clear();
        }
    }

    if (Var.ModoIntegracao == QLatin1String("I")) {
        Var.StatusRequisicao = QStringLiteral("P");
        File1->Refresh();
        const nfe::JanelaNota j = nfe::LeJanelaNota();
        const QString serie = j.aberta ? j.txtSerie : txtSerie->text();
        const QString numero = j.aberta ? j.txtnfnr : vb::Format(txtNF->text(), QStringLiteral("###############"));
        // Only an authorised XML that proved something tells the calling program "authorised".
        const int listados = arquivoListado() ? File1->count() : 0;
        for (int i = 0; i < listados; ++i) {
            File1->setCurrentRow(i);
            const QString prefixo = nfe::PrefixoRetorno(Var.SistemaChamador);
            if (!nfe::GravaRetornoChamador(prefixo, Var.IdRequisicao, serie, numero, QStringLiteral("A"))) {
                dlg::MsgBox(QStringLiteral("Erro! Não foi possível gravar o arquivo de retorno ") + prefixo
                                + Var.IdRequisicao + QStringLiteral(".txt para o programa chamador!"),
                            dlg::vbCritical, kAtencao);
                break;
            }
            Var.StatusRequisicao = QStringLiteral("A");
        }
    }
}

// ---- The follow-up ---------------------------------------------------------------------------

void frmnfe::AcompanhaTransmissao()
{
    paraPassos();
    ligaTimer2(true);
    SegundosRestantes = 60;
    lbltempo->setVisible(true);
    NumeroLote.clear();
    NumeroRecibo.clear();
    CodigoStatus.clear();
    digestoPedido_.clear();
    recibosAnteriores_.clear();
    l_Ret->setText(nfe::ArquivoLote(txtchave->text()));
    List1->addItem(QStringLiteral("Aguardando numero de lote..."));
    // What the hand-over put aside of an earlier request's answers under the key is shown first, once.
    const QString chave = txtchave->text();
    List1->addItems(NoRegistro([&](db::Database& b) { return nfe::estado::LinhasRespostasDaEmissao(b, chave); }));
    iniciaPassos(Etapa::Lote);
}

void frmnfe::iniciaPassos(Etapa etapa)
{
    etapa_ = etapa;
    // The first check as soon as the window is back in its event loop (the start runs from
    // the activation, which must not hold a viewer or a question open under it).
    passos_->start(0);
}

void frmnfe::paraPassos()
{
    passos_->stop();
}

void frmnfe::terminaAcompanhamento()
{
    paraPassos();
    etapa_ = Etapa::Parado;
    lbltempo->clear();
}

void frmnfe::passo()
{
    if (ocupado_ || etapa_ == Etapa::Parado || saindo_)
        return;
    // One check at a time: a question or viewer shown by a check holds the next one back.
    ocupado_ = true;
    passos_->stop();
    try {
        passoEtapa();
    } catch (const std::exception&) {
        // An unexpected failure ends the follow-up where it stands; the invoice stays pending.
        ligaTimer2(false);
        terminaAcompanhamento();
    }
    ocupado_ = false;
    if (etapa_ != Etapa::Parado && !saindo_)
        passos_->start(intervaloPasso(etapa_ == Etapa::Arquivo || etapa_ == Etapa::Contingencia));
}

void frmnfe::passoEtapa()
{
    switch (etapa_) {
    case Etapa::Lote:
        if (passoEspera())
            passoLote();
        break;
    case Etapa::Recibo:
        if (passoEspera())
            passoRecibo();
        break;
    case Etapa::Resultado:
        if (passoEspera())
            passoResultado();
        break;
    case Etapa::Arquivo:
        passoArquivo();
        break;
    case Etapa::Contingencia:
        passoContingencia();
        break;
    case Etapa::Parado:
        break;
    }
}

bool frmnfe::passoEspera()
{
    if (SegundosRestantes >= 1)
        return true;
    ligaTimer2(false);
    const int r = dlg::MsgBox(QStringLiteral("Tempo limite esgotado! Deseja Aguardar...."),
                              dlg::vbYesNo + dlg::vbQuestion, kAtencao);
    if (saindo_ || etapa_ == Etapa::Parado)
        return false;
    if (r != dlg::vbYes) {
        terminaAcompanhamento();
        return false;
    }
    SegundosRestantes = 60;
    ligaTimer2(true);
    return true;
}

// An answer file that is there but cannot be read or removed (still held by the monitor).
bool frmnfe::erro70()
{
    const int r = dlg::MsgBox(QStringLiteral("Falha! Erro 70! Tentar Novamente?"),
                              dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao);
    if (r == dlg::vbYes && !saindo_)
        return true;
    ligaTimer2(false);
    terminaAcompanhamento();
    return false;
}

bool frmnfe::apaga(const QString& caminho, const std::optional<nfe::estado::RespostaVista>& lido)
{
    // The owner removes it only while it is still as it was read: one written anew under the name
    // since is another answer, and stays for its reader.
    const auto visto = lido ? lido : nfe::estado::VistaDaResposta(caminho);
    if (!visto || nfe::estado::ApagaComoVista(*visto) || !nfe::estado::AindaComoVista(*visto))
        return true;
    erro70();  // on Yes the stage runs again from its check
    return false;
}

void frmnfe::passoLote()
{
    const QString chave = txtchave->text();
    const QString erro = nfe::ArquivoErroNfe(chave);
    const QString lote = nfe::ArquivoLote(chave);
    if (fs::FileExists(erro)) {  // the error answer wins over a batch answer
        // Still being written: read once whole.
        if (!erroInteiro_(erro))
            return;
        // Seen before it is read: only the report as read goes, never one the monitor writes anew
        // under the name meanwhile.
        const auto visto = nfe::estado::VistaDaResposta(erro);
        if (!visto)
            return;
        // Only what is shown of it is read: a report may be of any size, and still growing.
        const auto inicio = nfe::estado::LeInicioDoRelatorio(erro);
        if (!inicio) {
            erro70();
            return;
        }
        if (!nfe::estado::AindaComoVista(*visto))
            return;  // written anew as it was read: read again on the next turn
        // A report of this request (the monitor never sent it) ends its wait; one an earlier
        // request of the key owns is put aside as that one's, and the wait goes on.
        std::optional<nfe::estado::Entrega> entrega;
        const auto dono = NoRegistro([&](db::Database& b) -> std::optional<nfe::estado::DonoDoRelatorio> {
            entrega = nfe::estado::EntregaAbertaDaChave(b, chave);
            if (!entrega)
                return std::nullopt;
            if (entrega->lote.isEmpty() && fs::FileExists(lote))
                if (const auto l = nfe::LinhaDoLote(chave))
                    entrega->lote = nfe::CampoLote(*l);
            return nfe::estado::RelatorioDaEmissao(b, *entrega, inicio->texto, nfe::ArquivoPedidoNfe(chave));
        });
        if (dono && entrega && dono->dono == nfe::estado::DonoRelatorio::Anterior) {
            bool foi = false;
            try {
                foi = nfe::estado::PoeDeLadoRelatorioAnterior(db::OpenDatabase(settings::CaminhoDados()), *entrega, *dono,
                                                              *visto, inicio->texto);
            } catch (const db::DbError&) {
                return;  // read again on the next turn
            }
            if (!foi) {
                erro70();
                return;
            }
            contaRelatorioAnterior(*inicio);
        } else {
            const bool deste = dono && dono->dono == nfe::estado::DonoRelatorio::Este;
            if (deste)
                encerraEntrega(QStringLiteral("erro do monitor"));
            // Given to neither request that could own it: a copy is kept with this one's record
            // before the clerk reads it and it goes.
            else if (dono && entrega)
                NoRegistro([&](db::Database& b) {
                    nfe::estado::GuardaRespostaIncerta(b, QStringLiteral("nf_entregas"), entrega->id, erro, inicio->texto, true);
                });
            visualizaErro(erro, true, *visto);
            if (!deste)
                List1->addItem(QStringLiteral("O relatório de erro não traz o lote nem o digesto deste envio: a NF-e "
                                              "continua aguardando o retorno da SEFAZ. Consulte a situação (CONSULTAR "
                                              "NFe)."));
            return;
        }
    }
    // The signed request is read as soon as the monitor holds it: it may let it out of its
    // processing folder with the batch answer, before the authority answers.
    guardaDigestoPedido(false);
    if (!fs::FileExists(lote))
        return;
    const auto loteVisto = nfe::estado::VistaDaResposta(lote);
    const auto linha = nfe::LinhaDoLote(chave);
    if (!linha) {
        erro70();
        return;
    }
    const QString numero = nfe::CampoLote(*linha);
    if (!vb::IsNumeric(numero)) {
        const int r = dlg::MsgBox(QStringLiteral("Falha ao capturar numero do lote! Tentar novamente?"),
                                  dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao);
        if (r != dlg::vbYes) {
            ligaTimer2(false);
            terminaAcompanhamento();
        }
        return;
    }
    NumeroLote = numero;
    nfe::GuardaNumeroLido(chave, NumeroLote);
    NoRegistro([&](db::Database& b) { nfe::estado::GuardaLoteEntrega(b, chave, NumeroLote); });
    // Once the batch is numbered the monitor holds the request signed, as it was sent.
    guardaDigestoPedido();
    if (!apaga(lote, loteVisto))
        return;
    fs::DeleteFile(nfe::ArquivoLoteXml(chave));
    List1->addItem(QStringLiteral("Lote Gerado --> ") + NumeroLote);
    List1->addItem(QStringLiteral("Aguardando numero do recibo..."));
    l_Ret->clear();
    etapa_ = Etapa::Recibo;
}

void frmnfe::contaRelatorioAnterior(const nfe::estado::InicioDoRelatorio& relatorio)
{
    List1->addItem(QStringLiteral("Relatório de erro de um envio anterior desta chave (não é o retorno deste envio):"));
    // A report may be of any size: the list shows its start, cut, as every wait shows one. Charged to
    // the earlier request, it goes as every earlier request's answer goes: the clerk is told its size.
    List1->addItems(nfe::estado::TrechoDoRelatorio(relatorio.texto, relatorio.cortado() ? relatorio.tamanho : -1));
    List1->addItem(QStringLiteral("A NF-e continua aguardando o retorno deste envio. Em caso de dúvida, consulte a "
                                  "situação (CONSULTAR NFe)."));
}

void frmnfe::passoRecibo()
{
    const QString recibo = nfe::ArquivoRecibo(NumeroLote);
    if (!fs::FileExists(recibo)) {
        l_Ret->setText(recibo);
        return;
    }
    const auto reciboVisto = nfe::estado::VistaDaResposta(recibo);
    const auto linha = nfe::LinhaDoRecibo(NumeroLote);
    if (!linha) {
        erro70();
        return;
    }
    const QString numero = nfe::CampoRecibo(*linha);
    // An earlier request's receipt under the same batch number, left there: the new request's
    // own is awaited.
    if (recibosAnteriores_.contains(numero.trimmed())) {
        l_Ret->setText(recibo);
        return;
    }
    if (!vb::IsNumeric(numero)) {
        const int r = dlg::MsgBox(QStringLiteral("Falha ao capturar numero do recibo! Tentar Novamente?"),
                                  dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, numero);
        if (r != dlg::vbYes) {
            ligaTimer2(false);
            terminaAcompanhamento();
        }
        return;
    }
    NumeroRecibo = numero;
    nfe::GuardaNumeroLido(txtchave->text(), NumeroRecibo);
    guardaDigestoPedido();
    if (!apaga(recibo, reciboVisto))
        return;
    fs::DeleteFile(nfe::ArquivoReciboTxt(NumeroLote));
    List1->addItem(QStringLiteral("Recibo gerado --> ") + NumeroRecibo);
    List1->addItem(QStringLiteral("Aguardando retorno sefaz.."));
    l_Ret->setText(nfe::ArquivoResultado(NumeroRecibo));
    etapa_ = Etapa::Resultado;
}

void frmnfe::passoResultado()
{
    const QString resultado = nfe::ArquivoResultado(NumeroRecibo);
    if (!fs::FileExists(resultado)) {
        l_Ret->setText(resultado);
        return;
    }
    const auto visto = nfe::estado::VistaDaResposta(resultado);
    if (!visto)
        return;  // still empty: read again
    const auto linha = nfe::LinhaDoResultado(NumeroRecibo);
    if (!linha) {
        erro70();
        return;
    }
    const QStringList campos = nfe::CamposResultado(*linha);
    if (campos.size() < 2)
        return;  // not complete yet: read again
    // Which request the answer belongs to, by the digest its protocol echoes.
    guardaDigestoPedido();
    std::optional<bool> deste;
    if (campos.at(1).left(3) == QLatin1String("104")) {
        const auto bytes = nfe::Resultado(NumeroRecibo);
        const auto protocolo = bytes ? nfe::estado::LeProtocolo(*bytes, nfe::ChavesDaNota(txtchave->text()))
                                     : std::nullopt;
        if (protocolo) {
            deste = nfe::estado::ProtocoloDoPedido(*protocolo, digestoPedido_);
            if (deste == false) {
                ignoraResultadoAnterior(protocolo->status);
                return;
            }
        }
    }
    if (campos.at(1).left(3) != QLatin1String("104")) {
        ligaTimer2(false);
        l_Ret->setText(origemResposta(false));
        // The batch was refused whole: its request was not taken.
        encerraEntrega(QStringLiteral("lote rejeitado ") + campos.at(1).left(3), true);
        visualizaErro(resultado, false, *visto);
        return;
    }
    if (campos.size() < 3)
        return;
    ligaTimer2(false);
    CodigoStatus = campos.at(2).left(3);
    const QString status = CodigoStatus.trimmed();
    const bool autorizada = nfe::StatusAutorizada(status);
    if (!autorizada && !nfe::StatusDenegada(status)) {
        l_Ret->setText(origemResposta(deste.value_or(false)) + QStringLiteral(": status ") + status);
        // Refused: the request is out no longer. A duplicate says the authority holds the NF-e:
        // its outcome is still to be recorded (CONSULTAR NFe).
        if (!nfe::estado::StatusDuplicidade(status))
            encerraEntrega(QStringLiteral("rejeição ") + status, true);
        visualizaErro(resultado, false, *visto);
        return;
    }
    // What is recorded is what this answer's protocol says: it is kept before its file goes.
    resultado_ = nfe::Resultado(NumeroRecibo).value_or(QByteArray());
    if (!apaga(resultado, visto))
        return;
    fs::DeleteFile(nfe::ArquivoResultadoTxt(NumeroRecibo));
    nfe::EsqueceNumerosLidos(txtchave->text());
    List1->addItem(QStringLiteral("Retorno da sefaz obtido..."));
    List1->addItem(origemResposta(deste.value_or(false)));
    List1->addItem(autorizada ? QStringLiteral("NF-e AUTORIZADA!") : QStringLiteral("NF-e DENEGADA!"));
    l_Ret->clear();
    registraResultado();
}

void frmnfe::guardaDigestoPedido(bool doRegistro)
{
    if (!digestoPedido_.isEmpty())
        return;
    const QString chave = txtchave->text();
    digestoPedido_ = nfe::DigestoPedidoAssinado(chave);
    if (!digestoPedido_.isEmpty()) {
        NoRegistro([&](db::Database& b) { nfe::estado::GuardaDigestoEntrega(b, chave, digestoPedido_); });
        return;
    }
    if (!doRegistro)
        return;
    // Out of the processing folder already: the digest kept when it was there.
    digestoPedido_ = NoRegistro([&](db::Database& b) -> QString {
        const auto e = nfe::estado::EntregaAbertaDaChave(b, chave);
        return e ? e->digesto : QString();
    });
}

void frmnfe::encerraEntrega(const QString& desfecho, bool recusada)
{
    const QString chave = txtchave->text();
    NoRegistro([&](db::Database& b) {
        // Refused by the authority, the request is never authorised after: its copy goes.
        if (recusada)
            nfe::estado::EsqueceCopiasDaChave(b, chave);
        nfe::estado::EncerraEntregasDaChave(b, chave, desfecho);
    });
}

QString frmnfe::origemResposta(bool deste) const
{
    const QString numeros = QStringLiteral("lote %1, recibo %2").arg(NumeroLote.trimmed(), NumeroRecibo.trimmed());
    return deste ? QStringLiteral("Retorno deste envio (%1)").arg(numeros) : QStringLiteral("Retorno do %1").arg(numeros);
}

void frmnfe::ignoraResultadoAnterior(const QString& status)
{
    List1->addItem(QStringLiteral("Retorno de um envio anterior ignorado (recibo %1, status %2)")
                       .arg(NumeroRecibo.trimmed(), status));
    recibosAnteriores_ << NumeroRecibo.trimmed();
    NumeroRecibo.clear();
    List1->addItem(QStringLiteral("Aguardando numero do recibo deste envio..."));
    l_Ret->setText(nfe::ArquivoRecibo(NumeroLote));
    etapa_ = Etapa::Recibo;
}

void frmnfe::visualizaErro(const QString& caminho, bool erroLote, const nfe::estado::RespostaVista& lido)
{
    IniciaAoAtivar = QStringLiteral("N");
    frmNfe_Erro viewer(this);
    viewer.Load();
    viewer.WB->Navigate(caminho);
    dlg::ShowModal(&viewer);
    // Recorded before it was shown; it goes only as it was read: one the monitor wrote anew while
    // the clerk read it is another answer, left for the next reading.
    nfe::estado::ApagaComoVista(lido);
    if (erroLote) {
        lbltempo->clear();
        ligaTimer2(false);
    } else {
        fs::DeleteFile(nfe::ArquivoResultadoTxt(NumeroRecibo));
    }
    List1->clear();
    terminaAcompanhamento();
}

// ---- Outcome recording -----------------------------------------------------------------------

void frmnfe::registraResultado()
{
    const QString status = CodigoStatus.trimmed();
    if (nfe::StatusAutorizada(status)) {
        if (!arquivoListado()) {
            // The archive is written by the monitor at the same moment: wait for it, bounded.
            aguardaDenegada_ = false;
            contagem_ = 60;
            etapa_ = Etapa::Arquivo;
            return;
        }
    } else if (!fs::FileExists(nfe::ArquivoDenegado(Var.AnoMesNota, txtchave->text()))) {
        aguardaDenegada_ = true;
        contagem_ = 60;
        etapa_ = Etapa::Arquivo;
        return;
    }
    concluiRegistro();
}

void frmnfe::passoArquivo()
{
    bool pronto;
    if (aguardaDenegada_) {
        pronto = fs::FileExists(nfe::ArquivoDenegado(Var.AnoMesNota, txtchave->text()));
        if (!pronto)
            dlg::Beep();
    } else {
        pronto = arquivoListado();
    }
    if (!pronto && --contagem_ <= 0) {
        const int r = dlg::MsgBox(QStringLiteral("Tempo limite esgotado! Deseja Aguardar...."),
                                  dlg::vbYesNo + dlg::vbQuestion, kAtencao);
        if (saindo_ || etapa_ == Etapa::Parado)
            return;
        if (r == dlg::vbYes) {
            contagem_ = 60;
            return;
        }
        if (!aguardaDenegada_) {
            // The authority's authorisation is known from the result read (whose file is gone by
            // now): it is recorded, its protocol kept by the owner; the DANFE and the e-mail are
            // made from the authorised XML, which the monitor has not filed.
            if (concluiRegistro())
                dlg::MsgBox(QStringLiteral("Atenção! A NF-e foi autorizada e o resultado foi gravado, mas o XML autorizado "
                                           "não foi encontrado na pasta de autorizados: a DANFE e o e-mail aguardam o "
                                           "arquivo do monitor."),
                            dlg::vbExclamation, kAtencao);
            return;
        }
        pronto = true;  // the authority's denial is known: it is recorded without the copy
    }
    if (pronto)
        concluiRegistro();
}

bool frmnfe::concluiRegistro()
{
    etapa_ = Etapa::Parado;
    const QString status = CodigoStatus.trimmed();
    const bool autorizada = nfe::StatusAutorizada(status);
    QString arquivo;
    if (autorizada) {
        // A listed file that proved nothing is no proof: the result answer read is.
        if (arquivoListado()) {
            File1->setCurrentRow(0);
            arquivo = fs::Folder(pastaMostrada_) + File1->List(0);
        }
    } else {
        dlg::MsgBox(QStringLiteral("ATENÇÃO!!!! NOTA FISCAL FOI DENEGADA!"), dlg::vbCritical + dlg::vbOKOnly,
                    QStringLiteral("ATENÇÃO"));
        arquivo = nfe::ArquivoDenegado(Var.AnoMesNota, txtchave->text());
    }
    const nfe::JanelaNota j = nfe::LeJanelaNota();
    std::optional<nfe::estado::Cliente> cliente;
    if (j.aberta)
        cliente = nfe::estado::Cliente{j.txtCdCli, j.txtNmCli};
    nfe::estado::Registro gravado;
    for (;;) {
        try {
            const auto banco = db::OpenDatabase(settings::CaminhoDados());
            // The filed archive is the proof; without it (a denied copy that never came), the
            // result answer this follow-up read.
            gravado = !arquivo.isEmpty() && fs::FileExists(arquivo)
                          ? nfe::estado::RegistraProtocolo(banco, txtSerie->text(), txtNF->text(), arquivo, cliente)
                          : nfe::estado::RegistraProtocoloLido(banco, txtSerie->text(), txtNF->text(), resultado_,
                                                               nfe::ArquivoResultado(NumeroRecibo), cliente,
                                                               digestoPedido_);
            break;
        } catch (const db::DbError& e) {
            if (e.kind() == db::ErrorKind::Locked) {
                if (erro70())
                    continue;
                return false;
            }
            dlg::MsgBox(QStringLiteral("Erro! Não foi possível gravar o resultado da NF-e: ") + e.message(),
                        dlg::vbCritical, kAtencao);
            terminaAcompanhamento();
            return false;
        }
    }
    // The answer files are gone by now: an outcome that found nowhere to go is told, with
    // what the clerk needs to set it right.
    const QString desfecho = autorizada ? QStringLiteral("AUTORIZADA") : QStringLiteral("DENEGADA");
    const QString nota = QStringLiteral("NF-e %1 serie %2").arg(vb::Trim(txtNF->text()), vb::Trim(txtSerie->text()));
    if (!gravado.notaEncontrada) {
        List1->addItem(QStringLiteral("ERRO AO GRAVAR O RESULTADO!"));
        dlg::MsgBox(QStringLiteral("Erro! A %1 foi %2 pela SEFAZ (status %3), mas a nota não foi encontrada no banco "
                                   "de dados: o resultado não foi gravado!\r\nChave: %4")
                        .arg(nota, desfecho, status, txtchave->text()),
                    dlg::vbCritical, kAtencao);
        terminaAcompanhamento();
        return false;
    }
    if (!gravado.gravado && !gravado.recusa.isEmpty()) {
        // The answer read does not prove the outcome for this company: nothing is recorded.
        List1->addItem(QStringLiteral("ERRO AO GRAVAR O RESULTADO!"));
        dlg::MsgBox(QStringLiteral("Erro! O resultado da %1 não foi gravado: %2\r\nA NF-e ficará pendente; consulte a "
                                   "sua situação (CONSULTAR NFe).\r\nChave: %3")
                        .arg(nota, gravado.recusa, txtchave->text()),
                    dlg::vbCritical, kAtencao);
        terminaAcompanhamento();
        return false;
    }
    if (autorizada)
        Var.NfeProcessada = QStringLiteral("S");
    if (!gravado.aviso.isEmpty()) {
        try {
            nfe::AvisaDesfechosTardios(db::OpenDatabase(settings::CaminhoDados()));
        } catch (const db::DbError&) {
            // Kept for the next window that looks.
        }
    }
    if (gravado.gravado && !autorizada) {
        try {
            nfe::AvisaLiberacoesPendentes(db::OpenDatabase(settings::CaminhoDados()));
        } catch (const db::DbError&) {
            // The data file just written cannot be opened again: the start names what waits.
        }
    }
    if (gravado.gravado && !gravado.controleEncontrado)
        dlg::MsgBox(QStringLiteral("Atenção! A %1 foi gravada como %2, mas o seu número não foi encontrado no controle "
                                   "de numeração.")
                        .arg(nota, desfecho),
                    dlg::vbExclamation, kAtencao);
    if (!Timer2->isActive())
        ligaTimer2(true);
    if (arquivoListado()) {
        Command3->setEnabled(true);
        Command2->setEnabled(true);
    }
    terminaAcompanhamento();
    return autorizada && gravado.gravado;
}

void frmnfe::passoContingencia()
{
    const nfe::JanelaNota j = nfe::LeJanelaNota();
    const QString chave = j.aberta ? j.txtchave : txtchave->text();
    if (fs::FileExists(nfe::ArquivoValidado(chave))) {
        List1->addItem(QStringLiteral("ASSINANDO XML...."));
        List1->addItem(QStringLiteral("PROCESSO DE EMISSÃO EM CONTINGENCIA CONCLUIDO COM SUCESSO...."));
        etapa_ = Etapa::Parado;
        File1->setPattern(chave + "-nfe.xml");
        pastaMostrada_ = nfe::PastaValidado();
        mostraPasta();
        File1->Refresh();
        Command3->setEnabled(true);
        lbltempo->clear();
        return;
    }
    if (--contagem_ > 0)
        return;
    etapa_ = Etapa::Parado;
    List1->addItem(QStringLiteral("ERRO NO PROCESSO DE EMISSÃO..."));
    Command3->setEnabled(false);
}
