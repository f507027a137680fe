#include "transport/frmMDF_Encerra.h"

#include "nfe/evento_xml.h"
#include "invoice/controle_dados.h"
#include "nfe/monitor_pastas.h"
#include "platform/clock.h"
#include "platform/countdown.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "transport/entregas_transporte.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_xml.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using campos::Botao;
using campos::Caixa;

namespace {

const QString kModoRecuperacao = QStringLiteral("MDF_0");
const QString kCanceladoEncerra = QStringLiteral("MDF-e CANCELADO! O ENCERRAMENTO NÃO PODE SER GRAVADO.");

// Whether the manifest is cancelled now (recorded by another workstation while the closing was
// out): its closing can then never be recorded. A database error answers no.
bool CanceladoEncerramentoMdf(const QString& serie, const QString& numero)
{
    try {
        return mdfe::EstadoDoManifesto(*saida::BancoDados(), serie, numero) == mdfe::Estado::Cancelado;
    } catch (const db::DbError&) {
        return false;
    }
}

}  // namespace

frmMDF_Encerra::frmMDF_Encerra(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmMDF_Encerra"));
    setWindowTitle(QStringLiteral("MDF-e Encerramento"));
    txtchave = Caixa(this, "txtchave", 44);
    // The key names the monitor's files: it comes from the manifest or the opener, checked.
    txtchave->setReadOnly(true);
    txtSerie = Caixa(this, "txtSerie", 3);
    txtSerie->setReadOnly(true);
    txtCtenr = Caixa(this, "txtCtenr", 10);
    txtCtenr->setReadOnly(true);
    txtnProt = Caixa(this, "txtnProt");
    txtdtEnc = Caixa(this, "txtdtEnc", 10);
    txthrEnc = Caixa(this, "txthrEnc", 8);
    txthrEnc->setReadOnly(true);
    Command1 = Botao(this, "Command1", QStringLiteral("SOLICITAR"));
    Command2 = Botao(this, "Command2", QStringLiteral("VOLTAR"));
    Command3 = Botao(this, "Command3", QStringLiteral("CONFIRMAR"));
    const QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(fixa);
    File1 = new ListaArquivos(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setFont(fixa);
    File1->setMaximumHeight(60);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"serie", "Serie", {}, 10},
                            {"mdfnr", "MDFe Nr", {}, 15},
                            {"dte", "Emissão", "dd/mm/yyyy", 15},
                            {"openc", "Encerrado?", {}, 10},
                            {"Chave", "Chave", {}, 50}});
    DBGrid1->setMaximumHeight(90);
    Timer2 = new QTimer(this);
    Timer2->setInterval(3000);

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, QStringLiteral("Chave"), txtchave, 3);
    campos::Poe(g, 0, 3, QStringLiteral("Serie"), txtSerie);
    campos::Poe(g, 0, 4, QStringLiteral("Numero"), txtCtenr);
    campos::Poe(g, 1, 0, QStringLiteral("Protocolo No"), txtnProt);
    campos::Poe(g, 1, 1, QStringLiteral("Data Encerramento"), txtdtEnc);
    campos::Poe(g, 1, 2, QString(), txthrEnc);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(Command3);
    botoes->addStretch();
    botoes->addWidget(Command2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(DBGrid1);
    raiz->addLayout(g);
    raiz->addLayout(botoes);
    raiz->addWidget(List1, 1);
    raiz->addWidget(File1);
    resize(760, 520);

    setUpperCaseAll(true);
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });
}

frmMDF_Encerra::~frmMDF_Encerra() = default;

void frmMDF_Encerra::Form_Load()
{
    // The recovery mode is this window's own: a window left in it would never send a request.
    Var.RetornoBusca = QString();
    File1->setNomes([](const QString& padrao) { return nfe::NomesParaMostrar(Var.PastaRetorno, padrao); });
    File1->setPattern(QStringLiteral("*.*"));
    File1->Refresh();
    carregaManifesto();
    // Another issuer's manifest: the key its opener left.
    const QString deixada = mdfe::TomaChave();
    if (!temLinha_ && !deixada.isEmpty())
        txtchave->setText(deixada);
    // The authorisation protocol is read from the authorised copy when it is filed; the
    // clerk may still change it.
    if (temLinha_ && txtnProt->text().trimmed().isEmpty())
        txtnProt->setText(mdfe::ProtocoloAutorizado(dte_, chaveLinha_));
    const QDateTime agora = clk::Now();
    txtdtEnc->setText(agora.date().toString(QStringLiteral("dd/MM/yyyy")));
    txthrEnc->setText(agora.time().toString(QStringLiteral("HH:mm:ss")));
    // The poll runs now and every three seconds until it finds the archive.
    Timer2->start();
    Timer2_Timer();
    // An own manifest the owner does not let close (not authorised, closed or cancelled) is
    // shown with the reason, and no closing is offered for it.
    if (temLinha_ && Command1->isEnabled())
        transporte::OfereceSePermitido(
            [&] { return mdfe::PermiteManifesto(*saida::BancoDados(), serie_, numero_, mdfe::Acao::Encerrar); }, List1,
            {Command1});
}

void frmMDF_Encerra::carregaManifesto()
{
    temLinha_ = false;
    if (Var.SerieDocumento.isEmpty() && Var.NumeroDocumento.isEmpty())
        return;
    try {
        db::Recordset rs = saida::BancoDados()->OpenRecordset(
            QStringLiteral("select *, rowid as rid from mdf where serie = ? and mdfnr = ? order by rowid"),
            {Var.SerieDocumento, Var.NumeroDocumento});
        for (; !rs.Eof(); rs.MoveNext()) {
            temLinha_ = true;
            txtchave->setText(rs["Chave"].toString().trimmed());
            txtSerie->setText(rs["serie"].toString().trimmed());
            txtCtenr->setText(rs["mdfnr"].toString().trimmed());
        }
        rs.Requery();
        if (!rs.Eof()) {
            // The first row is the current one, as the confirmation reads it.
            serie_ = rs["serie"].toString().trimmed();
            numero_ = rs["mdfnr"].toString().trimmed();
            chaveLinha_ = rs["Chave"].toString().trimmed();
            const QString dte = rs["dte"].toString().trimmed();
            dte_ = QDate::fromString(dte.left(10), Qt::ISODate);
        }
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
}

void frmMDF_Encerra::Form_Unload(bool& cancel)
{
    // The wait runs inside this window's handler: the window stays until it has ended.
    if (aguardando_) {
        cancel = true;
        return;
    }
    Timer2->stop();
}

QDate frmMDF_Encerra::dataEncerramento() const
{
    return vb::DataDigitada(txtdtEnc->text(), clk::Date()).value_or(QDate());
}

QString frmMDF_Encerra::chaveDoManifesto() const { return temLinha_ ? chaveLinha_ : txtchave->text(); }

void frmMDF_Encerra::Timer2_Timer()
{
    if (ocupado_)
        return;
    const QString chave = txtchave->text();
    if (!mdfe::ChaveEvento(chave))
        return;
    const QString nome = mdfe::ArquivoEncerramento(chave);
    const auto achado = mdfe::ProcuraEncerramento(chave, temLinha_ ? dte_ : QDate(), dataEncerramento());
    // A file under the archive's name that is no registered closing of this key is no closing.
    if (!achado || !aceita(transporte::LeEventoArquivo(*achado)))
        return;
    File1->setNomes([pasta = achado->left(achado->lastIndexOf(u'/') + 1)](const QString& padrao) {
        return nfe::NomesParaMostrar(pasta, padrao);
    });
    File1->setPattern(nome);
    File1->Refresh();
    Command1->setEnabled(false);
    Command2->setEnabled(true);
    Command3->setEnabled(true);
    List1->clear();
    List1->addItems({QString(), QString(), QString(), QStringLiteral("MDF-e COM ENCERRAMENTO HOMOLOGADO..."), QString(),
                     QString(), QString()});
    Timer2->stop();
    gravaAceito();
    // A manifest cancelled meanwhile takes no confirmation: the recording said why.
    if (Command3->isEnabled())
        List1->insertItem(7, QStringLiteral("CLIQUE NO BOTÃO < CONFIRMAR >"));
}

transporte::Gravacao frmMDF_Encerra::registraEncerramento()
{
    using transporte::Gravacao;
    // Another issuer's manifest has no row here: only this issuer's is recorded, and once.
    if (!temLinha_ || registrado_)
        return Gravacao::JaGravada;
    Gravacao g = Gravacao::NaoGravada;
    semDia_ = false;
    try {
        // Dated by the authority's record of the event, never by when the wait read it.
        const QString arquivo =
            mdfe::ProcuraEncerramento(chaveDoManifesto(), temLinha_ ? dte_ : QDate(), dataEncerramento())
                .value_or(mdfe::ArquivoRespostaEvento(chaveLinha_));
        auto banco = saida::BancoDados();
        const auto quando =
            evento_ ? transporte::MomentoOuAviso(*banco, QStringLiteral("MDF-e"), *evento_, serie_, numero_, chaveLinha_,
                                                 QStringLiteral("110112"), transporte::CnpjDaEmpresa(*banco), arquivo)
                    : std::nullopt;
        if (evento_ && !quando) {
            semDia_ = true;
            List1->addItems(transporte::LinhasSemDia(QStringLiteral("MDF-e"), QStringLiteral("encerramento"), arquivo));
        } else if (evento_) {
            g = mdfe::RegistraEncerramento(*banco, serie_, numero_, chaveLinha_, *evento_, *quando);
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return Gravacao::NaoGravada;
    }
    if (g == Gravacao::NaoGravada)
        return g;
    // Recorded meanwhile by another road or workstation: its moment stands.
    if (g == Gravacao::JaGravada)
        List1->addItem(QStringLiteral("ENCERRAMENTO JÁ GRAVADO ANTES: NADA FOI ALTERADO."));
    registrado_ = true;
    return g;
}

bool frmMDF_Encerra::aceita(const std::optional<transporte::EventoLido>& evento)
{
    if (!evento)
        return false;
    const QString chave = chaveDoManifesto().trimmed();
    bool deste = false;
    if (temLinha_) {
        try {
            deste = transporte::EventoDaEmpresa(*evento, chave, QStringLiteral("110112"),
                                                transporte::CnpjDaEmpresa(*saida::BancoDados()));
        } catch (const db::DbError&) {
            deste = false;
        }
    } else {
        // Another issuer's manifest has no row here: the closing of its key is only shown.
        deste = mdfe::EventoRegistrado(evento->status) && evento->chave == chave &&
                (evento->tpEvento.isEmpty() || evento->tpEvento == QLatin1String("110112"));
    }
    if (deste)
        evento_ = evento;
    return deste;
}

// Closed at the authority: recorded here at once, so that leaving the window never leaves the
// manifest open in this system. A failed recording is shown, and CONFIRMAR tries again.
bool frmMDF_Encerra::gravaAceito()
{
    aceito_ = true;
    if (!temLinha_ || registrado_)
        return true;
    switch (registraEncerramento()) {
    case transporte::Gravacao::Gravada:
        List1->addItem(QStringLiteral("ENCERRAMENTO GRAVADO."));
        return true;
    case transporte::Gravacao::JaGravada:
        return true;
    case transporte::Gravacao::NaoGravada:
        break;
    }
    // An answer stating no day: the status query records it, CONFIRMAR would only read it again.
    if (semDia_) {
        Command3->setEnabled(false);
        Command2->setEnabled(true);
        return false;
    }
    // CONFIRMAR would only fail again on a cancelled manifest.
    if (CanceladoEncerramentoMdf(serie_, numero_)) {
        List1->addItem(kCanceladoEncerra);
        Command3->setEnabled(false);
        Command2->setEnabled(true);
        return false;
    }
    List1->addItem(QStringLiteral("FALHA AO GRAVAR O ENCERRAMENTO! CLIQUE NO BOTÃO CONFIRMAR."));
    Command3->setEnabled(true);
    return false;
}

void frmMDF_Encerra::voltaOuConfirma()
{
    Command3->setText(QStringLiteral("CONFIRMAR"));
    Command2->setEnabled(true);
    Command3->setEnabled(true);
}

void frmMDF_Encerra::Command1_Click()
{
    if (ocupado_)
        return;
    pedido();
}

void frmMDF_Encerra::pedido()
{
    if (txtnProt->text().trimmed().size() != 15) {
        dlg::MsgBox(QStringLiteral("Erro! Numero do protocolo incorreto!"), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    // An own manifest closed or cancelled already takes no closing; nor a second one while its
    // closing is out, unless this is the recovery that asks for that closing's outcome.
    const bool recupera = Var.RetornoBusca.toString() == kModoRecuperacao;
    if (temLinha_ && !transporte::Permitido(
                         [&] {
                             auto banco = saida::BancoDados();
                             return recupera ? mdfe::Permite(mdfe::EstadoDoManifesto(*banco, serie_, numero_)
                                                                 .value_or(mdfe::Estado::Digitacao),
                                                             mdfe::Acao::Encerrar)
                                             : mdfe::PermiteManifesto(*banco, serie_, numero_, mdfe::Acao::Encerrar);
                         },
                         List1, dlg::vbCritical))
        return;
    // The key and the closing date name files and go into the request: refused when unusable.
    const QString chave = txtchave->text();
    if (!mdfe::ChaveEvento(chave)) {
        dlg::MsgBox(QStringLiteral("Erro! Chave de acesso do MDF-e inválida!"), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    const QDate dtEnc = dataEncerramento();
    if (!dtEnc.isValid()) {
        dlg::MsgBox(QStringLiteral("Erro! Data de encerramento inválida!"), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    // A manifest is not closed before it was issued: the authority refuses such a closing. Of
    // another issuer's manifest only the month of issue is known, from its key.
    const QDate emissao = temLinha_ ? dte_ : mdfe::MesDaChave(chave);
    if (emissao.isValid() && dtEnc < emissao) {
        dlg::MsgBox(QStringLiteral("Erro! Data de encerramento (%1) anterior à emissão do MDF-e (%2): o encerramento "
                                   "não pode ser anterior à emissão.")
                        .arg(dtEnc.toString(QStringLiteral("dd/MM/yyyy")),
                             temLinha_ ? emissao.toString(QStringLiteral("dd/MM/yyyy"))
                                       : QStringLiteral("mês ") + emissao.toString(QStringLiteral("MM/yyyy"))),
                    dlg::vbCritical, dlg::kAtencao);
        txtdtEnc->setFocus();
        return;
    }
    List1->clear();
    File1->Refresh();
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao)
        != dlg::vbYes)
        return;
    ocupado_ = true;
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setEnabled(false);
    List1->addItem(QStringLiteral("Montando XML..."));

    const bool recuperacao = Var.RetornoBusca.toString() == kModoRecuperacao;
    mdfe::CabecalhoEvento c;
    c.chave = chave;
    c.tpAmb = Var.Ambiente;
    c.dhEvento = mdfe::DataHoraEventoMdf(clk::Now(), Var.HorarioVerao);
    QString erro;
    QByteArray texto;
    try {
        const mdfe::EmissorEvento emp = mdfe::LeEmissorEvento(*saida::BancoDados());
        c.cOrgao = emp.cdUF;
        c.cnpj = emp.cpf;
        texto = mdfe::PedidoEncerramento(c, txtnProt->text(), dtEnc, emp.cdUF, emp.cdcid);
    } catch (const db::DbError& e) {
        erro = e.message();
    } catch (const nfe::FormaRecusada& e) {
        erro = e.mensagem;
    }
    const QString caminho =
        fs::Join(recuperacao ? Var.PastaValidar : Var.PastaEnvio, mdfe::ArquivoPedidoEncerramento(chave));
    auto entrega = [&] {
        // Another issuer's manifest has no owner here to read what an earlier closing of its key
        // left: an error report or a refusal is put aside, read, so that this request's wait does
        // not take it for its own; a registration stays, the closing the authority holds. Of an
        // own manifest the owner reads it under the hand-over's lock; the recovery hands no
        // request over, and its status query reads what lies there.
        if (!temLinha_ && !recuperacao)
            transporte::LeRespostasNaEntrega(mdfe::RespostasDosEventos(chave), chave, {});
        if (recuperacao && !fs::FolderExists(Var.PastaValidar))
            fs::CreateFolder(Var.PastaValidar, true);
        if (!mdfe::GravaPedidoEvento(caminho, texto, &erro))
            return false;
        Var.CaminhoArquivo = caminho;
        return true;
    };
    // The recovery asks again for the outcome of the closing already out: it hands nothing new over.
    transporte::Entrega registro;
    if (!recuperacao)
        registro = transporte::EntregaDe(chave, transporte::kPedidoEncerramento, 0, nfe::DigestoEvento(texto));
    // An own manifest is asked again now that the clerk answered: while the question stood open
    // another workstation may have recorded its cancellation or closing. The request is written
    // under the same lock as that answer.
    if (erro.isEmpty() && temLinha_) {
        if (!transporte::Permitido(
                [&] {
                    return mdfe::EntregaSePermitida(saida::BancoDados(), serie_, numero_, mdfe::Acao::Encerrar, registro,
                                                    entrega);
                },
                List1, dlg::vbCritical)) {
            Command1->setEnabled(true);
            Command2->setEnabled(true);
            ocupado_ = false;
            return;
        }
    } else if (erro.isEmpty()) {
        entrega();
    }
    if (!erro.isEmpty()) {
        List1->addItem(erro);
        dlg::MsgBox(QStringLiteral("--- ERRO --- ") + erro, dlg::vbCritical, dlg::kAtencao);
        voltaOuConfirma();
        ocupado_ = false;
        return;
    }
    if (recuperacao) {
        RecuperaXmlEncerramento();
        ocupado_ = false;
        return;
    }

    const QString pastaMes = mdfe::PastaMesAutorizados(clk::Date());
    File1->setNomes([pastaMes](const QString& padrao) { return nfe::NomesParaMostrar(pastaMes, padrao); });
    File1->setPattern(mdfe::ArquivoEncerramento(chave));
    List1->addItems({QStringLiteral("XML Gerado..."), QStringLiteral("XML Enviado a SEFAZ..."),
                     QStringLiteral("Aguardando retorno SEFAZ...")});
    // The return folder out of reach (a network share down): asked before waiting on it.
    while (!fs::FolderExists(Var.PastaRetorno)) {
        if (dlg::MsgBox(QStringLiteral("--- ATENÇÃO ---\r\nFALHA DE COMUNICAÇÃO! TENTAR NOVAMENTE?"),
                        dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao)
            != dlg::vbYes) {
            voltaOuConfirma();
            ocupado_ = false;
            return;
        }
    }
    aguardando_ = true;
    const mdfe::EsperaEvento e = mdfe::AguardaEvento(
        chave, fs::Join(pastaMes, mdfe::ArquivoEncerramento(chave)),
        [this](int s) { Command3->setText(QString::number(s)); }, [&] {
            // Another issuer's manifest has no record here, and owes nothing.
            if (!temLinha_)
                return false;
            // The cancellation's answer is the cancellation's: recorded as such, told, and the
            // wait goes on.
            const bool outro = transporte::RespostaDeOutroPedido(
                [&](QList<transporte::EventoGravado>* gravados) {
                    return mdfe::DescartaRespostaAnterior(*saida::BancoDados(), chave, transporte::kPedidoEncerramento,
                                                          gravados);
                },
                List1, transporte::kPedidoEncerramento);
            transporte::MostraRespostasIncertas(*saida::BancoDados(), List1, chave, transporte::kPedidoEncerramento);
            return outro;
        });
    aguardando_ = false;
    ocupado_ = false;
    File1->Refresh();
    switch (e.desfecho) {
    case mdfe::Desfecho::Desistiu:
        List1->addItem(QStringLiteral("Processo cancelado..."));
        voltaOuConfirma();
        return;
    case mdfe::Desfecho::Erro:
        List1->addItem(QStringLiteral("ERRO NO PROCESSO DE ENCERRAMENTO..."));
        List1->addItems(e.linhasErro);
        // The monitor never sent it: the closing waits no more. The report goes once that is kept.
        if (!temLinha_ || transporte::AnotaNoDono([&] {
                mdfe::RegistraRespostaSemDesfecho(*saida::BancoDados(), chave, transporte::kPedidoEncerramento, {});
            }))
            mdfe::RetiraLido(e);
        voltaOuConfirma();
        return;
    case mdfe::Desfecho::Arquivado:
    case mdfe::Desfecho::Resposta:
        break;
    }
    // A refusal ends the closing's wait before the clerk may try again; a registered closing is
    // recorded below.
    // The answer goes once what it says is kept; not kept, the owner's next reading records it.
    bool gravado = true;
    if (temLinha_ && e.desfecho == mdfe::Desfecho::Resposta)
        gravado = transporte::AnotaNoDono([&] {
            mdfe::RegistraRespostaSemDesfecho(*saida::BancoDados(), chave, transporte::kPedidoEncerramento,
                                              e.resposta.codigo);
        });
    voltaOuConfirma();
    Command1->setEnabled(true);
    List1->addItems({QStringLiteral("Retorno Obtido..."), QStringLiteral("CÓDIGO DE RETORNO --> ") + e.resposta.codigo,
                     QStringLiteral("MENSAGEM DE RETORNO > ") + e.resposta.mensagem});
    File1->Refresh();
    const auto arquivado = mdfe::ProcuraArquivado({clk::Date()}, mdfe::ArquivoEncerramento(chave));
    if ((arquivado && aceita(transporte::LeEventoArquivo(*arquivado))) || aceita(transporte::LeEvento(e.texto))) {
        if (temLinha_ && !registrado_)
            List1->addItem(QStringLiteral("ENCERRAMENTO REGISTRADO PELA SEFAZ! GRAVANDO..."));
        gravado = gravaAceito() && gravado;
    }
    if (gravado)
        mdfe::RetiraLido(e);
}

void frmMDF_Encerra::Command3_Click()
{
    if (ocupado_)
        return;
    confirma();
}

void frmMDF_Encerra::confirma()
{
    const QString chave = chaveDoManifesto();
    const auto achado = mdfe::ProcuraEncerramento(chave, temLinha_ ? dte_ : QDate(), dataEncerramento());
    if ((achado && aceita(transporte::LeEventoArquivo(*achado))) || aceito_) {
        if (registraEncerramento() == transporte::Gravacao::NaoGravada) {
            if (CanceladoEncerramentoMdf(serie_, numero_))
                dlg::MsgBox(kCanceladoEncerra, dlg::vbCritical, dlg::kAtencao);
            return;
        }
        Var.RetornoBusca = QString();
        Unload();
        return;
    }
    for (;;) {
        const auto r = dlg::InputBoxEx(QStringLiteral("ENCERRAMENTO NÃO HOMOLOGADO!\r\n0 - TENTAR NOVAMENTE\r\n"
                                                      "1 - RECUPERAR XML\r\n2 - SAIR"),
                                       QStringLiteral("ENCERRAMENTO DO MDF-e"));
        if (!r) {
            Var.RetornoBusca = QString();
            Unload();
            return;
        }
        if (*r == QLatin1String("0") || *r == QLatin1String("1")) {
            Var.RetornoBusca = *r == QLatin1String("1") ? kModoRecuperacao : QString();
            pedido();
            return;
        }
        if (vb::IsNumeric(*r) && vb::CDbl(*r) == 2) {
            Var.RetornoBusca = QString();
            Unload();
            return;
        }
    }
}

void frmMDF_Encerra::RecuperaXmlEncerramento()
{
    const QString chave = chaveDoManifesto();
    const QString nome = mdfe::ArquivoPedidoEncerramento(chave);
    const QString validado = fs::Join(fs::Folder(Var.PastaValidar) + QStringLiteral("validado/"), nome);
    // The monitor takes a moment to validate: a few seconds on the clock before each question.
    auto espera = [&] {
        aguardando_ = true;
        const bool ok = clk::WaitShowingCountdown([&] { return fs::FileExists(validado); }, {},
                                                  [this](int s) { Command3->setText(QString::number(s)); }, 10);
        aguardando_ = false;
        Command3->setText(QStringLiteral("CONFIRMAR"));
        return ok;
    };
    while (!espera()) {
        if (dlg::MsgBox(QStringLiteral("FALHA! DESEJA TENTAR NOVAMENTE?"), dlg::vbYesNo + dlg::vbQuestion, dlg::kAtencao)
            != dlg::vbYes) {
            List1->addItem(QStringLiteral("Recuperação interrompida..."));
            voltaOuConfirma();
            return;
        }
    }
    if (transporte::PoeRecuperacaoEmProcessamento(nome).isEmpty()) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- Não foi possível mover ") + fs::Resolve(validado), dlg::vbCritical,
                    dlg::kAtencao);
        voltaOuConfirma();
        return;
    }
    mdfe::DeixaChave(chave);
    janelas::Abre(QStringLiteral("frmMDF_Consulta"));
    mdfe::TomaChave();  // not left for another window when the query is not there
    transporte::RetiraRecuperacao(nome);
    confirma();
}

void frmMDF_Encerra::Command2_Click() { Unload(); }
