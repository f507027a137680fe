#include "shell/frmprincipal.h"

#include "invoice/controle_dados.h"
#include "invoice/estoque_item.h"
#include "nfe/cancelamento.h"
#include "nfe/inutilizacao.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/acoes_nfe.h"
#include "nfe/registro_emissao.h"
#include "orders/vinculos_nota.h"
#include "registers/tabibge.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/chavesuporte.h"
#include "shell/frmlogin.h"
#include "shell/frmpergunta.h"
#include "shell/janelas.h"
#include "shell/linhacomando.h"
#include "shell/menu_principal.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/usuarios.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_eventos.h"
#include "transport/mdfe_eventos.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Where the remote-support app is fetched when it is missing.
const char* const kEnderecoSuporte = "https://www.nordelix.com.br/suporte";
const char* const kPortalServicoNfe = "https://www.nfe.fazenda.gov.br/portal/disponibilidade.aspx";
const char* const kConsultaCadesp = "https://www.cadesp.fazenda.sp.gov.br/";

QString semAcesso() { return "--- ERRO --- SEU PERFIL DE USUÁRIO NÃO TEM PERMISSÃO!"; }

// A program named in a settings file: the file's own path, Windows separators accepted.
QString programaDoArquivo(const QString& linha)
{
    return fs::Resolve(fs::FromWindowsPath(linha.trimmed()));
}

// Cancellations the authority registered while no window waited for them (the wait given up,
// the program closed), of an NF-e, a CT-e or a manifest, recorded as their windows record them.
// Each document's failure is told and leaves the others to be recorded.
void registraCancelamentosArquivados()
{
    const QDate hoje = clk::Date();
    const auto falha = [](const QString& doc, const std::exception& e) {
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR O CANCELAMENTO DE " + doc + "!\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, "ATENÇÃO");
    };
    try {
        nfe::cancelamento::RegistraCancelamentosArquivados(*db::OpenDatabase(settings::CaminhoDados()),
                                                           saida::CadastroProdutos::Atual(), hoje);
    } catch (const std::exception& e) {
        falha(QStringLiteral("NF-e"), e);
    }
    // The transport events' answers left after their wait was given up (a refusal ends the wait,
    // so that the clerk may ask again; a registration is recorded).
    const auto falhaEventos = [](const QString& doc, const std::exception& e) {
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR O RETORNO DOS EVENTOS DE " + doc + "!\r\n" +
                        QString::fromUtf8(e.what()),
                    dlg::vbCritical, "ATENÇÃO");
    };
    try {
        mdfe::RegistraEventosRespondidos(*saida::BancoDados());
    } catch (const std::exception& e) {
        falhaEventos(QStringLiteral("MDF-e"), e);
    }
    try {
        if (cte::BancoCteExiste())
            cte::RegistraEventosRespondidos(*cte::BancoCte());
    } catch (const std::exception& e) {
        falhaEventos(QStringLiteral("CT-e"), e);
    }
    try {
        mdfe::RegistraCancelamentosArquivados(*saida::BancoDados(), hoje);
    } catch (const std::exception& e) {
        falha(QStringLiteral("MDF-e"), e);
    }
    // A manifest's closing registered after its wait likewise.
    try {
        mdfe::RegistraEncerramentosArquivados(*saida::BancoDados(), hoje);
    } catch (const std::exception& e) {
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR O ENCERRAMENTO DE MDF-e!\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, "ATENÇÃO");
    }
    try {
        if (cte::BancoCteExiste())
            cte::RegistraCancelamentosArquivados(*cte::BancoCte(), hoje);
    } catch (const std::exception& e) {
        falha(QStringLiteral("CT-e"), e);
    }
}

}  // namespace

frmprincipal::frmprincipal(QWidget* parent) : MainForm(parent)
{
    setObjectName("frmprincipal");
    setWindowTitle("Nordelix");
    resize(1000, 640);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    lblAmbiente = new QLabel(central);
    lblAmbiente->setObjectName("lblAmbiente");
    lblAmbiente->setAlignment(Qt::AlignCenter);
    QFont f = lblAmbiente->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    lblAmbiente->setFont(f);
    lblAguarde = new QLabel(central);
    lblAguarde->setObjectName("lblAguarde");
    lblAguarde->setAlignment(Qt::AlignCenter);
    v->addStretch();
    v->addWidget(lblAmbiente);
    v->addWidget(lblAguarde);
    v->addStretch();
    setCentralWidget(central);

    pnlUsuario = new QLabel(this);
    pnlAmbiente = new QLabel(this);
    pnlPastaDados = new QLabel(this);
    pnlVersao = new QLabel(this);
    statusBar()->addWidget(pnlUsuario);
    statusBar()->addWidget(pnlAmbiente);
    statusBar()->addWidget(pnlPastaDados, 1);
    statusBar()->addPermanentWidget(pnlVersao);
    pnlVersao->setText("Versão " + QApplication::applicationVersion());

    montaMenus();
    montaBarra();
}

frmprincipal::~frmprincipal() = default;

void frmprincipal::montaMenus()
{
    for (const auto& m : menuprincipal::Menus()) {
        QMenu* menu = menuBar()->addMenu(m.legenda);
        menu->setObjectName(m.controle);
        menus_.insert(m.controle.toLower(), menu);
    }
    for (const auto& it : menuprincipal::Itens()) {
        QMenu* menu = menus_.value(it.menu.toLower());
        QAction* a = menu->addAction(it.legenda);
        a->setObjectName(it.controle);
        itens_.insert(it.controle.toLower(), a);
        const QString controle = it.controle;
        connect(a, &QAction::triggered, this, [this, controle] { clicaItem(controle); });
    }
    // The emission-form setting rides on a hidden item, as other windows read it there.
    formaostrev = new QAction("0", this);
    formaostrev->setObjectName("formaostrev");
    formaostrev->setVisible(false);
    itens_.insert("formaostrev", formaostrev);
}

void frmprincipal::montaBarra()
{
    Toolbar1 = addToolBar("Toolbar1");
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setMovable(false);
    const QStringList legendas = {"F1 Nota Fiscal", "F2 NF-e Emitidas", "F3 E-mail",
                                  "F4 Backup",      "F5 Pendentes",     "F6 Cancelamento",
                                  "Suporte"};
    for (int i = 0; i < legendas.size(); ++i) {
        QAction* a = Toolbar1->addAction(legendas[i]);
        a->setObjectName(QString("tbBotao%1").arg(i + 1));
        const int n = i + 1;
        connect(a, &QAction::triggered, this, [this, n] { teclaF(n); });
    }
}

QAction* frmprincipal::item(const QString& controle) const
{
    return itens_.value(controle.toLower(), nullptr);
}

QMenu* frmprincipal::menu(const QString& controle) const
{
    return menus_.value(controle.toLower(), nullptr);
}

bool frmprincipal::direito(const QString& controle) const
{
    return !negados_.contains(controle.toLower());
}

void frmprincipal::aplicaDisponibilidade()
{
    for (const auto& it : menuprincipal::Itens()) {
        QAction* a = item(it.controle);
        bool construido = true;
        if (!it.janela.isEmpty())
            construido = janelas::Existe(it.janela);
        else if (it.controle == "movnf")
            construido = janelas::Existe(Var.FormaEmissao == "0" ? "frmsaida" : "frmsaidamultipla");
        else if (it.controle == "reimprime")
            construido = janelas::Existe("frmnfereimprime");
        else if (it.controle == "Uti_Import")
            construido = janelas::Existe("frmImporta") || janelas::Existe("frmImportaCliXmlNFe");
        a->setEnabled(construido && direito(it.controle));
    }
    menu("mnucte")->menuAction()->setVisible(Var.CteHabilitado);
    menu("MnuRA")->menuAction()->setVisible(Var.ModuloReceituario != "0" && !Var.ModuloReceituario.isEmpty());
}

void frmprincipal::etapa(const QString& texto)
{
    etapas_ << texto;
    lblAguarde->setText(texto);
    if (isVisible())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmprincipal::Form_Load()
{
    linhacomando::Campos c = linhacomando::Interpreta(linhaComando_);
    linhacomando::Aplica(c);
    if (!c.erro.isEmpty()) {
        dlg::MsgBox("--- ERRO --- " + c.erro, dlg::vbCritical, "ATENÇÃO");
        Var.ModoIntegracao = "E";  // refused: the start-up ends the program
    }
}

void frmprincipal::Form_Activate()
{
    inicializa();
}

void frmprincipal::inicializa()
{
    if (Var.ModoIntegracao == "E") {
        encerraSemRotinaDeSaida();
        return;
    }
    const bool normal = Var.ModoIntegracao != "I";
    etapa("Aguarde... iniciando..");
    if (Var.PastaPrograma.isEmpty())
        Var.PastaPrograma = settings::ProgramFolder();
    if (!settings::CarregaPastaDados()) {
        dlg::MsgBox("--- ERRO --- O ARQUIVO rede.tvn NÃO FOI ENCONTRADO NA PASTA DO PROGRAMA!\r\n"
                        + Var.PastaPrograma,
                    dlg::vbCritical, "ATENÇÃO");
        encerraSemRotinaDeSaida();
        return;
    }

    etapa("Aguarde... testando conexão com a internet...");
    Var.InternetOk = rotinas::VerificarConexaoInternet() ? "S" : "N";

    etapa("Aguarde... testando componentes...");
    settings::CarregaConfiguracoes();
    try {
        rotinas::CriaTabelaIcmsPartilha();
        // A municipality table older than the list shipped with the program (filled by an
        // earlier release, or from an older tabela.xls) is brought up to IBGE's current list.
        tabibge::AtualizaTabelaAntiga(*db::OpenDatabase(settings::CaminhoDados()));
    } catch (const std::exception& e) {
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL ABRIR O BANCO DE DADOS!\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, "ATENÇÃO");
        encerraSemRotinaDeSaida();
        return;
    }
    // Answers the monitor filed while no follow-up was waiting (the program closed, the wait
    // given up) are recorded before anything reads the invoices.
    try {
        nfe::RegistraDesfechosArquivados(db::OpenDatabase(settings::CaminhoDados()));
        nfe::AvisaDesfechosTardios(db::OpenDatabase(settings::CaminhoDados()));
    } catch (const std::exception& e) {
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR O RESULTADO DAS NF-e PENDENTES!\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, "ATENÇÃO");
    }
    registraCancelamentosArquivados();
    // A voiding accepted while no window waited for it, and a number voided by an earlier
    // version, leave the numbering row open, holding its series.
    try {
        const auto dados = db::OpenDatabase(settings::CaminhoDados());
        nfe::inut::RegistraInutilizacoesArquivadas(*dados, clk::Date());
        nfe::inut::FechaNumerosInutilizados(*dados);
    } catch (const std::exception& e) {
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL FECHAR OS NÚMEROS DE NF-e INUTILIZADOS!\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, "ATENÇÃO");
    }
    // Requisitions an outcome could not let go while the cooperative's database was out of reach.
    try {
        const QString aviso = vinculos::LiberaPendentesEAvisa(db::OpenDatabase(settings::CaminhoDados()));
        if (normal && !aviso.isEmpty())
            dlg::MsgBox(aviso, dlg::vbExclamation, "ATENÇÃO");
    } catch (const db::DbError&) {
        // The data file that cannot be opened was told by the steps above.
    }
    atualizaTitulo();
    formaostrev->setText(Var.FormaEmissao);
    pnlPastaDados->setText(Var.PastaDados);
    const QString banner = settings::BannerAmbiente(Var.Ambiente);
    lblAmbiente->setText(banner);
    pnlAmbiente->setText(banner);
    aplicaDisponibilidade();

    if (normal && Var.InternetOk == "S" && janelas::Existe("AtualizaVersao")) {
        Var.RespostaSN.clear();
        janelas::Abre("AtualizaVersao");
        if (Var.RespostaSN == "N") {
            encerraSemRotinaDeSaida();
            return;
        }
    }

    if (normal) {
        etapa("Aguarde... solicitando login..");
        if (!login()) {
            encerraSemRotinaDeSaida();
            return;
        }
    }

    etapa("Aguarde... concluindo inicialização...");
    if (normal && fs::FileExists(settings::PathIn(Var.PastaPrograma, "leiame.txt")))
        janelas::Abre("frmostratualizacao");

    etapa("Aguarde... iniciando uninfe..");
    iniciaMonitor("ProcUniNfe.ini");
    etapa("Aguarde... iniciando acbr..");
    iniciaMonitor("ProcAcbr.ini");

    if (normal) {
        ofereceIbptNoInicio();
        lembreteMensalXml();
    }
    lblAguarde->clear();
    inicializado_ = true;

    if (!normal) {
        // Started by another program: run its emission and end, whatever the action asked.
        if (Var.AcaoRequisicao == "N" || Var.AcaoRequisicao == "T") {
            if (!janelas::Abre("frmsaidamultipla"))
                dlg::MsgBox("--- ERRO --- A FILA DE EMISSÃO NÃO ESTÁ DISPONÍVEL NESTA VERSÃO!",
                            dlg::vbCritical, "ATENÇÃO");
        }
        encerraSemRotinaDeSaida();
    }
}

bool frmprincipal::login()
{
    frmlogin w(this);
    if (dlg::ShowModal(&w) != QDialog::Accepted || !w.usuario())
        return false;
    Var.UsuarioLogado = w.usuario()->NmUsu;
    pnlUsuario->setText("Usuário: " + Var.UsuarioLogado);
    negados_.clear();
    if (Var.ControleAcesso) {
        try {
            auto d = db::OpenDatabase(settings::CaminhoDados());
            const auto direitos = usuarios::Direitos(*d, w.usuario()->IdUsu);
            for (auto it = direitos.begin(); it != direitos.end(); ++it)
                if (it.value() == 1)
                    negados_.insert(it.key().toLower());
        } catch (const std::exception& e) {
            dlg::MsgBox("--- ERRO --- " + QString::fromUtf8(e.what()), dlg::vbCritical, "ATENÇÃO");
            return false;
        }
    }
    aplicaDisponibilidade();
    return true;
}

void frmprincipal::iniciaMonitor(const QString& arquivoIni)
{
    auto linha = settings::FirstLine(Var.PastaPrograma, arquivoIni);
    if (!linha || linha->trimmed().isEmpty())
        return;
    const QString programa = programaDoArquivo(*linha);
    if (!fs::FileExists(programa))
        return;
    if (rotinas::ProcessoRodando(QFileInfo(programa).fileName()))
        return;
    proc::Start(programa, {});
}

void frmprincipal::ofereceIbptNoInicio()
{
    if (!fs::FileExists(settings::PathIn(Var.PastaPrograma, "TabelaIBPT.csv")) || !janelas::Existe("frmimpibt"))
        return;
    const int r = dlg::MsgBox("Uma atualização da tabela IBPT está disponivel. Deseja fazer agora?",
                              dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "Atenção");
    if (r == dlg::vbYes)
        janelas::Abre("frmimpibt");
}

void frmprincipal::lembreteMensalXml()
{
    if (!janelas::Existe("frmnfereimprime"))
        return;
    const QString mes = clk::Date().toString("MMyyyy");
    auto ultima = settings::LastLine(Var.PastaDados, "envxmldtb.txt");
    if (ultima && ultima->trimmed() == "S|" + mes)
        return;
    const int r = dlg::MsgBox("DESEJA EFETUAR O ENVIO DOS XMLs DO MÊS ANTERIOR PRA CONTABILIDADE AGORA?",
                              dlg::vbYesNo + dlg::vbQuestion + dlg::kEscNao, "Atenção");
    if (r != dlg::vbYes)
        return;
    Var.MesAnoEnvioXml = "S";
    janelas::Abre("frmnfereimprime");
    text::WriteAllLines(settings::PathIn(Var.PastaDados, "envxmldtb.txt"), {"S|" + mes}, true);
    Var.MesAnoEnvioXml.clear();
}

void frmprincipal::atualizaTitulo()
{
    setWindowTitle(settings::CarregaEmpresa());
}

void frmprincipal::Form_KeyDown(QKeyEvent* e)
{
    if (e->modifiers() != Qt::NoModifier)
        return;
    const int k = e->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F6) {
        e->accept();
        teclaF(k - Qt::Key_F1 + 1);
    }
}

void frmprincipal::abreJanela(const QString& nome)
{
    if (!janelas::Abre(nome))
        dlg::MsgBox("--- ERRO --- ESTA FUNÇÃO AINDA NÃO ESTÁ DISPONÍVEL NESTA VERSÃO!", dlg::vbInformation,
                    "ATENÇÃO");
}

void frmprincipal::abreEmissao()
{
    abreJanela(Var.FormaEmissao != "0" ? "frmsaidamultipla" : "frmsaida");
}

void frmprincipal::teclaF(int n)
{
    // Every road to a window checks the same right as its menu item.
    auto permitido = [this](const QString& controle) {
        if (direito(controle))
            return true;
        dlg::MsgBox(semAcesso(), dlg::vbInformation, "ATENÇÃO");
        return false;
    };
    switch (n) {
    case 1:
        if (permitido("movnf"))
            abreEmissao();
        break;
    case 2:
        if (Var.TipoIntegracao == "00" && permitido("reimprime"))
            abreJanela("frmnfereimprime");
        break;
    case 3:
        abreJanela("frmenviaemailporcliente");
        break;
    case 4:
        abreJanela("frmbackupendrive");
        break;
    case 5:
        if (permitido("nfp"))
            abreJanela("frmnfpendente");
        break;
    case 6:
        if (permitido("nfcancela"))
            abreJanela("frmnfcancela");
        break;
    case 7: {
        const QString suporte = settings::PathIn(Var.PastaPrograma, "Suporte.exe");
        const QString suporteLinux = settings::PathIn(Var.PastaPrograma, "Suporte");
        if (fs::FileExists(suporte))
            proc::Start(suporte, {});
        else if (fs::FileExists(suporteLinux))
            proc::Start(suporteLinux, {});
        else
            proc::OpenDocument(kEnderecoSuporte);
        break;
    }
    default:
        break;
    }
}

void frmprincipal::clicaItem(const QString& controle)
{
    const menuprincipal::Item* it = menuprincipal::Procura(controle);
    if (!it)
        return;
    if (!direito(it->controle)) {
        dlg::MsgBox(semAcesso(), dlg::vbInformation, "ATENÇÃO");
        return;
    }
    const QString c = it->controle;
    if (c == "movnf")
        abreEmissao();
    else if (c == "reimprime")
        abreJanela("frmnfereimprime");
    else if (c == "impibt")
        itemImpIbt();
    else if (c == "utiatu")
        itemAtualiza("ACBR", QString());
    else if (c == "utincmval")
        itemAtualiza("NCM", "INICIAR DOWNLOAD DOS NCM VALIDOS");
    else if (c == "Uti_Import")
        itemImportacoes();
    else if (c == "mnbkp")
        itemBackup();
    else if (c == "con_up")
        itemConcluiUpdate();
    else if (c == "limpacache")
        itemLimpaCache();
    else if (c == "configupdate")
        itemConfigUpdate();
    else if (c == "consitcli")
        itemConsulta(kPortalServicoNfe);
    else if (c == "consnfe")
        itemConsulta(kConsultaCadesp);
    else if (c == "mnufim")
        itemSair();
    else
        abreJanela(it->janela);
}

void frmprincipal::itemImpIbt()
{
    // The window imports the table already in the program folder without internet, as the
    // start-up's offer does; only its download asks for the connection.
    abreJanela("frmimpibt");
}

void frmprincipal::itemAtualiza(const QString& modo, const QString& legendaBotao)
{
    Var.InternetOk = rotinas::VerificarConexaoInternet() ? "S" : "N";
    if (Var.InternetOk == "N") {
        dlg::MsgBox("--- ERRO --- SEM CONEXÃO DE INTERNET COM O SERVIDOR!", dlg::vbExclamation, "ATENÇÃO");
        return;
    }
    Var.RetornoBusca = modo;
    legendaDownload_ = legendaBotao;
    abreJanela("frmatual");
    legendaDownload_.clear();
    Var.RetornoBusca = QString();
}

void frmprincipal::itemImportacoes()
{
    const QString r = dlg::InputBox("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - PRODUTOS\r\n1 - CLIENTES",
                                    "IMPORTAÇÃO DO XML DA NFe", "");
    if (r == "0")
        abreJanela("frmImporta");
    else if (r == "1")
        abreJanela("frmImportaCliXmlNFe");
    else
        dlg::MsgBox("Opção inválida!", dlg::vbExclamation, "Atenção");
}

void frmprincipal::itemBackup()
{
    QString programa;
    for (const QString& nome : {QString("TarvonelBkp.exe"), QString("TarvonelBkp")}) {
        const QString p = settings::PathIn(Var.PastaPrograma, nome);
        if (fs::FileExists(p)) {
            programa = p;
            break;
        }
    }
    if (programa.isEmpty()) {
        dlg::MsgBox("--- ERRO --- ENTRE EM CONTATO COM O SUPORTE PARA HABILITAR O NOVO MUDULO PARA BACKUP!",
                    dlg::vbExclamation, "Atenção");
        return;
    }
    proc::StartOptions o;
    o.maximized = true;
    proc::Start(programa, {}, o);
    encerraSemRotinaDeSaida();
}

void frmprincipal::itemConcluiUpdate()
{
    dlg::MsgBox("Atençao!!! Somente use este modulo sobre a orientação do suporte técnico!", dlg::vbInformation,
                "Tarvonel Diduzezuvuv");
    abreJanela("frmConcluiUpdate");
}

void frmprincipal::itemLimpaCache()
{
    if (formaostrev->text() == "1") {
        const int r = dlg::MsgBox(
            "ANTES DE FAZER A LIMPEZA DO CACHE VERIFIQUE SE TEM ALGUM USUÁRIO EMITINDO NFe!\r\n"
            "SÓ PROSSIGA SE TIVER CERTEZA!\r\nDESEJA PROSSEGUIR?",
            dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "Atenção");
        if (r != dlg::vbYes)
            return;
    }
    abreJanela("frmlimpacache");
}

void frmprincipal::itemConfigUpdate()
{
    const QString chave = dlg::InputBox("Entre com a chave:", "Acesso Restrito", "");
    if (!chavesuporte::Confere(Var.PastaPrograma, chave)) {
        dlg::MsgBox("Erro! Chave Incorreta!", dlg::vbOKOnly, "Atenção");
        return;
    }
    abreJanela("frmconfigupdate");
}

void frmprincipal::itemConsulta(const QString& endereco)
{
    Var.EnderecoWeb = endereco;
    abreJanela("frmCADESP");
}

void frmprincipal::itemSair()
{
    if (dlg::MsgBox("Deseja encerrar?", dlg::vbYesNo + dlg::vbQuestion, "Atenção") != dlg::vbYes)
        return;
    saidaConfirmada_ = true;
    Unload();
}

void frmprincipal::encerraSemRotinaDeSaida()
{
    semRotinaDeSaida_ = true;
    saidaConfirmada_ = true;
    // Closing the last window ends the program's event loop.
    Unload();
}

void frmprincipal::Form_Unload(bool& cancel)
{
    if (!saidaConfirmada_) {
        if (dlg::MsgBox("Deseja encerrar?", dlg::vbYesNo + dlg::vbQuestion, "Atenção") != dlg::vbYes) {
            cancel = true;
            return;
        }
        saidaConfirmada_ = true;
    }
    if (!semRotinaDeSaida_)
        rotinaDeSaida();
}

void frmprincipal::rotinaDeSaida()
{
    etapa("Aguarde... Encerrando....");

    // An old IBPT table makes the approximate taxes on the invoices wrong: offer the update.
    if (janelas::Existe("frmimpibt")) {
        bool oferece = true;
        if (auto l = settings::LastLine(Var.PastaDados, "UpIBPT.txt"); l && vb::IsDate(l->trimmed())) {
            const QDate d = vb::CDate(l->trimmed());
            oferece = d.daysTo(clk::Date()) > 30;
        }
        if (oferece) {
            Var.RespostaPergunta.clear();
            if (Pergunta("UMA NOVA VERSÃO DA TABELA DO IBPT ESTÁ DISPONIVEL!\r\nDESEJA ATUALIZAR AGORA"))
                janelas::Abre("frmimpibt");
            Var.RespostaPergunta.clear();
        }
    }

    fs::DeleteFile(settings::PathIn(Var.PastaPrograma, "nfe_uso.txt"));

    const QString pathMe = settings::PathIn(Var.PastaPrograma, "PathME.txt");
    if (fs::FileExists(pathMe)) {
        auto l = text::LastLine(pathMe);
        fs::DeleteFile(pathMe);
        if (l && !l->trimmed().isEmpty()) {
            const QString programa = programaDoArquivo(*l);
            if (fs::FileExists(programa))
                proc::Start(programa, {});
        }
    }
}
