#include "transport/frmCTE_GeraXML.h"

#include "invoice/controle_dados.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "platform/clock.h"
#include "platform/countdown.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_resposta.h"
#include "transport/cte_xml.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"
#include "transport/mdfe_xml.h"
#include "transport/frmCTe_EMSS.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The observation of the entry window that handed the CT-e over, when it is open.
std::optional<QString> ObservacaoDaEntrada()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<frmCTe_EMSS*>(w); e && e->isVisible())
            return e->txtObs->text();
    return std::nullopt;
}

}  // namespace

frmCTE_GeraXML::frmCTE_GeraXML(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmCTE_GeraXML"));
    setWindowTitle(QStringLiteral("Criando XML"));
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
    Label4 = rotulo("Label4");
    Label4->setVisible(false);
    File1 = new ListaArquivos(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setVisible(false);
    File2 = new ListaArquivos(this);
    File2->setObjectName(QStringLiteral("File2"));
    File2->setVisible(false);
    auto* botoes = new QHBoxLayout;
    Command3 = new QPushButton(QStringLiteral("Suporte Remoto"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command2 = new QPushButton(QStringLiteral("Imprimir"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setEnabled(false);
    Command1 = new QPushButton(QStringLiteral("Sair"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    botoes->addWidget(Command3);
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

frmCTE_GeraXML::~frmCTE_GeraXML() = default;

void frmCTE_GeraXML::Form_Load()
{
    Label4->setText(mdfe::TextoContagem(60));
    File1->setNomes([](const QString& padrao) { return nfe::NomesParaMostrar(Var.PastaRetorno, padrao); });
    File1->setPattern(QStringLiteral("*.*"));
    Label1->setText(QStringLiteral("Serie.:") + Var.SerieDocumento + QStringLiteral(" CT-e Numero.:") + Var.NumeroDocumento);
    List1->clear();
    cte::PedidoCte p;
    p.serie = Var.SerieDocumento;
    p.numero = Var.NumeroDocumento;
    p.modo = Var.ModoGeracaoXml;
    p.ambiente = Var.Ambiente;
    p.horarioVerao = Var.HorarioVerao;
    p.agora = clk::Time();
    p.dataAnulacao = cte::DataDeclaracaoAnulacao;
    p.observacao = ObservacaoDaEntrada();
    cte::ResultadoCte r;
    try {
        auto banco = cte::BancoCte();
        r = cte::GeraXmlCte(*saida::BancoDados(), *banco, p, [this](const QString& linha) {
            List1->addItem(linha);
            QCoreApplication::processEvents();
        });
    } catch (const db::DbError& e) {
        Var.ProcessoConcluido = QStringLiteral("N");
        fiscal::MostraErro(e);
        return;
    }
    if (!r.chave.isEmpty()) {
        chave_ = r.chave;
        File2->setPath(r.pastaMes);
        File2->setPattern(cte::ArquivoAutorizadoCte(chave_));
        File2->Refresh();
        Label2->setText(QStringLiteral("Chave:") + chave_);
    }
    if (!r.ok) {
        Var.ProcessoConcluido = QStringLiteral("N");
        List1->addItem(r.erro);
        dlg::MsgBox(r.erro, dlg::vbCritical, dlg::kAtencao);
        return;
    }
    Var.CaminhoArquivo = r.caminho;
    Label3->setText(QStringLiteral("Arq.:") + r.caminho);
    xmlGerado_ = true;
}

void frmCTE_GeraXML::Form_Activate()
{
    const QString modo = Var.ModoGeracaoXml;
    if (modo == QLatin1String("N")) {
        if (!xmlGerado_)
            return;
        const clk::TestClock* c = clk::TestClock::active();
        Timer2->start(c && c->FastTimers() ? 0 : 1000);
        TransmiteCte();
        return;
    }
    if (modo == QLatin1String("S") && xmlGerado_)
        imprime(Var.CaminhoArquivo);
    Unload();
}

bool frmCTE_GeraXML::inteira(const QString& caminho)
{
    // One that never parses is whole too once it stood: read, and found unreadable.
    if (caminho.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) && nfe::estado::XmlInteiro(caminho))
        return true;
    return completo_(caminho);
}

frmCTE_GeraXML::Chegada frmCTE_GeraXML::aguarda(const QString& resposta, const QStringList& erros,
                                                const std::function<bool(const QString&)>& aceita, QString* erroChegado,
                                                const std::function<bool(const QString&)>& deOutro)
{
    Chegada chegou = Chegada::Interrompido;
    aguardando_ = true;
    Label4->setText(mdfe::TextoContagem(60));
    Label4->setVisible(true);
    const bool respondeu = clk::WaitWithCountdown(
        [&] {
            File1->Refresh();
            if (saindo_) {
                chegou = Chegada::Saida;
                return true;
            }
            if (fs::FileExists(resposta) && inteira(resposta) && (!aceita || aceita(resposta))) {
                chegou = Chegada::Resposta;
                return true;
            }
            for (const QString& erro : erros) {
                if (fs::FileExists(erro) && inteira(erro)) {
                    const auto visto = nfe::estado::VistaDaResposta(erro);
                    if (!visto || (deOutro && deOutro(erro)))
                        continue;
                    // Written anew while its owner read it: another report, offered again next turn.
                    if (!nfe::estado::AindaComoVista(*visto))
                        continue;
                    if (erroChegado)
                        *erroChegado = erro;
                    chegou = Chegada::Erro;
                    return true;
                }
            }
            return false;
        },
        [] {
            return dlg::MsgBox(QStringLiteral("Tempo esgotado! Deseja Aguardar?"),
                               dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao) == dlg::vbYes;
        },
        Label4, mdfe::TextoContagem);
    aguardando_ = false;
    Label4->setVisible(false);
    if (!respondeu)
        List1->addItem(QStringLiteral("Interrompido pelo usuário..."));
    return respondeu ? chegou : Chegada::Interrompido;
}

bool frmCTE_GeraXML::relatorioDeOutroEnvio(const QString& erro)
{
    const bool outro = transporte::RespostaDeOutroPedido(
        [&] { return cte::DescartaRelatorioAnterior(*cte::BancoCte(), chave_, erro); });
    transporte::MostraRespostasDoDocumento(*cte::BancoCte(), List1, chave_);
    return outro;
}

bool frmCTE_GeraXML::respostaDesteEnvio(const QString& caminho)
{
    const auto bytes = nfe::LeRespostaInteira(caminho);
    if (!bytes)
        return false;
    const QByteArray marca = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha1);
    if (respostasIgnoradas_.contains(marca))
        return false;
    guardaDigestoCte();
    const auto r = cte::LeRespostaCte(caminho, chave_);
    if (r) {
        // Whose it is, the owner tells by the digest it names: one two requests could own is kept
        // and shown labelled; a database error asks again on the next turn.
        auto dono = transporte::DonoDaResposta::Este;
        const bool outro = transporte::RespostaDeOutroPedido([&] {
            dono = cte::DonoDaRespostaDoEnvio(*cte::BancoCte(), chave_, caminho, digestoPedido_);
            return dono != transporte::DonoDaResposta::Este;
        });
        if (!outro)
            return true;
        if (dono != transporte::DonoDaResposta::Anterior) {
            transporte::MostraRespostasDoDocumento(*cte::BancoCte(), List1, chave_);
            QCoreApplication::processEvents();
            return false;
        }
    }
    // The answer of an earlier request of the key (it came after this one was handed over, under
    // the same name), or no word on this CT-e: this request's own answer is still to come.
    respostasIgnoradas_.insert(marca);
    List1->addItem(r ? QStringLiteral("Retorno de um envio anterior ignorado (status %1)").arg(r->status)
                     : QStringLiteral("Retorno ignorado: não é deste CT-e nem do ambiente da empresa"));
    List1->addItem(QStringLiteral("Aguardando o retorno deste envio..."));
    QCoreApplication::processEvents();
    return false;
}

void frmCTE_GeraXML::TransmiteCte()
{
    Var.ProcessoConcluido = QStringLiteral("N");
    List1->addItem(QStringLiteral("Validando e Assinando XML...."));
    QCoreApplication::processEvents();
    const QString retorno = fs::Folder(Var.PastaRetorno);
    auto termina = [this] {
        if (saindo_)
            Unload();
    };
    guardaDigestoCte();

    // Layout 4.00: the authority answers the CT-e as it receives it, its protocol within; the
    // monitor files that answer under the key.
    List1->addItem(QStringLiteral("Aguardando Retorno da SEFAZ...."));
    // What the hand-over put aside of an earlier request's answers is shown first.
    transporte::MostraRespostasDoDocumento(*cte::BancoCte(), List1, chave_);
    QCoreApplication::processEvents();
    const QString resposta = retorno + cte::ArquivoRespostaCte(chave_);
    QString erro;
    const Chegada c = aguarda(resposta,
                              {retorno + cte::ArquivoErroPedidoCte(chave_), retorno + cte::ArquivoErroRespostaCte(chave_)},
                              [this](const QString& caminho) { return respostaDesteEnvio(caminho); }, &erro,
                              [this](const QString& caminho) { return relatorioDeOutroEnvio(caminho); });
    if (c == Chegada::Erro)
        List1->addItems(transporte::RelatorioDaEspera(
            erro, [&] { cte::RegistraRespostaSemDesfecho(*cte::BancoCte(), chave_, transporte::kPedidoDocumento, {}); }));
    if (c != Chegada::Resposta)
        return termina();
    const auto visto = nfe::estado::VistaDaResposta(resposta);
    const auto r = cte::LeRespostaCte(resposta, chave_);
    const QString status = r ? r->status : QString();
    const auto deste = transporte::ProtocoloDoPedidoAssinado(resposta, QStringLiteral("chCTe"), chave_, digestoPedido_);
    List1->addItem(origemRespostaCte(deste.value_or(false), r ? r->protocolo : QString()));
    List1->addItem(QStringLiteral("Código do Protocolo.:") + status);
    nfe::EsqueceNumerosLidos(chave_);
    if (!nfe::StatusAutorizada(status)) {
        List1->addItem(QStringLiteral("Erro:") + (r ? r->motivo : QString()));
        // Recorded before it goes; one written anew under the name meanwhile stays for its reader.
        if (terminaEspera(status) && visto)
            nfe::estado::ApagaComoVista(*visto);
    }
    QCoreApplication::processEvents();
    if (nfe::StatusAutorizada(status))
        registraAutorizacao(resposta);
    return termina();
}

bool frmCTE_GeraXML::terminaEspera(const QString& status)
{
    bool anotado = false;
    transporte::AnotaNoDono([&] {
        cte::RegistraRespostaSemDesfecho(*cte::BancoCte(), chave_, transporte::kPedidoDocumento, status);
        anotado = true;
    });
    return anotado;
}

void frmCTE_GeraXML::guardaDigestoCte()
{
    // The digest of what this transmission handed over, as the owner recorded it: the tie holds
    // whatever the monitor does with its copy.
    if (digestoPedido_.isEmpty() && !chave_.isEmpty() && xmlGerado_) {
        try {
            if (const auto e = cte::PedidoPendente(*cte::BancoCte(), chave_))
                digestoPedido_ = e->digesto;
        } catch (const db::DbError&) {
            // read from the monitor's copy below
        }
    }
    if (digestoPedido_.isEmpty() && !chave_.isEmpty())
        digestoPedido_ = nfe::DigestoPedidoAssinado(chave_, cte::ArquivoPedidoCte(chave_), QStringLiteral("CTe"));
}

QString frmCTE_GeraXML::origemRespostaCte(bool deste, const QString& protocolo) const
{
    const QString origem = deste ? QStringLiteral("Retorno deste envio") : QStringLiteral("Retorno do envio do CT-e");
    return protocolo.isEmpty() ? origem : QStringLiteral("%1 (protocolo %2)").arg(origem, protocolo);
}

bool frmCTE_GeraXML::registraAutorizacao(const QString& arquivo)
{
    // Recorded from what the answer or the copy says of this CT-e, never from a file's name.
    try {
        return cte::RegistraAutorizacao(*cte::BancoCte(), Var.SerieDocumento, Var.NumeroDocumento, chave_, arquivo,
                                        digestoPedido_);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
}

void frmCTE_GeraXML::imprime(const QString& xml)
{
    QString erro;
    const auto linha = cte::LinhaImprimeDacte(xml, false);
    if (!linha)
        erro = QStringLiteral("O caminho do XML não pode ser enviado ao monitor de impressão: ") + xml;
    else if (cte::EnviaComando(*linha, &erro))
        return;
    dlg::MsgBox(erro, dlg::vbExclamation, dlg::kAtencao);
}

void frmCTE_GeraXML::Timer2_Timer()
{
    // A month folder the monitor has not made yet simply lists nothing; a copy that does not
    // authorise this CT-e (empty, cut, another key's) is no outcome.
    File2->Refresh();
    if (File2->ListCount() == 0 || !registraAutorizacao(fs::Join(File2->Path(), File2->List(0))))
        return;
    Var.ProcessoConcluido = QStringLiteral("S");
    Command2->setEnabled(true);
    Command2_Click();
}

void frmCTE_GeraXML::Command2_Click()
{
    Timer2->stop();
    File2->Refresh();
    if (File2->ListCount() == 0)
        return;
    imprime(fs::Join(File2->Path(), File2->List(0)));
}

void frmCTE_GeraXML::Command1_Click() { Unload(); }

void frmCTE_GeraXML::Form_Unload(bool& cancel)
{
    // The wait must not outlive the window: it is ended first, and the window closes after it.
    if (aguardando_) {
        saindo_ = true;
        cancel = true;
        return;
    }
    Timer2->stop();
}
