#include "nfe/frminutilizanfe.h"

#include "nfe/acoes_nfe.h"
#include "nfe/entregas_nfe.h"

#include "nfe/esquema_pedido.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "nfe/frmnfe.h"
#include "nfe/inutilizacao.h"
#include "nfe/monitor_pastas.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "registers/gradeproduto.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using dlg::kAtencao;
}

frminutilizanfe::frminutilizanfe(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frminutilizanfe"));
    setWindowTitle(QStringLiteral("Inutilização de faixa de numeração de NFe"));
    txtSerie = new QLineEdit(this);
    txtSerie->setMaxLength(3);
    txtnfi = new QLineEdit(this);
    txtnfi->setMaxLength(9);
    Command1 = new QPushButton(QStringLiteral("Solicitar"), this);
    Command2 = new QPushButton(QStringLiteral("Confirmar"), this);
    List1 = new QListWidget(this);
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->defineColunas({{"serie", "Serie", {}, 15}, {"nfnr", "NF No", {}, 25}, {"ok", "Situação", {}, 15},
                            {"motivo", "Obs", {}, 45}});
    const QStringList cabeca = nfe::inut::LinhasPedido({});
    Text1 = new QLineEdit(cabeca.at(0), this);
    Text2 = new QLineEdit(cabeca.at(1), this);
    Text3 = new QLineEdit(QStringLiteral("<infInut Id=\"ID"), this);
    Text4 = new QLineEdit(QStringLiteral("\">"), this);
    for (QLineEdit* t : {Text1, Text2, Text3, Text4})
        t->hide();

    auto* campos = new QGridLayout;
    campos->addWidget(new QLabel(QStringLiteral("Serie"), this), 0, 0);
    campos->addWidget(txtSerie, 1, 0);
    campos->addWidget(new QLabel(QStringLiteral("No N.Fiscal"), this), 0, 1);
    campos->addWidget(txtnfi, 1, 1);
    campos->addWidget(Command1, 1, 2);
    campos->addWidget(Command2, 1, 3);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(campos);
    raiz->addWidget(List1, 1);
    raiz->addWidget(new QLabel(QStringLiteral("Faixas Já Inutilizadas"), this));
    raiz->addWidget(DBGrid1, 1);
    resize(640, 520);

    setEnterAsTab(true);
    setEscCloses(true);
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

frminutilizanfe::~frminutilizanfe() = default;

void frminutilizanfe::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        LeInutilizadas();
        auto empresa = db_->OpenRecordset(QStringLiteral("select * from empresa"));
        if (!empresa.Eof()) {
            // The register may keep it with its mask, and a CNPJ of letters: the request takes its
            // 14 characters as the Receita issues them.
            cnpj_ = text::DocumentoSemMascara(empresa["cpf"].toString());
            cdUF_ = empresa["cdUF"].toString();
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        requestUnloadAfterLoad();
    }
}

void frminutilizanfe::Form_Unload(bool& cancel)
{
    if (esperando_)
        cancel = true;
}

void frminutilizanfe::LeInutilizadas()
{
    Data2 = db_->OpenRecordset(QStringLiteral("select * from nf_dados where ok = ? order by dte"), {QStringLiteral("I")});
    DBGrid1->Preenche(Data2);
}

void frminutilizanfe::Command1_Click()
{
    const auto serie = nfe::inut::Serie(txtSerie->text());
    const auto numero = nfe::inut::Numero(txtnfi->text());
    if (!serie || !numero) {
        dlg::MsgBox(QStringLiteral("Erro! Informe a série (até 3 dígitos) e o número da NF (até 9 dígitos)!"),
                    dlg::vbExclamation, kAtencao);
        return;
    }
    auto digitos = [](const QString& s, int n) {
        return s.size() == n && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!rotinas::FormaCnpj(cnpj_) || !digitos(cdUF_, 2)) {
        dlg::MsgBox(QStringLiteral("Erro! CNPJ ou código da UF da empresa não cadastrado!"), dlg::vbCritical, kAtencao);
        return;
    }
    // Where the state ended the voiding nothing is sent: the authority would answer 998.
    try {
        if (const auto fim = nfe::inut::InutilizacaoEncerradaNaEmpresa(*db_, clk::Date())) {
            List1->clear();
            List1->addItem(QStringLiteral("Nada foi enviado: a SEFAZ de %1 encerrou a inutilização de numeração.").arg(fim->uf));
            ofereceNaoUtilizado(*fim, QStringLiteral("Nada foi enviado."), *serie, *numero);
            return;
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    // A number the authority already holds, or may, is never asked for.
    try {
        if (const QString recusa = nfe::inut::Recusa(db_, nfe::inut::Acao::Solicitar, *serie, *numero);
            !recusa.isEmpty()) {
            dlg::MsgBox(QStringLiteral("Erro! ") + recusa, dlg::vbCritical, kAtencao);
            return;
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    List1->clear();
    Command1->setEnabled(false);
    List1->addItem(QStringLiteral("Gerando XML"));
    List1->addItem(QStringLiteral("Enviando XML"));
    QCoreApplication::processEvents();

    nfe::inut::Pedido p;
    p.cUF = cdUF_;
    p.cnpj = cnpj_;
    p.tpAmb = Var.Ambiente;
    p.hoje = clk::Date();
    p.serie = *serie;
    p.numero = *numero;
    IdInutilizacao = nfe::inut::Identificador(p);
    SerieSolicitada = *serie;
    NumeroSolicitado = *numero;
    const QString pedido = fs::Resolve(nfe::inut::ArquivoPedido(IdInutilizacao));
    // Asked again under the lock, the request written and its hand-over recorded together: no
    // other workstation hands the NF-e of this number over in between.
    QString falha;
    try {
        falha = nfe::inut::Entrega(db_, *serie, *numero, IdInutilizacao, [&]() -> QString {
            QString erro;
            if (!nfe::GravaPedido(pedido, (nfe::inut::LinhasPedido(p).join(QStringLiteral("\r\n")) + "\r\n").toUtf8(),
                                  &erro))
                return erro.isEmpty() ? QStringLiteral("Não foi possível gravar ") + pedido : erro;
            return {};
        });
    } catch (const db::DbError& e) {
        falha = e.message();
    }
    if (!falha.isEmpty()) {
        if (falha == nfe::inut::kInutilizadaAntes)
            dlg::MsgBox(falha, dlg::vbExclamation, kAtencao);
        else
            dlg::MsgBox(QStringLiteral("Erro! ") + falha, dlg::vbCritical, kAtencao);
        List1->clear();
        Command1->setEnabled(true);
        return;
    }

    const QString erro = nfe::inut::ArquivoErro(IdInutilizacao);
    const QString resposta = nfe::inut::ArquivoResposta(IdInutilizacao);
    QString achado;
    bool anterior = false, avisado = false;
    // Whole by the one rule before anything of the name is read.
    nfe::estado::RespostaParada inteira;
    esperando_ = true;
    const bool chegou = acbr::EsperaAteVirarMinuto(
        [&] {
            // What an earlier request of the number left is no answer of this one.
            try {
                achado = nfe::inut::RespostaDoPedido(db_, SerieSolicitada, NumeroSolicitado, IdInutilizacao, &anterior,
                                                     [&](const QString& c) { return inteira(c); });
                // What the hand-over or this wait read and gave to neither request of the number.
                for (const auto& r : nfe::estado::MostraRespostasIncertas(*db_, nfe::estado::Pedido::Inutilizacao,
                                                                          SerieSolicitada, NumeroSolicitado))
                    List1->addItems(nfe::estado::LinhasRespostaGuardada(r));
            } catch (const db::DbError&) {
                achado.clear();  // read again on the next turn
            }
            if (anterior && !avisado) {
                avisado = true;
                List1->addItem(QStringLiteral("Retorno de um pedido anterior desta inutilização descartado: o pedido "
                                              "enviado agora continua aguardando."));
            }
            return !achado.isEmpty();
        },
        [] {
            return dlg::MsgBox(QStringLiteral("Tempo limite esgotado! Aguardar?"),
                               dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao) == dlg::vbYes;
        });
    esperando_ = false;
    if (!chegou) {
        Command1->setEnabled(true);
        // The request stays with the monitor, and the number held, until an answer comes: the
        // same voiding sent again is answered by the authority whatever became of the first.
        List1->addItem(QStringLiteral("Abortado"));
    } else if (achado == erro) {
        List1->addItem(QStringLiteral("Erro! Confira os dados digitados e tente novamente...."));
        leResposta([&](const QString& c) { return inteira(c); });
        Command1->setEnabled(true);
    } else {
        List1->addItems(nfe::inut::LinhasResposta(fs::Resolve(resposta)));
        leResposta([&](const QString& c) { return inteira(c); });
    }
    QCoreApplication::processEvents();
}

void frminutilizanfe::leResposta(const std::function<bool(const QString&)>& inteira)
{
    // The acceptance is recorded from the archive the monitor files, on CONFIRMAR.
    if (nfe::estado::DesfechoDoStatus(nfe::estado::Pedido::Inutilizacao,
                                      nfe::inut::LinhasResposta(fs::Resolve(nfe::inut::ArquivoResposta(IdInutilizacao)))
                                          .value(0)) == nfe::estado::Desfecho::Registra)
        return;
    nfe::inut::RespostaLida lida;
    QString chave;
    try {
        lida = nfe::inut::RegistraResposta(db_, SerieSolicitada, NumeroSolicitado, clk::Date(), inteira);
        if (lida.status == QLatin1String("241"))
            chave = nfe::estado::ChavesDoNumero(db_, SerieSolicitada, NumeroSolicitado).value(0);
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    const QString nf = SerieSolicitada + u'/' + NumeroSolicitado;
    if (lida.gravada) {
        // Accepted now or before (563, 256): either way the number is voided at the authority.
        LeInutilizadas();
        nfe::AvisaLiberacoesPendentes(db_);
        const QString antes = lida.desfecho == nfe::estado::Desfecho::JaRegistrado
                                  ? QStringLiteral("A SEFAZ já tinha o número %1 inutilizado (retorno %2): a "
                                                   "inutilização foi gravada.\r\n")
                                        .arg(nf, lida.status)
                                  : QString();
        dlg::MsgBox(antes + QStringLiteral("Inutilização Concluída Com Sucesso!"), dlg::vbInformation,
                    QStringLiteral("Atençãp"));
        Unload();
        return;
    }
    if (lida.status == QLatin1String("998")) {
        // The service ended: the bare line says nothing of what the clerk may do.
        const QString antes =
            QStringLiteral("A SEFAZ respondeu 998 (Serviço desativado): o número %1 não foi inutilizado.").arg(nf);
        std::optional<nfe::inut::ServicoEncerrado> fim;
        try {
            fim = nfe::inut::InutilizacaoEncerradaNaEmpresa(*db_, clk::Date());
        } catch (const db::DbError& e) {
            dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
            return;
        }
        if (fim)
            ofereceNaoUtilizado(*fim, antes, SerieSolicitada, NumeroSolicitado);
        else
            dlg::MsgBox(antes + QStringLiteral("\r\nO serviço de inutilização não está disponível para o estado da "
                                               "empresa: confira com a SEFAZ como tratar o número."),
                        dlg::vbExclamation, kAtencao);
        return;
    }
    if (lida.status != QLatin1String("241"))
        return;
    // Used by an NF-e: the number is not voided, and what the authority holds is that NF-e.
    const QString usado = QStringLiteral("A SEFAZ informa que o número %1 já foi utilizado por uma NF-e (rejeição "
                                         "241): o número não foi inutilizado.")
                              .arg(nf);
    if (!nfe::ChaveValida(chave)) {
        dlg::MsgBox(usado + QStringLiteral("\r\nNenhuma NF-e deste número foi gravada neste sistema: confira a "
                                           "numeração da série com a SEFAZ."),
                    dlg::vbExclamation, kAtencao);
        return;
    }
    if (dlg::MsgBox(usado + QStringLiteral("\r\nDeseja consultar agora a situação da NF-e deste número na SEFAZ?"),
                    dlg::vbYesNo + dlg::vbQuestion, kAtencao) == dlg::vbYes) {
        if (const auto& consulta = nfe::Ganchos().consultarNfe)
            consulta(chave, {});
    }
}

void frminutilizanfe::ofereceNaoUtilizado(const nfe::inut::ServicoEncerrado& fim, const QString& antes,
                                          const QString& serie, const QString& numero)
{
    const QString aviso = antes + QStringLiteral("\r\n") + nfe::inut::AvisoInutilizacaoEncerrada(fim, Var.Ambiente);
    const QString nf = QStringLiteral("%1 da série %2").arg(numero, serie);
    try {
        const QString recusa = nfe::inut::Recusa(db_, nfe::inut::Acao::Abandonar, serie, numero);
        // An answer that landed for a voiding whose wait was given up was recorded as it came.
        nfe::AvisaDesfechosTardios(db_);
        if (!recusa.isEmpty()) {
            dlg::MsgBox(aviso + QStringLiteral("\r\n\r\n") + recusa, dlg::vbExclamation, kAtencao);
            return;
        }
        // A voiding of the number out since before the end is answered by no one: the question is
        // the way out of its wait.
        const auto espera = nfe::inut::EsperaSemRetorno(*db_, serie, numero);
        const QString pergunta =
            !espera ? QStringLiteral("Deseja registrar o número %1 como não utilizado?").arg(nf)
            : espera->iniciada
                ? espera->texto + QStringLiteral("\r\nDeseja encerrar a espera? A NF-e iniciada no número %1 volta a "
                                                 "ser digitada e pode ser enviada.")
                                      .arg(nf)
                : espera->texto + QStringLiteral("\r\nDeseja encerrar a espera e registrar o número %1 como não "
                                                 "utilizado?")
                                      .arg(nf);
        if (dlg::MsgBox(aviso + QStringLiteral("\r\n\r\n") + pergunta,
                        dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao) != dlg::vbYes)
            return;
        bool retomada = false;
        if (const QString r =
                nfe::inut::RegistraNaoUtilizado(db_, serie, numero, clk::Date(), Var.UsuarioLogado, &retomada);
            !r.isEmpty()) {
            dlg::MsgBox(QStringLiteral("Erro! ") + r, dlg::vbCritical, kAtencao);
            return;
        }
        if (retomada) {
            List1->addItem(QStringLiteral("Espera da inutilização do número %1 encerrada.").arg(nf));
            dlg::MsgBox(QStringLiteral("Espera da inutilização do número %1 encerrada: a NF-e iniciada nele volta a "
                                       "ser digitada (Iniciar a oferece).")
                            .arg(nf),
                        dlg::vbInformation, kAtencao);
            return;
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    List1->addItem(QStringLiteral("Número %1 registrado como não utilizado.").arg(nf));
    dlg::MsgBox(QStringLiteral("Número %1 registrado como não utilizado: a numeração passa por ele.").arg(nf),
                dlg::vbInformation, kAtencao);
}

void frminutilizanfe::Command2_Click()
{
    const QDate hoje = clk::Date();
    try {
        // The owner knows where the acceptance may lie: the monitor may file it under the month
        // after the request's.
        const QString aceita =
            nfe::inut::AceitacaoDoPedido(db_, SerieSolicitada, NumeroSolicitado, IdInutilizacao, hoje);
        if (aceita.isEmpty()) {
            dlg::MsgBox(QStringLiteral("Erro! XML de confirmação de Inutilização não encontrado!"), dlg::vbCritical,
                        kAtencao);
            return;
        }
        // What the monitor voided is the request's series and number, whatever the boxes hold
        // now, and only as the authority's filed answer says.
        const QString recusa = nfe::inut::RegistraArquivada(db_, aceita, SerieSolicitada, NumeroSolicitado, hoje);
        // Another road may have recorded this very acceptance first.
        if (!recusa.isEmpty() && nfe::inut::SituacaoDoNumero(db_, SerieSolicitada, NumeroSolicitado) !=
                                     nfe::inut::Situacao::Inutilizada) {
            dlg::MsgBox(QStringLiteral("Erro! ") + recusa, dlg::vbCritical, kAtencao);
            return;
        }
        LeInutilizadas();
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    nfe::AvisaLiberacoesPendentes(db_);
    dlg::MsgBox(QStringLiteral("Inutilização Concluída Com Sucesso!"), dlg::vbInformation, QStringLiteral("Atençãp"));
    Unload();
}
