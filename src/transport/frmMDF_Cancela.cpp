#include "transport/frmMDF_Cancela.h"

#include "nfe/evento_xml.h"
#include "nfe/cancelamento.h"
#include "invoice/controle_dados.h"
#include "nfe/monitor_pastas.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/variaveis.h"
#include "transport/estado_mdfe.h"
#include "transport/mdfe_eventos.h"
#include "shell/rotinas.h"
#include "transport/mdfe_xml.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using campos::Botao;
using campos::Caixa;

frmMDF_Cancela::frmMDF_Cancela(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmMDF_Cancela"));
    setWindowTitle(QStringLiteral("MDF-e - Cancelamento"));
    txtchave = Caixa(this, "txtchave", 44);
    txtchave->setReadOnly(true);
    txtSerie = Caixa(this, "txtSerie", 3);
    txtSerie->setReadOnly(true);
    txtCtenr = Caixa(this, "txtCtenr", 10);
    txtCtenr->setReadOnly(true);
    txtnProt = Caixa(this, "txtnProt");
    txtMotivo = Caixa(this, "txtMotivo", 255);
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
                            {"ok", "Situação", {}, 10},
                            {"Chave", "Chave", {}, 50}});
    DBGrid1->setMaximumHeight(90);

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, QStringLiteral("Chave"), txtchave, 3);
    campos::Poe(g, 0, 3, QStringLiteral("Serie"), txtSerie);
    campos::Poe(g, 0, 4, QStringLiteral("Numero"), txtCtenr);
    campos::Poe(g, 1, 0, QStringLiteral("Protocolo No"), txtnProt);
    campos::Poe(g, 1, 1, QStringLiteral("Motivo do cancelamento"), txtMotivo, 4);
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
}

frmMDF_Cancela::~frmMDF_Cancela() = default;

void frmMDF_Cancela::Form_Load()
{
    File1->setNomes([](const QString& padrao) { return nfe::NomesParaMostrar(Var.PastaRetorno, padrao); });
    File1->setPattern(QStringLiteral("*.*"));
    File1->Refresh();
    carregaManifesto();
    // The authorisation protocol is read from the authorised copy, as the authority will check
    // it; the clerk may still change it.
    if (txtnProt->text().trimmed().isEmpty())
        txtnProt->setText(mdfe::ProtocoloAutorizado(dte_, txtchave->text()));
    // CONFIRMAR acts only on the outcome of this window's own request.
    Var.ProcessoConcluido = QStringLiteral("N");
    verificaCancelado();
    // A manifest the owner does not let cancel is shown with the reason, and no cancellation is
    // offered for it.
    if (Command1->isEnabled() && !txtSerie->text().isEmpty())
        transporte::OfereceSePermitido(
            [&] {
                return mdfe::PermiteManifesto(*saida::BancoDados(), txtSerie->text(), txtCtenr->text(),
                                              mdfe::Acao::Cancelar);
            },
            List1, {Command1});
}

void frmMDF_Cancela::verificaCancelado()
{
    // A manifest cancelled already, or whose cancellation the authority registered after its
    // wait was given up (recorded now), is not sent again: the request would be refused and its
    // answer would take the place of the registered one.
    if (!mdfe::ChaveEvento(txtchave->text()) || txtSerie->text().isEmpty())
        return;
    try {
        if (!mdfe::RegistraCancelamentoArquivado(*saida::BancoDados(), txtSerie->text(), txtCtenr->text(),
                                                 txtchave->text(), dte_))
            return;
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    registrado_ = true;
    carregaManifesto();
    Command1->setEnabled(false);
    List1->addItem(QStringLiteral("MDF-e JÁ CANCELADO! CANCELAMENTO GRAVADO."));
}

void frmMDF_Cancela::carregaManifesto()
{
    try {
        db::Recordset rs = saida::BancoDados()->OpenRecordset(
            QStringLiteral("select *, rowid as rid from mdf where serie = ? and mdfnr = ?"),
            {Var.SerieDocumento, Var.NumeroDocumento});
        for (; !rs.Eof(); rs.MoveNext()) {
            txtchave->setText(rs["Chave"].toString().trimmed());
            txtSerie->setText(rs["serie"].toString().trimmed());
            txtCtenr->setText(rs["mdfnr"].toString().trimmed());
            dte_ = QDate::fromString(rs["dte"].toString().trimmed().left(10), Qt::ISODate);
        }
        rs.Requery();
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    if (!mdfe::ChaveEvento(txtchave->text())) {
        // Requests and answers are named after the key: without one nothing can be asked.
        Command1->setEnabled(false);
        List1->addItem(QStringLiteral("MDF-e sem chave de acesso válida! Cancelamento não pode ser solicitado."));
    }
}

void frmMDF_Cancela::Form_Unload(bool& cancel)
{
    // The wait runs inside this window's handler: the window stays until it has ended.
    if (aguardando_)
        cancel = true;
}

bool frmMDF_Cancela::arquivado() const { return !arquivoMes_.isEmpty() && fs::FileExists(arquivoMes_); }

void frmMDF_Cancela::Command1_Click()
{
    if (aguardando_)
        return;
    if (txtnProt->text().trimmed().size() != 15) {
        dlg::MsgBox(QStringLiteral("Erro! Numero do protocolo incorreto!"), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    // A reason the authority refuses is asked again before anything is sent.
    if (!nfe::cancelamento::JustificativaSuficiente(rotinas::TiraAcentos(txtMotivo->text()))) {
        dlg::MsgBox(nfe::cancelamento::kMsgJustificativaInsuficiente, dlg::vbExclamation, dlg::kATENCAO);
        txtMotivo->setFocus();
        return;
    }
    const QString chave = txtchave->text();
    if (!mdfe::ChaveEvento(chave))
        return;
    // A manifest closed or cancelled meanwhile takes no cancellation.
    if (!transporte::Permitido(
            [&] {
                return mdfe::PermiteManifesto(*saida::BancoDados(), txtSerie->text(), txtCtenr->text(),
                                              mdfe::Acao::Cancelar);
            },
            List1, dlg::vbCritical))
        return;
    // Past the authority's limit the request would only be refused.
    const QString autorizado = mdfe::ArquivoDaAutorizacao(dte_, chave);
    if (const auto fora = nfe::cancelamento::CancelamentoForaDoPrazo(
            QStringLiteral("do MDF-e"), nfe::cancelamento::kHorasCancelamentoMdfe,
            nfe::cancelamento::AutorizadoEm(autorizado, Var.HorarioVerao), dte_, clk::Now())) {
        dlg::MsgBox(*fora, dlg::vbCritical, dlg::kAtencao);
        return;
    }
    List1->clear();
    File1->Refresh();
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao)
        != dlg::vbYes)
        return;
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setEnabled(false);
    List1->addItem(QStringLiteral("Crianvo Arquivo XML..."));

    mdfe::CabecalhoEvento c;
    c.chave = chave;
    c.tpAmb = Var.Ambiente;
    // The cancellation's time is always written at -03:00.
    c.dhEvento = mdfe::DataHoraEventoMdf(clk::Now(), QStringLiteral("0"));
    QString erro;
    try {
        const mdfe::EmissorEvento emp = mdfe::LeEmissorEvento(*saida::BancoDados());
        c.cOrgao = emp.cdUF;
        c.cnpj = emp.cpf;
    } catch (const db::DbError& e) {
        erro = e.message();
    }
    QByteArray bytes;
    try {
        if (erro.isEmpty())
            bytes = mdfe::PedidoCancelamento(c, txtnProt->text(), txtMotivo->text());
    } catch (const nfe::FormaRecusada& e) {
        erro = e.mensagem;
    }
    const QString caminho = fs::Join(Var.PastaEnvio, mdfe::ArquivoPedidoCancelamento(chave));
    // Asked again now that the clerk answered: while the question stood open another workstation
    // may have recorded this manifest's cancellation or closing. The request is written under the
    // same lock as that answer.
    if (erro.isEmpty()
        && !transporte::Permitido(
            [&] {
                return mdfe::EntregaSePermitida(saida::BancoDados(), txtSerie->text(), txtCtenr->text(),
                                                mdfe::Acao::Cancelar, transporte::EntregaDe(chave, transporte::kPedidoCancelamento, 0, nfe::DigestoEvento(bytes)), [&] {
                                                    if (!mdfe::GravaPedidoEvento(caminho, bytes, &erro))
                                                        return false;
                                                    Var.CaminhoArquivo = caminho;
                                                    return true;
                                                });
            },
            List1, dlg::vbCritical)) {
        Command1->setEnabled(true);
        Command2->setEnabled(true);
        return;
    }
    if (!erro.isEmpty()) {
        List1->addItem(erro);
        dlg::MsgBox(QStringLiteral("--- ERRO --- ") + erro, dlg::vbCritical, dlg::kAtencao);
        Command1->setEnabled(true);
        Command2->setEnabled(true);
        return;
    }

    const QDate hoje = clk::Date();
    File1->setNomes([pastaMes = mdfe::PastaMesAutorizados(hoje)](const QString& padrao) {
        return nfe::NomesParaMostrar(pastaMes, padrao);
    });
    File1->setPattern(mdfe::ArquivoCancelamento(chave));
    arquivoMes_ = fs::Join(mdfe::PastaMesAutorizados(hoje), mdfe::ArquivoCancelamento(chave));
    List1->addItem(QStringLiteral("XML Gerado Com Sucesso... Validando....."));
    QCoreApplication::processEvents();

    // This request's answer is the only one the window reads.
    resposta_.clear();
    aguardando_ = true;
    const mdfe::EsperaEvento e = mdfe::AguardaEvento(
        chave, arquivoMes_, [this](int s) { Command3->setText(QString::number(s)); }, [&] {
            // The closing's answer is the closing's: recorded as such, told, and the wait goes on.
            const bool outro = transporte::RespostaDeOutroPedido(
                [&](QList<transporte::EventoGravado>* gravados) {
                    return mdfe::DescartaRespostaAnterior(*saida::BancoDados(), chave, transporte::kPedidoCancelamento,
                                                          gravados);
                },
                List1, transporte::kPedidoCancelamento);
            transporte::MostraRespostasIncertas(*saida::BancoDados(), List1, chave, transporte::kPedidoCancelamento);
            return outro;
        });
    aguardando_ = false;
    Command3->setText(QStringLiteral("CONFIRMAR"));
    File1->Refresh();
    switch (e.desfecho) {
    case mdfe::Desfecho::Desistiu:
        List1->addItem(QStringLiteral("Interrompido pelo usuário..."));
        Command2->setEnabled(true);
        return;
    case mdfe::Desfecho::Erro:
        List1->addItem(QStringLiteral("Erro a validar xml...."));
        List1->addItems(e.linhasErro);
        Var.ProcessoConcluido = QStringLiteral("N");
        // The monitor never sent it: the cancellation waits no more. The report goes once that is kept.
        if (transporte::AnotaNoDono([&] {
                mdfe::RegistraRespostaSemDesfecho(*saida::BancoDados(), chave, transporte::kPedidoCancelamento, {});
            }))
            mdfe::RetiraLido(e);
        Command2->setEnabled(true);
        return;
    case mdfe::Desfecho::Arquivado:
        fimDoPedido({}, {});
        return;
    case mdfe::Desfecho::Resposta: {
        resposta_ = e.texto;
        // A refusal ends the wait; a registered cancellation is recorded below. The answer goes once
        // what it says is kept; not kept, the owner's next reading records it.
        bool gravado = true;
        if (!mdfe::EventoRegistrado(e.resposta.codigo))
            gravado = transporte::AnotaNoDono([&] {
                mdfe::RegistraRespostaSemDesfecho(*saida::BancoDados(), chave, transporte::kPedidoCancelamento,
                                                  e.resposta.codigo);
            });
        if (fimDoPedido(e.resposta.codigo, e.resposta.mensagem) && gravado)
            mdfe::RetiraLido(e);
        return;
    }
    }
}

bool frmMDF_Cancela::fimDoPedido(const QString& codigo, const QString& mensagem)
{
    File1->Refresh();
    if (codigo.trimmed() == QLatin1String("100")) {
        Command3->setEnabled(true);
        Var.ProcessoConcluido = QStringLiteral("N");
    } else {
        Command3->setEnabled(false);
        Var.ProcessoConcluido = QStringLiteral("S");
    }
    List1->addItem(QStringLiteral("CÓDIGO DE RETORNO --> ") + codigo);
    List1->addItem(QStringLiteral("MENSAGEM DE RETORNO > ") + mensagem);
    QCoreApplication::processEvents();
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    File1->Refresh();
    if (arquivado()) {
        Command3->setText(QStringLiteral("CONFIRMAR"));
        Command3->setEnabled(true);
    }
    // Cancelled at the authority: recorded here at once, so that leaving the window never
    // leaves the manifest active in this system. A failed recording is shown, and CONFIRMAR
    // tries again. Only a cancellation is announced as one: an answer naming another event
    // registers that event, not this one.
    if (arquivado() ||
        (mdfe::EventoRegistrado(codigo) && !transporte::NomeiaOutroEvento(resposta_, transporte::kPedidoCancelamento))) {
        Var.ProcessoConcluido = QStringLiteral("S");
        List1->addItem(QStringLiteral("CANCELAMENTO REGISTRADO PELA SEFAZ! GRAVANDO..."));
        switch (registraCancelamento()) {
        case transporte::Gravacao::Gravada:
            List1->addItem(QStringLiteral("CANCELAMENTO GRAVADO."));
            break;
        case transporte::Gravacao::JaGravada:
            break;
        case transporte::Gravacao::NaoGravada:
            // An answer stating no day: the status query records it, CONFIRMAR would only read it again.
            if (semDia_) {
                Command3->setEnabled(false);
                return false;
            }
            List1->addItem(QStringLiteral("FALHA AO GRAVAR O CANCELAMENTO! CLIQUE NO BOTÃO CONFIRMAR."));
            Command3->setEnabled(true);
            return false;
        }
    }
    return true;
}

transporte::Gravacao frmMDF_Cancela::registraCancelamento()
{
    using transporte::Gravacao;
    // Recorded from what the authority registered for this manifest: its archive, else its answer.
    auto evento = arquivado() ? transporte::LeEventoArquivo(arquivoMes_) : std::nullopt;
    QString arquivo = arquivoMes_;
    Gravacao g = Gravacao::NaoGravada;
    semDia_ = false;
    try {
        auto banco = saida::BancoDados();
        const QString cnpj = transporte::CnpjDaEmpresa(*banco);
        if (!evento || !transporte::EventoDaEmpresa(*evento, txtchave->text(), QStringLiteral("110111"), cnpj)) {
            evento = transporte::LeEvento(resposta_);
            arquivo = mdfe::ArquivoRespostaEvento(txtchave->text());
        }
        // Dated by the authority's record of the event, never by when the wait read it.
        const auto quando = evento ? transporte::MomentoOuAviso(*banco, QStringLiteral("MDF-e"), *evento, txtSerie->text(),
                                                                txtCtenr->text(), txtchave->text(),
                                                                QStringLiteral("110111"), cnpj, arquivo)
                                   : std::nullopt;
        if (evento && !quando) {
            semDia_ = true;
            List1->addItems(transporte::LinhasSemDia(QStringLiteral("MDF-e"), QStringLiteral("cancelamento"), arquivo));
        } else if (evento) {
            g = mdfe::RegistraCancelamento(*banco, txtSerie->text(), txtCtenr->text(), txtchave->text(), *evento,
                                           quando->date(), txtMotivo->text());
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return Gravacao::NaoGravada;
    }
    if (g == Gravacao::NaoGravada)
        return g;
    // Recorded meanwhile by another road or workstation: that recording stands.
    if (g == Gravacao::JaGravada)
        List1->addItem(QStringLiteral("CANCELAMENTO JÁ GRAVADO ANTES: NADA FOI ALTERADO."));
    registrado_ = true;
    carregaManifesto();
    return g;
}

void frmMDF_Cancela::Command3_Click()
{
    if (aguardando_)
        return;
    if (Var.ProcessoConcluido != QLatin1String("S")) {
        dlg::MsgBox(QStringLiteral("Cancelamento não homologado!"), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    if (!registrado_ && registraCancelamento() == transporte::Gravacao::NaoGravada)
        return;
    Unload();
}

void frmMDF_Cancela::Command2_Click() { Unload(); }
