#include "shell/frmconfig.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shell/segredos.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kSenhaSmtp = QStringLiteral("smtp.senha");

const QStringList kNaoSim = {"0 - Não", "1 - Sim"};

// The option's code: its text before " - " ("00", "1", "S").
QString codigo(const QString& opcao)
{
    const qsizetype i = opcao.indexOf(" - ");
    return i < 0 ? opcao : opcao.left(i);
}

QComboBox* novaLista(QWidget* pai, const char* nome, const QStringList& opcoes)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    c->addItems(opcoes);
    return c;
}

QLineEdit* novoCampo(QWidget* pai, const char* nome)
{
    auto* t = new QLineEdit(pai);
    t->setObjectName(nome);
    return t;
}

// Selects the option whose code starts the stored value; the default when none does.
void seleciona(QComboBox* c, const std::optional<QString>& valor, int padrao)
{
    c->setCurrentIndex(padrao);
    if (!valor)
        return;
    const QString v = valor->trimmed();
    for (int i = 0; i < c->count(); ++i) {
        const QString cod = codigo(c->itemText(i));
        if (!cod.isEmpty() && v.left(cod.size()) == cod) {
            c->setCurrentIndex(i);
            return;
        }
    }
}

}  // namespace

QString frmconfig::ProgramaUniDanfe()
{
    // The workstation may name another place on the first line of unidanfe.ini.
    const auto linha = Var.PastaPrograma.isEmpty() ? std::nullopt
                                                   : settings::FirstLine(Var.PastaPrograma, "unidanfe.ini");
    if (linha && !linha->trimmed().isEmpty())
        return fs::Resolve(fs::FromWindowsPath(linha->trimmed()));
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\unimake\\uninfe\\unidanfe.exe");
#else
    // No Windows folder on another system: the printer is looked for on the search path.
    return QStringLiteral("unidanfe");
#endif
}

frmconfig::frmconfig(QWidget* parent) : Form(parent)
{
    setObjectName("frmconfig");
    setWindowTitle("Configuração");

    auto* abas = new QTabWidget(this);

    // Geral
    auto* geral = new QWidget(abas);
    cboAmbiente = novaLista(geral, "cboAmbiente", {"1 - Producao", "2 - Homologacao"});
    cboFormaOstrev = novaLista(geral, "cboFormaOstrev", {"0 - Nota Fiscal", "1 - Fila de Emissão"});
    cboDadosExt = novaLista(geral, "cboDadosExt", kNaoSim);
    cboHrVerao = novaLista(geral, "cboHrVerao", kNaoSim);
    cboPartilhaIcms = novaLista(geral, "cboPartilhaIcms", kNaoSim);
    cboCodCest = novaLista(geral, "cboCodCest", kNaoSim);
    cboLeiMono = novaLista(geral, "cboLeiMono", {"0 - Desativada", "1 - Ativada"});
    cboAcessControl = novaLista(geral, "cboAcessControl", {"0 - Desativado", "1 - Ativado"});
    txtFunRural = novoCampo(geral, "txtFunRural");
    txtFunRural->setMaxLength(10);
    auto* fGeral = new QFormLayout(geral);
    fGeral->addRow("Ambiente da NF-e:", cboAmbiente);
    fGeral->addRow("Forma de emissão:", cboFormaOstrev);
    fGeral->addRow("Base de dados externa de produtos:", cboDadosExt);
    fGeral->addRow("Horário de verão:", cboHrVerao);
    fGeral->addRow("Partilha do ICMS interestadual:", cboPartilhaIcms);
    fGeral->addRow("Informar o código CEST:", cboCodCest);
    fGeral->addRow("Lei monofásica (PIS/COFINS):", cboLeiMono);
    fGeral->addRow("Controle de acesso por usuário:", cboAcessControl);
    fGeral->addRow("Percentual do FunRural:", txtFunRural);
    abas->addTab(geral, "Geral");

    // Nota fiscal
    auto* nota = new QWidget(abas);
    cboLayoutNf = novaLista(nota, "cboLayoutNf",
                            {"00 - NF-e", "01 - Modelo 1 (layout 01)", "02 - Modelo 1 (layout 02)"});
    txtLinhasNf = novoCampo(nota, "txtLinhasNf");
    txtLinhasNf->setValidator(new QIntValidator(0, 9999, txtLinhasNf));
    cboMonitor = novaLista(nota, "cboMonitor", {"S - Sim", "N - Não"});
    txtPortaLpt = novoCampo(nota, "txtPortaLpt");
    auto* fNota = new QFormLayout(nota);
    fNota->addRow("Layout da nota fiscal:", cboLayoutNf);
    fNota->addRow("Linhas de itens do formulário:", txtLinhasNf);
    fNota->addRow("Recusar itens acima do estoque:", cboMonitor);
    fNota->addRow("Porta LPT", txtPortaLpt);
    abas->addTab(nota, "Nota Fiscal");

    // DANFE
    auto* danfe = new QWidget(abas);
    cboSisPrintDanfe = novaLista(danfe, "cboSisPrintDanfe", {"0 - UniDanfe", "1 - Acbr"});
    cmdConfigUniDanfe = new QPushButton("Configurar UniDANFE", danfe);
    cmdConfigUniDanfe->setObjectName("cmdConfigUniDanfe");
    txtPastaPdf = novoCampo(danfe, "txtPastaPdf");
    cmdPastaPdf = new QPushButton("...", danfe);
    cmdPastaPdf->setObjectName("cmdPastaPdf");
    auto* linhaPdf = new QHBoxLayout;
    linhaPdf->addWidget(txtPastaPdf, 1);
    linhaPdf->addWidget(cmdPastaPdf);
    auto* linhaDanfe = new QHBoxLayout;
    linhaDanfe->addWidget(cboSisPrintDanfe, 1);
    linhaDanfe->addWidget(cmdConfigUniDanfe);
    auto* fDanfe = new QFormLayout(danfe);
    fDanfe->addRow("Impressão do DANFE:", linhaDanfe);
    fDanfe->addRow("Pasta dos PDF das NF-e:", linhaPdf);
    abas->addTab(danfe, "DANFE");

    // Pedidos
    auto* pedidos = new QWidget(abas);
    cboImpPed = novaLista(pedidos, "cboImpPed",
                          {"0 - Nenhum", "1 - Quorvelta (Importação de Pedido)",
                           "2 - Quorvelta (Pedido de Venda)", "3 - Mirelcaun(Desativado)",
                           "4 - Pendrawk", "5 - Zelvira", "6 - Ceasa"});
    cboFatPedChkCart = novaLista(pedidos, "cboFatPedChkCart", {"0 - NÃO", "1 - SIM"});
    cboImpEspecificas =
        novaLista(pedidos, "cboImpEspecificas", {"0 - Não", "1 - Brumazel - Requisições"});
    txtBaseImpEspecificas = novoCampo(pedidos, "txtBaseImpEspecificas");
    txtBaseImpEspecificas->setReadOnly(true);
    auto* fPedidos = new QFormLayout(pedidos);
    fPedidos->addRow("Layout de importação de pedidos:", cboImpPed);
    fPedidos->addRow("Listar pedidos em aberto do cliente:", cboFatPedChkCart);
    fPedidos->addRow("Importações específicas:", cboImpEspecificas);
    fPedidos->addRow("Base de dados:", txtBaseImpEspecificas);
    abas->addTab(pedidos, "Pedidos");

    // E-mail
    auto* email = new QWidget(abas);
    cboTipoEmail = novaLista(email, "cboTipoEmail",
                             {"0 - SMTP próprio", "1 - Programa de e-mail", "2 - Monitor ACBr"});
    txtEmail = novoCampo(email, "txtEmail");
    txtSenha = novoCampo(email, "txtSenha");
    txtSenha->setEchoMode(QLineEdit::Password);
    txtSmtp = novoCampo(email, "txtSmtp");
    txtPortaSmtp = novoCampo(email, "txtPortaSmtp");
    txtPortaSmtp->setValidator(new QIntValidator(0, 65535, txtPortaSmtp));
    txtUsuarioSmtp = novoCampo(email, "txtUsuarioSmtp");
    auto* fEmail = new QFormLayout(email);
    fEmail->addRow("Forma de envio:", cboTipoEmail);
    fEmail->addRow("E-mail do remetente:", txtEmail);
    fEmail->addRow("Senha:", txtSenha);
    fEmail->addRow("Servidor SMTP:", txtSmtp);
    fEmail->addRow("Porta SMTP:", txtPortaSmtp);
    fEmail->addRow("Usuário SMTP:", txtUsuarioSmtp);
    abas->addTab(email, "E-mail");

    cmdSalvar = new QPushButton("Salvar", this);
    cmdSalvar->setObjectName("cmdSalvar");
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdSalvar);
    auto* v = new QVBoxLayout(this);
    v->addWidget(abas);
    v->addLayout(botoes);

    opcoes_ = {
        {cboAmbiente, "ambiente.ini", false, false, 1},
        {cboFormaOstrev, "FormaOstrev.ini", true, false, 0},
        {cboDadosExt, "dadosext.ini", false, false, 0},
        // Read back as the whole trimmed line ("0" off), so these hold the code alone.
        {cboHrVerao, "HrVerao.ini", true, true, 0},
        {cboPartilhaIcms, "PartilhaICMS.ini", true, true, 0},
        {cboCodCest, "CodCEST.ini", true, true, 0},
        {cboLeiMono, "LeiMono.txt", true, false, 0},
        {cboAcessControl, "AcessControl.Ini", true, false, 0},
        {cboMonitor, "monitor.ini", true, false, 0},
        {cboSisPrintDanfe, "SisPrintDanfe.txt", false, false, 0},
        {cboImpPed, "imped.ini", false, false, 0},
        {cboFatPedChkCart, "FatPedChkCart.txt", true, false, 0},
    };

    setEnterAsTab(true);
    setEscCloses(true);
    markFocusAll();
    connect(cmdSalvar, &QPushButton::clicked, this, [this] { cmdSalvar_Click(); });
    connect(cmdPastaPdf, &QPushButton::clicked, this, [this] { cmdPastaPdf_Click(); });
    connect(cmdConfigUniDanfe, &QPushButton::clicked, this, [this] { cmdConfigUniDanfe_Click(); });
    connect(cboImpEspecificas, &QComboBox::activated, this, [this] { cboImpEspecificas_Click(); });
}

void frmconfig::Form_Load()
{
    const QString& dados = Var.PastaDados;
    const QString& prog = Var.PastaPrograma;

    for (const Opcao& o : opcoes_)
        seleciona(o.cbo, o.ultimaLinha ? settings::LastLine(dados, o.arquivo)
                                       : settings::FirstLine(dados, o.arquivo),
                  o.padrao);

    const auto nf = settings::Lines(dados, "nf.ini");
    txtLinhasNf->setText(nf && nf->size() >= 2 ? nf->first().trimmed() : QString());
    seleciona(cboLayoutNf, nf && !nf->isEmpty() ? std::optional(nf->last()) : std::nullopt, 0);

    const auto porta = settings::FirstLine(prog, "porta.ini");
    txtPortaLpt->setText(porta ? porta->trimmed() : QString());

    // The invoice dialogs propose 2,30 when the file is missing.
    const auto funRural = settings::LastLine(dados, "pFunRural.txt");
    txtFunRural->setText(funRural ? funRural->trimmed() : QStringLiteral("2,30"));

    const auto pdf = settings::LastLine(dados, "pastapdf.txt");
    txtPastaPdf->setText(pdf ? pdf->trimmed() : QString());

    const auto imp = settings::Lines(dados, "ImpEspecificas.txt");
    seleciona(cboImpEspecificas, imp && !imp->isEmpty() ? std::optional(imp->first()) : std::nullopt, 0);
    txtBaseImpEspecificas->setText(imp && imp->size() >= 2 ? imp->last().trimmed() : QString());
    impEspecificasAnterior_ = cboImpEspecificas->currentIndex();

    // email.ini: "sender|channel", password, server, port, user; or "1" alone.
    const QStringList email = settings::Lines(dados, "email.ini").value_or(QStringList());
    auto linha = [&](int i) { return i < email.size() ? email.at(i) : QString(); };
    const QStringList primeira = linha(0).split(u'|');
    QString canal = primeira.size() > 1 ? primeira.at(1).trimmed() : QString();
    if (primeira.size() == 1 && linha(0).trimmed() == "1")
        canal = "1";
    seleciona(cboTipoEmail, canal.isEmpty() ? std::nullopt : std::optional(canal), 0);
    txtEmail->setText(primeira.size() > 1 ? primeira.at(0).trimmed() : QString());
    txtSmtp->setText(linha(2).trimmed());
    txtPortaSmtp->setText(linha(3).trimmed());
    txtUsuarioSmtp->setText(linha(4).trimmed());
    // Files written before the password moved out of email.ini still hold it on line 2.
    senhaAntiga_ = canal == "1" ? QString() : linha(1);
    senhaGuardada_ = segredos::Le(kSenhaSmtp).has_value() || !senhaAntiga_.isEmpty();
    txtSenha->clear();
    txtSenha->setPlaceholderText(senhaGuardada_ ? QStringLiteral("(mantida)") : QString());
}

void frmconfig::cboImpEspecificas_Click()
{
    if (codigo(cboImpEspecificas->currentText()) != "1") {
        impEspecificasAnterior_ = cboImpEspecificas->currentIndex();
        return;
    }
    const auto caminho = dlg::InputBoxEx("Digite o caminho e o nome da base de dados:", {},
                                         txtBaseImpEspecificas->text());
    if (!caminho) {
        // Cancelled: the choice goes back to what it was.
        cboImpEspecificas->setCurrentIndex(impEspecificasAnterior_);
        return;
    }
    txtBaseImpEspecificas->setText(caminho->trimmed());
    impEspecificasAnterior_ = cboImpEspecificas->currentIndex();
}

void frmconfig::cmdPastaPdf_Click()
{
    const QString pasta = dlg::BrowseForFolder("Pasta dos PDF das NF-e", txtPastaPdf->text().trimmed());
    if (!pasta.isEmpty())
        txtPastaPdf->setText(fs::Folder(pasta));
}

void frmconfig::cmdConfigUniDanfe_Click()
{
    proc::StartOptions o;
    o.maximized = true;
    if (!proc::Start(ProgramaUniDanfe(), {"configurar=1"}, o))
        dlg::MsgBox("Não foi possível iniciar o UniDANFE (" + ProgramaUniDanfe() + ").",
                    dlg::vbExclamation, "Atenção");
}

bool frmconfig::grava(const QString& caminho, const QStringList& linhas)
{
    if (text::WriteAllLines(caminho, linhas, true))
        return true;
    dlg::MsgBox("Erro! Não foi possível gravar o arquivo " + caminho + ".", dlg::vbCritical, "Atenção");
    return false;
}

void frmconfig::cmdSalvar_Click()
{
    const QString& dados = Var.PastaDados;
    const QString& prog = Var.PastaPrograma;
    if (dados.isEmpty() || prog.isEmpty()) {
        dlg::MsgBox("Erro! Pasta de dados não definida.", dlg::vbCritical, "Atenção");
        return;
    }

    // The password first: email.ini loses its clear copy only once it is kept elsewhere.
    const QString canal = codigo(cboTipoEmail->currentText());
    const QString senhaNova = txtSenha->text();
    if (!senhaNova.isEmpty() || (!senhaAntiga_.isEmpty() && !segredos::Le(kSenhaSmtp))) {
        if (!segredos::Grava(kSenhaSmtp, senhaNova.isEmpty() ? senhaAntiga_ : senhaNova)) {
            dlg::MsgBox("Erro! Não foi possível guardar a senha do e-mail em " + segredos::Arquivo() + ".",
                        dlg::vbCritical, "Atenção");
            return;
        }
    }

    for (const Opcao& o : opcoes_) {
        const QString texto = o.cbo->currentText();
        if (!grava(dados + o.arquivo, {o.soCodigo ? codigo(texto) : texto}))
            return;
    }

    QStringList imp = {cboImpEspecificas->currentText()};
    if (codigo(imp.first()) == "1")
        imp << txtBaseImpEspecificas->text();
    QStringList email;
    if (canal == "1")
        email = {"1"};
    else
        email = {txtEmail->text().trimmed() + "|" + canal, QString(), txtSmtp->text().trimmed(),
                 txtPortaSmtp->text().trimmed(), txtUsuarioSmtp->text().trimmed()};

    if (!grava(dados + "nf.ini", {txtLinhasNf->text().trimmed(), cboLayoutNf->currentText()})
        || !grava(prog + "porta.ini", {txtPortaLpt->text().trimmed()})
        || !grava(dados + "pFunRural.txt", {txtFunRural->text().trimmed()})
        || !grava(dados + "pastapdf.txt", {txtPastaPdf->text().trimmed()})
        || !grava(dados + "ImpEspecificas.txt", imp)
        || !grava(dados + "email.ini", email))
        return;

    senhaAntiga_.clear();
    dlg::MsgBox("Configurações salvas. Algumas alterações valem a partir do próximo início do sistema.",
                dlg::vbInformation, "Atenção");
    Unload();
}
