#include "transport/frmCTe_Cancela.h"

#include "nfe/evento_xml.h"
#include "nfe/cancelamento.h"
#include "nfe/monitor_pastas.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "invoice/controle_dados.h"
#include "transport/conhecimento.h"
#include "transport/cte_eventos.h"
#include "transport/estado_cte.h"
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
#include <QVBoxLayout>

using campos::Botao;
using campos::Caixa;

frmCTe_Cancela::frmCTe_Cancela(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmCTe_Cancela"));
    setWindowTitle(QStringLiteral("Cancelamnto do CTe"));
    txtchave = Caixa(this, "txtchave", 44);
    txtchave->setReadOnly(true);
    txtSerie = Caixa(this, "txtSerie", 3);
    txtSerie->setReadOnly(true);
    txtCtenr = Caixa(this, "txtCtenr", 10);
    txtCtenr->setReadOnly(true);
    txtnProt = Caixa(this, "txtnProt", 15);
    txtMotivo = Caixa(this, "txtMotivo", 255);
    Command1 = Botao(this, "Command1", QStringLiteral("SOLICITAR"));
    Command2 = Botao(this, "Command2", QStringLiteral("VOLTAR"));
    Command3 = Botao(this, "Command3", QStringLiteral("CONFIRMAR"));
    Command4 = Botao(this, "Command4", QStringLiteral("Confirmar Cancelamento do CTe"));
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
                            {"ctenr", "CTe Nr", {}, 15},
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
    botoes->addWidget(Command4);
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
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

frmCTe_Cancela::~frmCTe_Cancela() = default;

void frmCTe_Cancela::Form_Load()
{
    File1->setNomes([](const QString& padrao) { return nfe::NomesParaMostrar(Var.PastaRetorno, padrao); });
    File1->setPattern(QStringLiteral("*.*"));
    File1->Refresh();
    carregaConhecimento();
}

void frmCTe_Cancela::carregaConhecimento()
{
    bool cancelado = false;
    try {
        db::Recordset rs = cte::BancoCte()->OpenRecordset(
            QStringLiteral("select *, rowid as rid from cte where serie = ? and ctenr = ?"),
            {Var.SerieDocumento, Var.NumeroDocumento});
        for (; !rs.Eof(); rs.MoveNext()) {
            txtchave->setText(rs["Chave"].toString().trimmed());
            txtSerie->setText(rs["serie"].toString().trimmed());
            txtCtenr->setText(rs["ctenr"].toString().trimmed());
            dte_ = rs["dte"].value().toDate();
            cancelado = cte::EstadoGravado(rs["ok"].toString(), false) == cte::Estado::Cancelado;
        }
        rs.Requery();
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    if (!mdfe::ChaveEvento(txtchave->text())) {
        // Requests and answers are named after the key: without one nothing can be asked.
        Command1->setEnabled(false);
        Command4->setEnabled(false);
        List1->addItem(QStringLiteral("CTe sem chave de acesso válida! Cancelamento não pode ser solicitado."));
        return;
    }
    if (const QString protocolo = cte::ProtocoloAutorizado(dte_, txtchave->text()); !protocolo.isEmpty())
        txtnProt->setText(protocolo);
    if (!cancelado && !registrado_)
        registraCancelamentoArquivado();
    // A CT-e the owner does not let cancel is shown with the reason, and no cancellation is
    // offered for it.
    if (!registrado_)
        transporte::OfereceSePermitido(
            [&] {
                return cte::PermiteConhecimento(*cte::BancoCte(), txtSerie->text(), txtCtenr->text(), cte::Acao::Cancelar);
            },
            List1, {Command1, Command4});
}

void frmCTe_Cancela::Form_Unload(bool& cancel)
{
    // The wait runs inside this window's handler: the window stays until it has ended.
    if (aguardando_)
        cancel = true;
}

QByteArray frmCTe_Cancela::pedido(QString* erro) const
{
    mdfe::CabecalhoEvento c;
    c.chave = txtchave->text();
    c.tpAmb = Var.Ambiente;
    c.dhEvento = mdfe::DataHoraEventoMdf(clk::Now(), Var.HorarioVerao);
    try {
        const mdfe::EmissorEvento emp = mdfe::LeEmissorEvento(*saida::BancoDados());
        c.cOrgao = emp.cdUF;
        c.cnpj = emp.cpf;
        return cte::PedidoCancelamento(c, txtnProt->text(), txtMotivo->text());
    } catch (const db::DbError& e) {
        *erro = e.message();
    } catch (const nfe::FormaRecusada& e) {
        *erro = e.mensagem;
    }
    return {};
}

QString frmCTe_Cancela::eventoArquivado() const
{
    const QString nome = QFileInfo(cte::EventoCancelamento(dte_, txtchave->text())).fileName();
    return mdfe::ProcuraEventoArquivado(txtchave->text(), nome, dte_).value_or(QString());
}

void frmCTe_Cancela::registraCancelamentoArquivado()
{
    // A cancellation the authority registered after its wait was given up is recorded as the
    // wait records it, with the justification it was sent with.
    const QString evento = eventoArquivado();
    const auto cancelamento = evento.isEmpty() ? std::nullopt : transporte::LeEventoArquivo(evento);
    if (!cancelamento || !transporte::EventoDaEmpresa(*cancelamento, txtchave->text(), QStringLiteral("110111"),
                                                      cnpjEmpresa()))
        return;
    if (txtMotivo->text().trimmed().isEmpty())
        txtMotivo->setText(cancelamento->justificativa);
    gravaAceito();
}

void frmCTe_Cancela::Command1_Click()
{
    if (aguardando_)
        return;
    const QString chave = txtchave->text();
    if (!mdfe::ChaveEvento(chave))
        return;
    List1->clear();
    File1->Refresh();
    if (!transporte::Permitido(
            [&] {
                return cte::PermiteConhecimento(*cte::BancoCte(), txtSerie->text(), txtCtenr->text(),
                                                cte::Acao::Cancelar);
            },
            List1))
        return;
    txtMotivo->setText(rotinas::TiraAcentos(txtMotivo->text()).trimmed());
    // A reason the authority refuses is asked again before anything is sent.
    if (!nfe::cancelamento::JustificativaSuficiente(txtMotivo->text())) {
        dlg::MsgBox(nfe::cancelamento::kMsgJustificativaInsuficiente, dlg::vbExclamation, dlg::kATENCAO);
        txtMotivo->setFocus();
        return;
    }
    // Past the authority's limit the request would only be refused.
    if (const auto fora = nfe::cancelamento::CancelamentoForaDoPrazo(
            QStringLiteral("do CT-e"), nfe::cancelamento::kHorasCancelamentoCte,
            nfe::cancelamento::AutorizadoEm(cte::ArquivoDaAutorizacao(dte_, chave), Var.HorarioVerao), dte_, clk::Now())) {
        List1->addItem(*fora);
        dlg::MsgBox(*fora, dlg::vbCritical, dlg::kAtencao);
        return;
    }
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao)
        != dlg::vbYes)
        return;
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setEnabled(false);
    List1->addItem(QStringLiteral("Crianvo Arquivo XML..."));

    QString erro;
    const QByteArray bytes = pedido(&erro);
    const QString caminho = fs::Join(Var.PastaEnvio, mdfe::ArquivoPedidoCancelamento(chave));
    // Asked again now that the clerk answered: while the question stood open another workstation
    // may have recorded this cancellation, or the authorisation of a manifest that carries the
    // CT-e. The request is written under the same locks as that answer.
    if (erro.isEmpty()
        && !transporte::Permitido(
            [&] {
                return cte::EntregaSePermitida(txtSerie->text(), txtCtenr->text(), cte::Acao::Cancelar,
                                               transporte::EntregaDe(chave, transporte::kPedidoCancelamento, 0, nfe::DigestoEvento(bytes)), [&] {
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

    const QString nome = QFileInfo(cte::EventoCancelamento(clk::Date(), chave)).fileName();
    const QString pastaMes = mdfe::PastaMesAutorizados(clk::Date());
    File1->setNomes([pastaMes](const QString& padrao) { return nfe::NomesParaMostrar(pastaMes, padrao); });
    File1->setPattern(nome);
    List1->addItem(QStringLiteral("XML Gerado Com Sucesso... Validando....."));
    QCoreApplication::processEvents();

    aguardando_ = true;
    const mdfe::EsperaEvento e = mdfe::AguardaEvento(
        chave, fs::Join(pastaMes, nome), [this](int s) { Command3->setText(QString::number(s)); },
        [&] {
            const bool outro = transporte::RespostaDeOutroPedido([&] {
                return cte::DescartaRespostaAnterior(*cte::BancoCte(), chave, transporte::kPedidoCancelamento);
            });
            transporte::MostraRespostasIncertas(*cte::BancoCte(), List1, chave, transporte::kPedidoCancelamento);
            return outro;
        });
    aguardando_ = false;
    Command3->setText(QStringLiteral("CONFIRMAR"));
    // Every ending gives the clerk the way to ask again or to leave.
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    File1->Refresh();
    switch (e.desfecho) {
    case mdfe::Desfecho::Desistiu:
        List1->addItem(QStringLiteral("Interrompido pelo usuário..."));
        Command3->setEnabled(!eventoArquivado().isEmpty());
        return;
    case mdfe::Desfecho::Erro:
        List1->addItem(QStringLiteral("Erro a validar xml...."));
        List1->addItems(e.linhasErro);
        Command3->setEnabled(!eventoArquivado().isEmpty());
        // The monitor never sent it: the cancellation waits no more. The report goes once that is kept.
        if (terminaEspera(chave, {}))
            mdfe::RetiraLido(e);
        return;
    case mdfe::Desfecho::Arquivado:
    case mdfe::Desfecho::Resposta:
        break;
    }
    Command3->setEnabled(e.resposta.codigo.trimmed() == QLatin1String("100") || !eventoArquivado().isEmpty());
    List1->addItem(QStringLiteral("CÓDIGO DE RETORNO --> ") + e.resposta.codigo);
    List1->addItem(QStringLiteral("MENSAGEM DE RETORNO > ") + e.resposta.mensagem);
    resposta_ = e.texto;
    // Only a cancellation is announced as one: an answer naming another event registers that one.
    aceito_ = e.desfecho == mdfe::Desfecho::Arquivado ||
              (mdfe::EventoRegistrado(e.resposta.codigo) &&
               !transporte::NomeiaOutroEvento(e.texto, transporte::kPedidoCancelamento)) ||
              !eventoArquivado().isEmpty();
    // The answer goes once what it says is kept; not kept, the owner's next reading records it.
    bool gravado = false;
    if (aceito_)
        gravado = gravaAceito();
    else if (e.desfecho == mdfe::Desfecho::Resposta)
        // A refusal of this very request (its key, sequence, company and environment) ends its wait.
        gravado = transporte::AnotaNoDono([&] {
            cte::RegistraRespostaEvento(*cte::BancoCte(), chave, transporte::kPedidoCancelamento, e.texto);
        });
    if (gravado)
        mdfe::RetiraLido(e);
}

bool frmCTe_Cancela::terminaEspera(const QString& chave, const QString& status)
{
    return transporte::AnotaNoDono(
        [&] { cte::RegistraRespostaSemDesfecho(*cte::BancoCte(), chave, transporte::kPedidoCancelamento, status); });
}

// Cancelled at the authority: recorded here at once, so that leaving the window never leaves
// the CT-e active in this system. A failed recording is shown, and CONFIRMAR tries again.
bool frmCTe_Cancela::gravaAceito()
{
    List1->addItem(QStringLiteral("CANCELAMENTO REGISTRADO PELA SEFAZ! GRAVANDO..."));
    switch (registraCancelamento()) {
    case transporte::Gravacao::Gravada:
        List1->addItem(QStringLiteral("CANCELAMENTO GRAVADO."));
        return true;
    case transporte::Gravacao::JaGravada:
        return true;
    case transporte::Gravacao::NaoGravada:
        break;
    }
    // An answer stating no day: the status query records it, CONFIRMAR would only read it again.
    if (semDia_) {
        Command3->setEnabled(false);
        return false;
    }
    List1->addItem(QStringLiteral("FALHA AO GRAVAR O CANCELAMENTO! CLIQUE NO BOTÃO CONFIRMAR."));
    Command3->setEnabled(true);
    return false;
}

QString frmCTe_Cancela::cnpjEmpresa() const
{
    try {
        return transporte::CnpjDaEmpresa(*saida::BancoDados());
    } catch (const db::DbError&) {
        return {};
    }
}

transporte::Gravacao frmCTe_Cancela::registraCancelamento()
{
    using transporte::Gravacao;
    // Recorded from what the authority registered for this CT-e: its archive, else its answer.
    semDia_ = false;
    QString arquivo = eventoArquivado();
    auto evento = arquivo.isEmpty() ? std::nullopt : transporte::LeEventoArquivo(arquivo);
    if (!evento || !transporte::EventoDaEmpresa(*evento, txtchave->text(), QStringLiteral("110111"), cnpjEmpresa())) {
        evento = transporte::LeEvento(resposta_);
        arquivo = mdfe::ArquivoRespostaEvento(txtchave->text());
    }
    if (!evento)
        return Gravacao::NaoGravada;
    try {
        // Dated by the authority's record of the event, never by when the wait read it.
        const auto quando =
            transporte::MomentoOuAviso(*cte::BancoCte(), QStringLiteral("CT-e"), *evento, txtSerie->text(),
                                       txtCtenr->text(), txtchave->text(), QStringLiteral("110111"), cnpjEmpresa(), arquivo);
        if (!quando) {
            semDia_ = true;
            List1->addItems(transporte::LinhasSemDia(QStringLiteral("CT-e"), QStringLiteral("cancelamento"), arquivo));
            return Gravacao::NaoGravada;
        }
        const Gravacao g = cte::RegistraCancelamento(*cte::BancoCte(), txtSerie->text(), txtCtenr->text(),
                                                     txtchave->text(), *evento, *quando, txtMotivo->text(),
                                                     Var.UsuarioLogado);
        if (g == Gravacao::NaoGravada)
            return g;
        // Recorded meanwhile by another road or workstation: that recording stands.
        if (g == Gravacao::JaGravada)
            List1->addItem(QStringLiteral("CANCELAMENTO JÁ GRAVADO ANTES: NADA FOI ALTERADO."));
        registrado_ = true;
        carregaConhecimento();
        return g;
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return Gravacao::NaoGravada;
    }
}

void frmCTe_Cancela::Command3_Click()
{
    if (aguardando_)
        return;
    const QString evento = eventoArquivado();
    if (evento.isEmpty() && !aceito_) {
        dlg::MsgBox(QStringLiteral("Cancelamento não homologado!"), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    // Recorded when the answer came: not written again with a later time.
    if (!registrado_ && registraCancelamento() == transporte::Gravacao::NaoGravada)
        return;
    if (!evento.isEmpty() && dlg::MsgBox(QStringLiteral("Desejs imprimir?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    dlg::kAtencao) == dlg::vbYes) {
        const QString xml = Var.RetornoBusca2.toString().isEmpty() ? cte::XmlAutorizado(dte_, txtchave->text())
                                                                   : Var.RetornoBusca2.toString();
        const auto comando = cte::LinhaImprimeEvento(evento, xml);
        QString erro = QStringLiteral("O caminho do XML não pode ser passado ao monitor: ") + evento;
        if (!comando || !cte::EnviaComando(*comando, &erro))
            dlg::MsgBox(erro, dlg::vbExclamation, dlg::kAtencao);
    }
    Unload();
}

void frmCTe_Cancela::Command4_Click()
{
    if (aguardando_)
        return;
    if (txtMotivo->text().trimmed().isEmpty() || txtnProt->text().trimmed().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Informe o protocolo e/ou o motivo!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (!nfe::cancelamento::JustificativaSuficiente(rotinas::TiraAcentos(txtMotivo->text()))) {
        dlg::MsgBox(nfe::cancelamento::kMsgJustificativaInsuficiente, dlg::vbExclamation, dlg::kATENCAO);
        txtMotivo->setFocus();
        return;
    }
    const QString chave = txtchave->text();
    if (!mdfe::ChaveEvento(chave))
        return;
    bool canceladoAntes = true;
    if (eventoArquivado().isEmpty()) {
        QString erro;
        const QByteArray bytes = pedido(&erro);
        const QString caminho = fs::Join(fs::Join(Var.PastaEnviados, QStringLiteral("emprocessamento")),
                                         mdfe::ArquivoPedidoCancelamento(chave));
        fs::CreateFolder(fs::Resolve(QFileInfo(caminho).path()), true);
        if (erro.isEmpty() && mdfe::GravaPedidoEvento(caminho, bytes, &erro))
            Var.CaminhoArquivo = caminho;
        if (!erro.isEmpty()) {
            dlg::MsgBox(QStringLiteral("--- ERRO --- ") + erro, dlg::vbCritical, dlg::kAtencao);
            return;
        }
        // The query records the cancellation the authority lists: recorded by it, not before.
        try {
            canceladoAntes = cte::EstadoDoConhecimento(*cte::BancoCte(), txtSerie->text(), txtCtenr->text()) ==
                             cte::Estado::Cancelado;
        } catch (const db::DbError&) {
            canceladoAntes = true;  // unknown: the recording below says only what it did
        }
        // The transport document's own status query (the invoice's would ask for an NF-e).
        const QVariant deixado = Var.RetornoBusca2;
        Var.RetornoBusca2 = chave;
        janelas::Abre(QStringLiteral("frmCTE_ConsultaSIT"));
        Var.RetornoBusca2 = deixado;
        if (eventoArquivado().isEmpty()) {
            dlg::MsgBox(QStringLiteral("Erro! Protocolo de cancelamento não encontrado! Tente novamente!"),
                        dlg::vbInformation, dlg::kAtencao);
            return;
        }
    }
    const transporte::Gravacao g = registraCancelamento();
    switch (g == transporte::Gravacao::JaGravada && !canceladoAntes ? transporte::Gravacao::Gravada : g) {
    case transporte::Gravacao::Gravada:
        dlg::MsgBox(QStringLiteral("CTe Cancelado com sucesso!"), dlg::vbInformation, dlg::kAtencao);
        break;
    case transporte::Gravacao::JaGravada:
        dlg::MsgBox(QStringLiteral("O cancelamento deste CTe já estava gravado: nada foi alterado."), dlg::vbInformation,
                    dlg::kAtencao);
        break;
    case transporte::Gravacao::NaoGravada:
        break;
    }
}

void frmCTe_Cancela::Command2_Click() { Unload(); }
