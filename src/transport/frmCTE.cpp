#include "transport/frmCTE.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/modaddzip.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_eventos.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

using campos::Botao;

frmCTE::frmCTE(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmCTE"));
    setWindowTitle(QStringLiteral("CT-e"));
    Command1 = Botao(this, "Command1", QStringLiteral("Novo CTe"));
    Command11 = Botao(this, "Command11", QStringLiteral("Editar"));
    Command12 = Botao(this, "Command12", QStringLiteral("Filtros"));
    Command2 = Botao(this, "Command2", QStringLiteral("Cancelar CTe"));
    Command3 = Botao(this, "Command3", QStringLiteral("Carta Correção"));
    Command4 = Botao(this, "Command4", QStringLiteral("Consulta Situação"));
    Command5 = Botao(this, "Command5", QStringLiteral("Recuperar XML"));
    Command10 = Botao(this, "Command10", QStringLiteral("Imprimir"));
    Command6 = Botao(this, "Command6", QStringLiteral("Exportar PDF"));
    Command7 = Botao(this, "Command7", QStringLiteral("Enviar e-mail"));
    Command8 = Botao(this, "Command8", QStringLiteral("Enviar Movimentação"));
    Command9 = Botao(this, "Command9", QStringLiteral("Relatórios"));
    // The recovery comes alive with the transmission window it runs.
    Command5->setEnabled(janelas::Existe(QStringLiteral("frmCTE_GeraXML")));

    auto* menu = new QMenuBar(this);
    ctepar = menu->addAction(QStringLiteral("Parametros"));
    ctepar->setObjectName(QStringLiteral("ctepar"));
    tabIcm = menu->addAction(QStringLiteral("Tabela de ICMS"));
    tabIcm->setObjectName(QStringLiteral("tabIcm"));

    quadro = new QGroupBox(QStringLiteral("CT-e"), this);
    DBGrid1 = new produtos::GradeLista(quadro);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"ok", QStringLiteral("Situação"), {}, 5},
                            {"serie", QStringLiteral("Serie"), QStringLiteral("000"), 5},
                            {"ctenr", QStringLiteral("CT-e No"), QStringLiteral("0000000000"), 10},
                            {"dte", QStringLiteral("Emissão"), QStringLiteral("dd/mm/yyyy"), 10},
                            {"nmtoma", QStringLiteral("Tomador"), {}, 55},
                            {"vrcte", QStringLiteral("Valor"), QStringLiteral("Currency"), 15},
                            {"Chave", QStringLiteral("Chave"), {}, 0}});
    DBGrid1->setColumnHidden(6, true);
    auto* lq = new QVBoxLayout(quadro);
    lq->addWidget(DBGrid1);

    auto* botoes = new QVBoxLayout;
    for (QPushButton* b : {Command1, Command11, Command12, Command2, Command3, Command4, Command5, Command10, Command6,
                           Command7, Command8, Command9})
        botoes->addWidget(b);
    botoes->addStretch(1);
    auto* corpo = new QHBoxLayout;
    corpo->addWidget(quadro, 1);
    corpo->addLayout(botoes);
    lblprogresso = modaddzip::CriaLinhaProgresso(this);
    lblprogresso->setVisible(false);
    auto* raiz = new QVBoxLayout(this);
    raiz->setMenuBar(menu);
    raiz->addLayout(corpo, 1);
    raiz->addWidget(lblprogresso);
    resize(900, 520);

    setEscCloses(true);
    setEnterAsTab(true);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(ctepar, &QAction::triggered, this, [this] { ctepar_Click(); });
    connect(tabIcm, &QAction::triggered, this, [this] { tabIcm_Click(); });
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { DBGrid1_RowColChange(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { Command11_Click(); });
}

frmCTE::~frmCTE() = default;

void frmCTE::Form_Load()
{
    if (const auto serie = cte::SerieConfigurada()) {
        SerieAtual = *serie;
    } else {
        Command1->setEnabled(false);
        dlg::MsgBox(QStringLiteral("Serie do CTe não configurada!"), dlg::vbCritical, dlg::kAtencao);
    }
    if (const auto pasta = cte::PastaMonitorConfigurada()) {
        Var.PastaAcbrCte = *pasta;
    } else {
        Command1->setEnabled(false);
        dlg::MsgBox(QStringLiteral("Caminho do PDF Acbr não definido!"), dlg::vbCritical, dlg::kAtencao);
    }
    selecao_ = cte::SelecaoTodos();
    // The list keeps its connection while it is open: a refresh then knows, by the file's mark,
    // whether anything was written since the last one, and reads the year's CT-e again only then.
    try {
        banco_ = cte::BancoCte();
    } catch (const db::DbError&) {
        // Atualiza tells what went wrong.
    }
    Atualiza();
}

void frmCTE::Form_Activate() { DBGrid1->AjustaLarguras(); }

QString frmCTE::GridCaption() const { return quadro->title(); }

int frmCTE::linha() const
{
    const int l = DBGrid1->linhaAtual();
    return l >= 0 && l < DBGrid1->rowCount() ? l : -1;
}

QString frmCTE::campo(const QString& nome) const
{
    const int l = linha();
    return l < 0 ? QString() : DBGrid1->valor(l, nome).toString().trimmed();
}

void frmCTE::Atualiza(const QString& serie, const QString& numero)
{
    try {
        // A CT-e authorised after its issue's wait was given up is listed authorised, and
        // cancelled when its cancellation was registered after its wait; an event refused after
        // its wait no longer waits.
        cte::RegistraRespostasArquivadas(*cte::BancoCte(), clk::Date());
        auto rs = cte::BancoCte()->OpenRecordset(selecao_.sql, selecao_.params);
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        DBGrid1->setRowCount(0);
        fiscal::MostraErro(e);
    }
    quadro->setTitle(selecao_.titulo.isEmpty() ? QStringLiteral("CT-e") : selecao_.titulo);
    int alvo = DBGrid1->rowCount() > 0 ? 0 : -1;
    for (int r = 0; !numero.isEmpty() && r < DBGrid1->rowCount(); ++r) {
        if (DBGrid1->valor(r, QStringLiteral("serie")).toString().trimmed() == serie &&
            DBGrid1->valor(r, QStringLiteral("ctenr")).toString().trimmed() == numero) {
            alvo = r;
            break;
        }
    }
    if (alvo >= 0)
        DBGrid1->setCurrentCell(alvo, 0);
    DBGrid1_RowColChange();
}

void frmCTE::DBGrid1_RowColChange()
{
    const int l = linha();
    if (l < 0) {
        XmlAutorizadoLinha.clear();
        Command6->setEnabled(false);
        Command7->setEnabled(false);
        return;
    }
    const QDate dte = DBGrid1->valor(l, QStringLiteral("dte")).toDate();
    XmlAutorizadoLinha = cte::XmlAutorizado(dte, campo(QStringLiteral("Chave")));
    const bool autorizado = !campo(QStringLiteral("Chave")).isEmpty() && cte::XmlAutorizadoExiste(XmlAutorizadoLinha);
    // The events ask only for the protocol, which the answer that authorised the CT-e holds where
    // the monitor filed no authorised copy; the print, the PDF and the e-mail need the copy.
    const bool protocolado =
        autorizado || (!campo(QStringLiteral("Chave")).isEmpty() &&
                       cte::XmlAutorizadoExiste(cte::ArquivoDaAutorizacao(dte, campo(QStringLiteral("Chave")))));
    // The windows of the events come alive once they are built, for what the CT-e's owner allows.
    auto oferece = [&](cte::Acao acao) {
        return protocolado && transporte::PermitidoEmSilencio([&] { return permissaoDaLinha(acao); });
    };
    Command2->setEnabled(oferece(cte::Acao::Cancelar) && janelas::Existe(QStringLiteral("frmCTe_Cancela")));
    Command3->setEnabled(oferece(cte::Acao::Corrigir) && janelas::Existe(QStringLiteral("frmCTE_CartaCorr")));
    Command4->setEnabled(janelas::Existe(QStringLiteral("frmCTE_ConsultaSIT")));
    Command10->setEnabled(autorizado);
    Command6->setEnabled(autorizado);
    Command7->setEnabled(autorizado);
    Command11->setEnabled(!protocolado);
}

transporte::Permissao frmCTE::permissaoDaLinha(cte::Acao acao) const
{
    return cte::PermiteConhecimento(*cte::BancoCte(), campo(QStringLiteral("serie")), campo(QStringLiteral("ctenr")), acao);
}

void frmCTE::abreEntrada(const QString& serie, const QString& numero)
{
    // The entry window takes the pair from the hand-over values when it loads.
    Var.SerieDocumento = serie;
    Var.NumeroDocumento = numero;
    Var.EmissaoSolicitada = QStringLiteral("N");
    janelas::Abre(QStringLiteral("frmCTe_EMSS"));
    Atualiza(serie, numero);
}

void frmCTE::Command1_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma novo CTe?"), dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2,
                    dlg::kAtencao) != dlg::vbYes)
        return;
    qint64 numero = 0;
    try {
        numero = cte::TomaNumeroCte(cte::BancoCte(), SerieAtual, clk::Date());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    if (numero == 0) {
        dlg::MsgBox(cte::MsgNumeracaoEsgotada(SerieAtual), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    abreEntrada(SerieAtual, QString::number(numero));
}

void frmCTE::Command11_Click()
{
    if (linha() < 0 || !Command11->isEnabled())
        return;
    SerieAtual = campo(QStringLiteral("serie"));
    abreEntrada(SerieAtual, campo(QStringLiteral("ctenr")));
}

std::optional<QString> frmCTE::perguntaData(const QString& prompt, const QString& padrao)
{
    for (;;) {
        const auto r = dlg::InputBoxEx(prompt, QStringLiteral("FILTRA POR PERÍODO"), padrao);
        if (!r)
            return std::nullopt;
        if (const auto d = vb::DataDigitada(*r, clk::Date()))
            return d->toString(QStringLiteral("dd/MM/yyyy"));
    }
}

void frmCTE::Command12_Click()
{
    const QString pergunta = QStringList{QStringLiteral("ESCOLHA UMA OPÇÃO ABAIXO:"),
                                         QStringLiteral("0 - POR PERÍODO"),
                                         QStringLiteral("1 - PELO NUMERO DO CTe"),
                                         QStringLiteral("2 - PELO TOMADOR"),
                                         QStringLiteral("3 - SOMENTE CTe AUTORIZADOS"),
                                         QStringLiteral("4 - SOMENTE CTe CANCELADOS"),
                                         QStringLiteral("5 - SOMENTE CTe PENDENTES")}
                                 .join(QStringLiteral("\r\n"));
    QString opcao;
    for (;;) {
        const auto r = dlg::InputBoxEx(pergunta, QStringLiteral("FILTRO"));
        if (!r) {
            selecao_ = cte::SelecaoTodos();
            Atualiza();
            return;
        }
        if (r->size() == 1 && QStringLiteral("012345").contains(*r)) {
            opcao = *r;
            break;
        }
    }
    if (opcao == u'0') {
        const QDate hoje = clk::Date();
        const auto inicio = perguntaData(QStringLiteral("INFORME O INICIO DO PERÍODO:"),
                                         QStringLiteral("01/%1/%2").arg(hoje.month()).arg(hoje.year()));
        if (!inicio)
            return;
        const auto fim = perguntaData(QStringLiteral("INFORME O FINIAL DO PERÍODO:"), vb::Format(QVariant(hoje), "dd/mm/yyyy"));
        if (!fim)
            return;
        const QDate de = *vb::DataDigitada(*inicio, hoje), ate = *vb::DataDigitada(*fim, hoje);
        if (const QString recusa = campos::PeriodoRecusado(de, QStringLiteral("Início"), ate, QStringLiteral("Final"));
            !recusa.isEmpty()) {
            dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
            return;
        }
        selecao_ = cte::SelecaoPeriodo(de, ate, *inicio, *fim);
    } else if (opcao == u'1') {
        const auto n = dlg::InputBoxEx(QStringLiteral("DIGITE O NUMERO DO CTe:"), QStringLiteral("FILTRA PELO NUMERO DO CTe"));
        if (!n)
            return;
        selecao_ = cte::SelecaoNumero(*n);
    } else if (opcao == u'2') {
        Var.RetornoBusca2 = QString();
        const auto codigo = janelas::Escolhe(QStringLiteral("frmbuscacli"));
        if (codigo && vb::IsNumeric(*codigo))
            selecao_ = cte::SelecaoTomador(Var.RetornoBusca2.toString());
    } else {
        selecao_ = cte::SelecaoSituacao(opcao == u'3' ? QStringLiteral("A") : opcao == u'4' ? QStringLiteral("C")
                                                                                           : QStringLiteral("P"));
    }
    Atualiza();
    DBGrid1->setFocus();
}

void frmCTE::Command2_Click()
{
    if (linha() < 0 || !transporte::Permitido([&] { return permissaoDaLinha(cte::Acao::Cancelar); }))
        return;
    const QString serie = campo(QStringLiteral("serie"));
    const QString numero = campo(QStringLiteral("ctenr"));
    Var.SerieDocumento = serie;
    Var.NumeroDocumento = numero;
    Var.RetornoBusca2 = XmlAutorizadoLinha;
    janelas::Abre(QStringLiteral("frmCTe_Cancela"));
    Atualiza(serie, numero);
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
    Var.RetornoBusca2 = QString();
}

void frmCTE::Command3_Click()
{
    if (linha() < 0 || !transporte::Permitido([&] { return permissaoDaLinha(cte::Acao::Corrigir); }))
        return;
    const QString serie = campo(QStringLiteral("serie"));
    const QString numero = campo(QStringLiteral("ctenr"));
    Var.SerieDocumento = serie;
    Var.NumeroDocumento = numero;
    Var.RetornoBusca2 = XmlAutorizadoLinha;
    janelas::Abre(QStringLiteral("frmCTE_CartaCorr"));
    // The row and its buttons as the owner recorded them meanwhile (a letter now waiting).
    Atualiza(serie, numero);
}

void frmCTE::Command4_Click()
{
    if (linha() < 0)
        return;
    const QString serie = campo(QStringLiteral("serie"));
    const QString numero = campo(QStringLiteral("ctenr"));
    Var.RetornoBusca2 = campo(QStringLiteral("Chave"));
    janelas::Abre(QStringLiteral("frmCTE_ConsultaSIT"));
    // The row and its buttons as the status query recorded them (a wait ended, a cancellation).
    Atualiza(serie, numero);
}

void frmCTE::Command10_Click()
{
    if (linha() < 0 || !Command10->isEnabled())
        return;
    // Read afresh: a CT-e cancelled since the list was read prints as cancelled.
    std::optional<cte::Estado> estado;
    try {
        estado = cte::EstadoDoConhecimento(*cte::BancoCte(), campo(QStringLiteral("serie")), campo(QStringLiteral("ctenr")));
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    if (!estado || !transporte::Permitido([&] { return cte::Permite(*estado, cte::Acao::Imprimir); }))
        return;
    const bool cancelado = *estado == cte::Estado::Cancelado;
    const auto comando = cte::LinhaImprimeDacte(XmlAutorizadoLinha, cancelado);
    QString erro = QStringLiteral("O caminho do XML não pode ser passado ao monitor: ") + XmlAutorizadoLinha;
    if (!comando || !cte::EnviaComando(*comando, &erro))
        dlg::MsgBox(erro, dlg::vbExclamation, dlg::kAtencao);
}

void frmCTE::Command9_Click()
{
    dlg::MsgBox(QStringLiteral("Ainda não disponivel!"), dlg::vbInformation, dlg::kAtencao);
}

void frmCTE::ctepar_Click() { janelas::Abre(QStringLiteral("frmCTE_Parametros")); }

void frmCTE::tabIcm_Click() { janelas::Abre(QStringLiteral("frmTabelaICM")); }
