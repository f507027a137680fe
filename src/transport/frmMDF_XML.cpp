#include "transport/frmMDF_XML.h"

#include "invoice/controle_dados.h"
#include "nfe/danfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "platform/clock.h"
#include "platform/countdown.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "registers/fiscal_comum.h"
#include "shell/variaveis.h"
#include "transport/estado_mdfe.h"
#include "transport/manifesto.h"
#include "transport/mdfe_xml.h"
#include "transport/mdfe_impressao.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kAtencao = QStringLiteral("Atenção");

}  // namespace

frmMDF_XML::frmMDF_XML(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmMDF_XML"));
    setWindowTitle(QStringLiteral("MDF-e"));
    auto* v = new QVBoxLayout(this);
    auto rotulo = [this, v](const char* nome) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        v->addWidget(l);
        return l;
    };
    Label1 = rotulo("Label1");
    Label2 = rotulo("Label2");
    Label3 = rotulo("Label3");
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMinimumSize(520, 200);
    v->addWidget(List1);
    txtMotivo = new QLineEdit(this);
    txtMotivo->setObjectName(QStringLiteral("txtMotivo"));
    txtMotivo->setReadOnly(true);
    v->addWidget(txtMotivo);
    Label4 = rotulo("Label4");
    Label4->setVisible(false);
    File1 = new ListaArquivos(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setVisible(false);
    File2 = new ListaArquivos(this);
    File2->setObjectName(QStringLiteral("File2"));
    File2->setVisible(false);
    auto* botoes = new QHBoxLayout;
    Command2 = new QPushButton(QStringLiteral("Imprimir"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setEnabled(false);
    Command1 = new QPushButton(QStringLiteral("Sair"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    botoes->addStretch();
    botoes->addWidget(Command2);
    botoes->addWidget(Command1);
    v->addLayout(botoes);
    Timer2 = new QTimer(this);
    connect(Timer2, &QTimer::timeout, this, [this] {
        if (clk::TestClock* c = clk::TestClock::active(); c && c->FastTimers())
            c->Advance(1);
        Timer2_Timer();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

frmMDF_XML::~frmMDF_XML() = default;

void frmMDF_XML::Form_Load()
{
    Label4->setText(mdfe::TextoContagem(60));
    File1->setNomes([](const QString& padrao) { return nfe::NomesParaMostrar(Var.PastaRetorno, padrao); });
    File1->setPattern(QStringLiteral("*.*"));
    Label1->setText(QStringLiteral("Serie.:") + Var.SerieDocumento + QStringLiteral(" MDF-e Numero.:") + Var.NumeroDocumento);
    List1->clear();
    mdfe::PedidoMdfe p;
    p.serie = Var.SerieDocumento;
    p.numero = Var.NumeroDocumento;
    p.modo = Var.ModoGeracaoXml;
    p.ambiente = Var.Ambiente;
    p.horarioVerao = Var.HorarioVerao;
    p.agora = clk::Time();
    mdfe::ResultadoMdfe r;
    try {
        auto banco = saida::BancoDados();
        if (!mdfe::LeCabecalho(*banco, p.serie, p.numero)) {
            dlg::MsgBox(QStringLiteral("Erro! CTe inexistente!"), dlg::vbCritical, kAtencao);
            Var.ProcessoConcluido = QStringLiteral("N");
            return;
        }
        r = mdfe::GeraXmlMdfe(*banco, p, [this](const QString& linha) {
            List1->addItem(linha);
            QCoreApplication::processEvents();
        });
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    if (!r.chave.isEmpty()) {
        chave_ = r.chave;
        File2->setPath(r.pastaMes);
        File2->setPattern(mdfe::ArquivoAutorizado(chave_));
        File2->Refresh();
        Label2->setText(QStringLiteral("Chave:") + chave_);
    }
    if (!r.ok) {
        List1->addItem(r.erro);
        dlg::MsgBox(r.erro, dlg::vbCritical, kAtencao);
        return;
    }
    Var.CaminhoArquivo = r.caminho;
    Label3->setText(QStringLiteral("Arq.:") + r.caminho);
    xmlGerado_ = true;
}

void frmMDF_XML::Form_Activate()
{
    const QString modo = Var.ModoGeracaoXml;
    if (modo == QLatin1String("N")) {
        if (!xmlGerado_)
            return;
        const clk::TestClock* c = clk::TestClock::active();
        Timer2->start(c && c->FastTimers() ? 0 : 1000);
        AguardaRetornoMdfe();
        return;
    }
    if (modo != QLatin1String("R") && xmlGerado_) {
        Timer2->stop();
        mdfe::ImprimeDamdfe(Var.CaminhoArquivo);
    }
    Unload();
}

bool frmMDF_XML::copiaArquivada()
{
    File2->Refresh();
    return File2->ListCount() > 0 && registraAutorizacao(fs::Join(File2->Path(), File2->List(0)));
}

frmMDF_XML::Resposta frmMDF_XML::respostaChegou()
{
    if (saindo_)
        return Resposta::Saida;
    // Read while the monitor holds the request: it lets it go once it has answered.
    guardaDigestoMdfe();
    const QString pasta = fs::Folder(Var.PastaRetorno);
    // The error report is taken before the answer; the monitor writes it in place, so it is
    // read once its size settles. One another request could own is put aside by the owner, and
    // the answer is looked for.
    const QString erro = pasta + mdfe::ArquivoErroResposta(chave_);
    if (fs::FileExists(erro)) {
        if (!erroCompleto_(erro))
            return Resposta::Nenhuma;
        const auto visto = nfe::estado::VistaDaResposta(erro);
        if (visto && !relatorioDeOutroEnvio(erro)) {
            // Written anew while its owner read it: another report, offered again next turn.
            return nfe::estado::AindaComoVista(*visto) ? Resposta::Erro : Resposta::Nenhuma;
        }
    }
    const QString retorno = pasta + mdfe::ArquivoResposta(chave_);
    if (fs::FileExists(retorno)) {
        // An answer still being written does not parse yet.
        xml::Document d;
        if (nfe::CarregaResposta(d, retorno))
            return retornoAnterior(retorno) ? Resposta::Nenhuma : Resposta::Retorno;
    }
    // The authorised copy says all the answer would (found and recorded by the watch).
    if (Var.ProcessoConcluido == QLatin1String("S"))
        return Resposta::Copia;
    return Resposta::Nenhuma;
}

bool frmMDF_XML::relatorioDeOutroEnvio(const QString& erro)
{
    const bool outro = transporte::RespostaDeOutroPedido(
        [&] { return mdfe::DescartaRelatorioAnterior(*saida::BancoDados(), chave_, erro); });
    transporte::MostraRespostasDoDocumento(*saida::BancoDados(), List1, chave_);
    return outro;
}

void frmMDF_XML::AguardaRetornoMdfe()
{
    txtMotivo->clear();
    Var.ProcessoConcluido = QStringLiteral("N");
    List1->addItem(QStringLiteral("Validando e Assinando XML...."));
    // What the hand-over put aside of an earlier request's answers is shown first.
    transporte::MostraRespostasDoDocumento(*saida::BancoDados(), List1, chave_);
    QCoreApplication::processEvents();
    Label4->setText(mdfe::TextoContagem(60));
    Label4->setVisible(true);
    Resposta chegou = Resposta::Nenhuma;
    aguardando_ = true;
    const bool respondeu = clk::WaitWithCountdown(
        [&] {
            File1->Refresh();
            chegou = respostaChegou();
            return chegou != Resposta::Nenhuma;
        },
        [] {
            return dlg::MsgBox(QStringLiteral("Tempo esgotado! Deseja Aguardar?"),
                               dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao) == dlg::vbYes;
        },
        Label4, mdfe::TextoContagem);
    aguardando_ = false;
    Label4->setVisible(false);
    if (!respondeu) {
        List1->addItem(QStringLiteral("Interrompido pelo usuário..."));
        return;
    }
    const QString pasta = fs::Folder(Var.PastaRetorno);
    if (chegou == Resposta::Erro)
        leErro(pasta + mdfe::ArquivoErroResposta(chave_));
    else if (chegou == Resposta::Retorno)
        leRetorno(pasta + mdfe::ArquivoResposta(chave_));
    QCoreApplication::processEvents();
    if (saindo_)
        Unload();
}

void frmMDF_XML::guardaDigestoMdfe()
{
    if (!digestoPedido_.isEmpty() || chave_.isEmpty())
        return;
    // The digest of what this transmission handed over, as the owner recorded it: the tie holds
    // whatever the monitor does with its copy.
    if (Var.ModoGeracaoXml == QLatin1String("N") && xmlGerado_) {
        try {
            if (const auto e = mdfe::PedidoPendente(*saida::BancoDados(), chave_); e && !e->digesto.isEmpty()) {
                digestoPedido_ = e->digesto;
                return;
            }
        } catch (const db::DbError&) {
            // read from the monitor's copy below
        }
    }
    // Still in the send folder: the monitor has not signed it yet (and may hold an earlier one).
    if (!Var.PastaEnvio.isEmpty() && fs::FileExists(fs::Folder(Var.PastaEnvio) + mdfe::ArquivoPedido(chave_)))
        return;
    digestoPedido_ = nfe::DigestoPedidoAssinado(chave_, mdfe::ArquivoPedido(chave_), QStringLiteral("MDFe"));
}

bool frmMDF_XML::retornoAnterior(const QString& caminho)
{
    guardaDigestoMdfe();
    // Read before the owner is asked: an earlier request's refusal goes once charged to it.
    const auto p = nfe::estado::LeProtocoloArquivado(caminho, {chave_}, QStringLiteral("chMDFe"));
    xml::Document d;
    const QString recibo = nfe::CarregaResposta(d, caminho) ? d.SelectSingleNode(QStringLiteral("//nRec")).text().trimmed() : QString();
    // Whose it is, the owner tells by the digest it names: one two requests could own is kept and
    // shown labelled; a database error asks again on the next turn.
    auto dono = transporte::DonoDaResposta::Este;
    if (!transporte::RespostaDeOutroPedido([&] {
            dono = mdfe::DonoDaRespostaDoEnvio(*saida::BancoDados(), chave_, caminho, digestoPedido_);
            return dono != transporte::DonoDaResposta::Este;
        }))
        return false;
    if (dono != transporte::DonoDaResposta::Anterior) {
        transporte::MostraRespostasDoDocumento(*saida::BancoDados(), List1, chave_);
        return true;
    }
    if (p && !digestosAnteriores_.contains(p->digVal)) {
        digestosAnteriores_ << p->digVal;
        List1->addItem(recibo.isEmpty()
                           ? QStringLiteral("Retorno de um envio anterior ignorado (status %1)").arg(p->status)
                           : QStringLiteral("Retorno de um envio anterior ignorado (recibo %1, status %2)")
                                 .arg(recibo, p->status));
        List1->addItem(QStringLiteral("Aguardando o retorno deste envio..."));
    }
    return true;
}

void frmMDF_XML::leRetorno(const QString& caminho)
{
    const auto visto = nfe::estado::VistaDaResposta(caminho);
    xml::Document d;
    if (!nfe::CarregaResposta(d, caminho)) {
        List1->addItem(QStringLiteral("Falha ao ler xml de retorno"));
        return;
    }
    // The manifest's own status is in its protocol; a batch answer carries the batch's first.
    xml::Node status = d.SelectSingleNode(QStringLiteral("//infProt/cStat"));
    xml::Node motivo = d.SelectSingleNode(QStringLiteral("//infProt/xMotivo"));
    if (status.isNull()) {
        status = d.SelectSingleNode(QStringLiteral("//cStat"));
        motivo = d.SelectSingleNode(QStringLiteral("//xMotivo"));
    }
    if (status.isNull()) {
        List1->addItem(QStringLiteral("Falha ao ler xml de retorno - falha no arquivo"));
        dlg::MsgBox(QStringLiteral("Retorno sem o código de status (cStat): ") + caminho, dlg::vbOKOnly);
        return;
    }
    const QString cStat = status.text().trimmed();
    const QString xMotivo = motivo.isNull() ? QString() : motivo.text();
    const QString recibo = d.SelectSingleNode(QStringLiteral("//nRec")).text().trimmed();
    guardaDigestoMdfe();
    const bool deste =
        transporte::ProtocoloDoPedidoAssinado(caminho, QStringLiteral("chMDFe"), chave_, digestoPedido_).value_or(false);
    QString origem = deste ? QStringLiteral("Retorno deste envio") : QStringLiteral("Retorno do recibo ") + recibo;
    if (deste && !recibo.isEmpty())
        origem += QStringLiteral(" (recibo %1)").arg(recibo);
    // Recorded from the answer's protocol for this manifest before the answer goes; a refusal of
    // this request ends its wait.
    bool anotado = false;
    if (cStat == QLatin1String("100"))
        anotado = registraAutorizacao(caminho);
    else
        transporte::AnotaNoDono([&] {
            mdfe::RegistraRespostaSemDesfecho(*saida::BancoDados(), chave_, transporte::kPedidoDocumento, cStat);
            anotado = true;
        });
    // Not recorded, it stays for the owner's next reading; written anew meanwhile, for its reader.
    if (anotado && visto)
        nfe::estado::ApagaComoVista(*visto);
    resultado_ = cStat;
    List1->addItem(cStat);
    if (cStat == QLatin1String("100"))
        List1->addItem(xMotivo);
    if (deste || !recibo.isEmpty())
        List1->addItem(origem);
    txtMotivo->setText(xMotivo);
}

void frmMDF_XML::leErro(const QString& caminho)
{
    // The monitor never sent the request: the manifest waits no more.
    List1->addItems(transporte::RelatorioDaEspera(
        caminho, [&] { mdfe::RegistraRespostaSemDesfecho(*saida::BancoDados(), chave_, transporte::kPedidoDocumento, {}); }));
}

bool frmMDF_XML::registraAutorizacao(const QString& arquivo)
{
    // What the protocol says of this manifest, never a file's name: an empty, cut, refused or
    // another key's copy records nothing.
    try {
        auto banco = saida::BancoDados();
        if (mdfe::RegistraAutorizacao(*banco, Var.SerieDocumento, Var.NumeroDocumento, chave_, arquivo, digestoPedido_))
            return true;
        // Authorised by the protocol but without its number box: the header is recorded all the same.
        if (mdfe::EstadoDoManifesto(*banco, Var.SerieDocumento, Var.NumeroDocumento) == mdfe::Estado::Autorizado) {
            dlg::MsgBox(QStringLiteral("Erro! Ao mudar o status do CTe!"), dlg::vbExclamation, kAtencao);
            return true;
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    return false;
}

void frmMDF_XML::Timer2_Timer()
{
    // A month folder the monitor has not made yet simply lists nothing.
    if (!copiaArquivada())
        return;
    Var.ProcessoConcluido = QStringLiteral("S");
    Command2->setEnabled(true);
    Command2_Click();
}

void frmMDF_XML::Command2_Click()
{
    Timer2->stop();
    File2->Refresh();
    if (File2->ListCount() == 0)
        return;
    const QString arquivo = fs::Join(File2->Path(), File2->List(0));
    mdfe::ImprimeDamdfe(arquivo);
}

void frmMDF_XML::Command1_Click() { Unload(); }

void frmMDF_XML::Form_Unload(bool& cancel)
{
    // The wait must not outlive the window: it is ended first, and the window closes after it.
    if (aguardando_) {
        saindo_ = true;
        cancel = true;
        return;
    }
    Timer2->stop();
}
