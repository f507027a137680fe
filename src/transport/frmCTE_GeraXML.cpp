#include "transport/frmCTE_GeraXML.h"

#include "invoice/controle_dados.h"
#include "nfe/monitor_pastas.h"
#include "platform/clock.h"
#include "platform/countdown.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_xml.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"
#include "transport/mdfe_xml.h"
#include "transport/frmCTe_EMSS.h"

#include <QApplication>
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

// The answer's text, its lines joined: the monitor writes each answer on one line, and a
// line break it might add does not hide a marker.
QString TextoResposta(const QString& caminho)
{
    const auto linhas = text::ReadAllLines(caminho);
    return linhas ? linhas->join(QString()) : QString();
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
    File1->setPath(Var.PastaRetorno);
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

frmCTE_GeraXML::Chegada frmCTE_GeraXML::aguarda(const QString& resposta, const QString& erro,
                                                const std::function<bool(const QString&)>& aceita)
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
            for (const auto& [caminho, qual] : {std::pair{resposta, Chegada::Resposta}, std::pair{erro, Chegada::Erro}}) {
                if (fs::FileExists(caminho) && completo_(caminho) &&
                    (qual != Chegada::Resposta || !aceita || aceita(caminho))) {
                    chegou = qual;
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

    // The batch: the first line of the batch answer without its last character.
    const QString arquivoLote = retorno + chave_ + QStringLiteral("-num-lot.txt");
    Chegada c = aguarda(arquivoLote, retorno + chave_ + QStringLiteral("-cte.err"));
    if (c == Chegada::Erro) {
        listaErro(retorno + chave_ + QStringLiteral("-cte.err"), false);
        terminaEspera({});
    }
    if (c != Chegada::Resposta)
        return termina();
    List1->addItem(QStringLiteral("Validado e Assinado Com Sucesso."));
    const auto linhas = text::ReadAllLines(arquivoLote);
    const QString primeira = linhas && !linhas->isEmpty() ? linhas->first() : QString();
    const QString lote = primeira.left(primeira.size() - 1);
    List1->addItem(QStringLiteral("Lote Numero.:") + lote);
    // Kept, so that the CT-e sent again never reads this request's late answers; and with the
    // owner's record of the hand-over.
    nfe::GuardaNumeroLido(chave_, lote.trimmed());
    transporte::AnotaNoDono(
        [&] { transporte::GuardaLoteEntrega(*cte::BancoCte(), chave_, transporte::kPedidoDocumento, lote.trimmed()); });
    // Only this key's batch answers, by their exact names.
    for (const char* fim : {"-num-lot.txt", "-num-lot.xml"})
        fs::DeleteFile(retorno + chave_ + QLatin1String(fim));

    // Once the batch is numbered the monitor holds the request signed, as it was sent.
    guardaDigestoCte();

    // The receipt, then its result. A monitor may give a request the batch number of an earlier
    // request of the key: that request's receipt and result may come under it, after this one
    // left. Its result is told by the digest its protocol echoes, left where it is, and this
    // request's own receipt is awaited again.
    const QString lote15 = nfe::Numero15(lote.trimmed());
    for (;;) {
        // The receipt: 15 characters after the first <nRec>.
        auto reciboDoArquivo = [](const QString& caminho) {
            const QStringList nRec = TextoResposta(caminho).split(QStringLiteral("<nRec>"));
            return nRec.size() > 1 ? nRec.at(1).left(15) : QString();
        };
        c = aguarda(retorno + lote15 + QStringLiteral("-rec.xml"), retorno + lote15 + QStringLiteral("-rec.err"),
                    [&](const QString& caminho) {
                        return !recibosAnteriores_.contains(reciboDoArquivo(caminho).trimmed());
                    });
        if (c == Chegada::Erro) {
            listaErro(retorno + lote15 + QStringLiteral("-rec.err"), true);
            terminaEspera({});
        }
        if (c != Chegada::Resposta)
            return termina();
        List1->addItem(QStringLiteral("Lote Processado Com Sucesso...."));
        const QString recibo = reciboDoArquivo(retorno + lote15 + QStringLiteral("-rec.xml"));
        fs::DeleteFile(retorno + lote15 + QStringLiteral("-rec.xml"));
        nfe::GuardaNumeroLido(chave_, recibo.trimmed());
        List1->addItem(QStringLiteral("Recibo Gerado.:") + recibo);
        List1->addItem(QStringLiteral("Aguardando Retorno da SEFAZ...."));
        QCoreApplication::processEvents();
        guardaDigestoCte();

        // The result: the CT-e's status after the second <cStat> (the first is the batch's).
        const QString recibo15 = nfe::Numero15(recibo.trimmed());
        const QString resultado = retorno + recibo15 + QStringLiteral("-pro-rec.xml");
        c = aguarda(resultado, retorno + recibo15 + QStringLiteral("-pro-rec.err"));
        if (c == Chegada::Erro) {
            listaErro(retorno + recibo15 + QStringLiteral("-pro-rec.err"), false);
            terminaEspera({});
        }
        if (c != Chegada::Resposta)
            return termina();
        const QString texto = TextoResposta(resultado);
        const QStringList cStat = texto.split(QStringLiteral("<cStat>"));
        const QString status = cStat.size() > 2 ? cStat.at(2).left(3) : QString();
        guardaDigestoCte();
        const auto deste = transporte::ProtocoloDoPedidoAssinado(resultado, QStringLiteral("chCTe"), chave_, digestoPedido_);
        if (deste == false) {
            List1->addItem(QStringLiteral("Retorno de um envio anterior ignorado (recibo %1, status %2)")
                               .arg(recibo.trimmed(), status));
            recibosAnteriores_ << recibo.trimmed();
            List1->addItem(QStringLiteral("Aguardando numero do recibo deste envio..."));
            QCoreApplication::processEvents();
            continue;
        }
        List1->addItem(origemRespostaCte(deste.value_or(false), lote, recibo));
        List1->addItem(QStringLiteral("Código do Protocolo.:") + status);
        nfe::EsqueceNumerosLidos(chave_);
        if (status != QLatin1String("100")) {
            const QStringList motivo = texto.split(QStringLiteral("<xMotivo>"));
            List1->addItem(QStringLiteral("Erro:") + (motivo.size() > 2 ? motivo.at(2) : QString()));
            fs::DeleteFile(resultado);
            terminaEspera(status);
        }
        QCoreApplication::processEvents();
        if (status == QLatin1String("100"))
            registraAutorizacao(resultado);
        return termina();
    }
}

void frmCTE_GeraXML::terminaEspera(const QString& status)
{
    transporte::AnotaNoDono(
        [&] { cte::RegistraRespostaSemDesfecho(*cte::BancoCte(), chave_, transporte::kPedidoDocumento, status); });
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

QString frmCTE_GeraXML::origemRespostaCte(bool deste, const QString& lote, const QString& recibo) const
{
    const QString numeros = QStringLiteral("lote %1, recibo %2").arg(lote.trimmed(), recibo.trimmed());
    return deste ? QStringLiteral("Retorno deste envio (%1)").arg(numeros) : QStringLiteral("Retorno do %1").arg(numeros);
}

void frmCTE_GeraXML::listaErro(const QString& caminho, bool cortaTags)
{
    if (const auto linhas = text::ReadAllLines(caminho)) {
        for (const QString& l : *linhas)
            List1->addItems(cortaTags ? l.split(QStringLiteral("><")) : QStringList{l});
    }
    fs::DeleteFile(caminho);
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
