// The controls of the manifest window, their layout, and the hand-overs to other windows.
#include "transport/frmMDF_EMSS.h"

#include "invoice/controle_dados.h"
#include "nfe/regras_transporte.h"
#include "nfe/vigencia_regras.h"
#include "platform/clock.h"
#include "platform/xml.h"
#include "platform/dialogs.h"
#include "registers/fiscal_comum.h"
#include "registers/frmtabibge.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "transport/frmCte_EMSS_Prop.h"
#include "transport/frmMDF_Pag.h"
#include "transport/mdfe_pagamento.h"
#include "transport/mdfe_xml.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using campos::Botao;
using campos::Caixa;
using campos::Poe;

QComboBox* Lista(QWidget* pai, const char* nome, const QStringList& itens)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->addItems(itens);
    c->setCurrentIndex(-1);
    return c;
}

using campos::Data;

produtos::GradeLista* Grade(QWidget* pai, const char* nome)
{
    auto* g = new produtos::GradeLista(pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setMinimumHeight(90);
    return g;
}

QGroupBox* Quadro(QWidget* pai, const QString& titulo, QGridLayout*& g)
{
    auto* q = new QGroupBox(titulo, pai);
    g = new QGridLayout(q);
    return q;
}

const QStringList kCarrocerias{QStringLiteral("00 - Não Aplic."), QStringLiteral("01 - Aberta"),
                               QStringLiteral("02 - Fechada"),    QStringLiteral("03 - Graneleiro"),
                               QStringLiteral("04 - Porta Cont."), QStringLiteral("05 - Sider")};

}  // namespace

frmMDF_EMSS::frmMDF_EMSS(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("MDF-e Emissão"));
    montaTela();
    conecta();
    setEnterAsTab();
    setEscCloses();
    setUpperCaseAll();
    markFocusAll();
}

frmMDF_EMSS::~frmMDF_EMSS() = default;

void frmMDF_EMSS::montaTela()
{
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    QGridLayout* g = nullptr;

    // Identification.
    auto* ident = Quadro(pagina, {}, g);
    txtSerie = Caixa(pagina, "txtSerie", 3);
    txtCtenr = Caixa(pagina, "txtCtenr", 10);
    txtdte = Data(pagina, "txtdte");
    txtDTv = Data(pagina, "txtDTv");
    txthrv = Caixa(pagina, "txthrv", 8);
    txthrv->setAccessibleName(QStringLiteral("Hr.Inicio Viag."));
    txtchave = Caixa(pagina, "txtchave", 44);
    txtchave->setReadOnly(true);
    Poe(g, 0, 0, QStringLiteral("Serie"), txtSerie);
    Poe(g, 0, 1, QStringLiteral("MDF-e No"), txtCtenr);
    Poe(g, 0, 2, QStringLiteral("Emissão"), txtdte);
    Poe(g, 0, 3, QStringLiteral("Dt.Inicio Viagem    Hr.Inicio Viag."), txtDTv);
    g->addWidget(txthrv, 1, 4);
    Poe(g, 0, 5, QStringLiteral("Chave de Acesso do MDF-e"), txtchave, 3);
    v->addWidget(ident);

    // Carrier, contract and places.
    auto* transp = Quadro(pagina, {}, g);
    txtrntrc = Caixa(pagina, "txtrntrc", 10);
    // The document boxes take a CNPJ as typed with its mask (18 characters), whole.
    txtCnpjCont = Caixa(pagina, "txtCnpjCont", 18);
    cboTpEmit = Lista(pagina, "cboTpEmit", {QStringLiteral("1 Prest.Srv."), QStringLiteral("2 T.Carga Própria")});
    CboTpTransp = Lista(pagina, "CboTpTransp", {QStringLiteral("1 - ETC"), QStringLiteral("2 - TAC"), QStringLiteral("3 - CTC")});
    Command8 = Botao(pagina, "Command8", QStringLiteral("Local Carregamento"));
    txtnmcidcarr = Caixa(pagina, "txtnmcidcarr");
    txtufcarr = Caixa(pagina, "txtufcarr", 4);
    Command9 = Botao(pagina, "Command9", QStringLiteral("Local Descarga"));
    txtnmciddesc = Caixa(pagina, "txtnmciddesc");
    txtufdesc = Caixa(pagina, "txtufdesc", 4);
    Poe(g, 0, 0, QStringLiteral("RNTRC"), txtrntrc);
    Poe(g, 0, 1, QStringLiteral("Cnpj Contr/Tomador"), txtCnpjCont);
    Poe(g, 0, 2, QStringLiteral("Tp.Emitente"), cboTpEmit);
    Poe(g, 0, 3, QStringLiteral("Tp.Transp."), CboTpTransp);
    g->addWidget(Command8, 2, 0);
    Poe(g, 1, 1, QStringLiteral("Local Carregamento"), txtnmcidcarr, 2);
    Poe(g, 1, 3, QStringLiteral("UF Carreg."), txtufcarr);
    g->addWidget(Command9, 4, 0);
    Poe(g, 2, 1, QStringLiteral("Municipio de Descarga"), txtnmciddesc, 2);
    Poe(g, 2, 3, QStringLiteral("UF Desc."), txtufdesc);
    v->addWidget(transp);

    // Documents, route, drivers and totals.
    auto* docs = Quadro(pagina, {}, g);
    txtSerCte = Caixa(pagina, "txtSerCte");
    txtNRcte = Caixa(pagina, "txtNRcte");
    txtchavecte = Caixa(pagina, "txtchavecte", 44);
    Command6 = Botao(pagina, "Command6", QStringLiteral("Incluir"));
    Command6->setEnabled(false);
    txtUfPerc = Lista(pagina, "txtUfPerc", {});
    Command2 = Botao(pagina, "Command2", QStringLiteral("Incluir"));
    txtvrcarga = Caixa(pagina, "txtvrcarga");
    txtpeso = Caixa(pagina, "txtpeso");
    txtUn = Lista(pagina, "txtUn", {QStringLiteral("1 - KG"), QStringLiteral("2 - TON")});
    txtcpfMot = Caixa(pagina, "txtcpfMot");
    txtNmMot = Caixa(pagina, "txtNmMot");
    Command5 = Botao(pagina, "Command5", QStringLiteral("Incluir"));
    Poe(g, 0, 0, QStringLiteral("Serie NFe"), txtSerCte);
    Poe(g, 0, 1, QStringLiteral("NFe No"), txtNRcte);
    Poe(g, 0, 2, QStringLiteral("Chave de Acesso da NF-e"), txtchavecte, 3);
    g->addWidget(Command6, 1, 5);
    Poe(g, 1, 0, QStringLiteral("UF Percurso"), txtUfPerc);
    g->addWidget(Command2, 3, 1);
    Poe(g, 1, 2, QStringLiteral("Valor Total da Carga"), txtvrcarga);
    Poe(g, 1, 3, QStringLiteral("Peso Bruto Total"), txtpeso);
    Poe(g, 1, 4, QStringLiteral("Un.Medida"), txtUn);
    Poe(g, 2, 0, QStringLiteral("Cpf Motorista"), txtcpfMot);
    Poe(g, 2, 1, QStringLiteral("Nome Motorista"), txtNmMot, 3);
    g->addWidget(Command5, 5, 4);
    DBGrid1 = Grade(pagina, "DBGrid1");
    DBGrid2 = Grade(pagina, "DBGrid2");
    DBGrid3 = Grade(pagina, "DBGrid3");
    Poe(g, 3, 0, QStringLiteral("UF DO PERCURSO"), DBGrid1);
    Poe(g, 3, 1, QStringLiteral("NF-e"), DBGrid2, 5);
    Poe(g, 4, 0, QStringLiteral("Condutores"), DBGrid3, 3);
    v->addWidget(docs);

    // Vehicle, trailer and owners.
    auto* veic = Quadro(pagina, {}, g);
    txtPlaca = Caixa(pagina, "txtPlaca", 8);
    txtUFPlaca = Caixa(pagina, "txtUFPlaca", 2);
    txtara = Caixa(pagina, "txtara", 9);
    txtpcarr = Lista(pagina, "txtpcarr", kCarrocerias);
    txtprod = Lista(pagina, "txtprod",
                    {QStringLiteral("00 - Não Aplic."), QStringLiteral("01 - Truck"), QStringLiteral("02 - Toco"),
                     QStringLiteral("03 - Cav.Mec."), QStringLiteral("04 - Van"), QStringLiteral("05 - Uitlit."),
                     QStringLiteral("06 - Outros")});
    txtplacar = Caixa(pagina, "txtplacar", 8);
    txtufplacar = Caixa(pagina, "txtufplacar", 2);
    txtarar = Caixa(pagina, "txtarar", 9);
    txtcapkgr = Caixa(pagina, "txtcapkgr", 9);
    txtpcarrr = Lista(pagina, "txtpcarrr", kCarrocerias);
    Command7 = Botao(pagina, "Command7", QStringLiteral("Informar Proprietário"));
    Poe(g, 0, 0, QStringLiteral("Placa"), txtPlaca);
    Poe(g, 0, 1, QStringLiteral("UF"), txtUFPlaca);
    Poe(g, 0, 2, QStringLiteral("Tara KG"), txtara);
    Poe(g, 0, 3, QStringLiteral("Tipo Carroceria"), txtpcarr);
    Poe(g, 0, 4, QStringLiteral("Tipo do Rodade"), txtprod);
    Poe(g, 1, 0, QStringLiteral("Reboque Placa"), txtplacar);
    g->addWidget(txtufplacar, 3, 1);
    Poe(g, 1, 2, QStringLiteral("Tara KG"), txtarar);
    Poe(g, 1, 3, QStringLiteral("Cap.KG"), txtcapkgr);
    Poe(g, 1, 4, QStringLiteral("Tipo Carroceira"), txtpcarrr);
    g->addWidget(Command7, 4, 0);
    DBGrid4 = Grade(pagina, "DBGrid4");
    Poe(g, 3, 0, QStringLiteral("Proprietário do Veículo - * Informa somente se for diferento do emitente"), DBGrid4, 5);
    v->addWidget(veic);

    // Toll voucher and insurance.
    Frame1 = Quadro(pagina, QStringLiteral("Vale Pedágio"), g);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    txtCnpjFVP = Caixa(pagina, "txtCnpjFVP", 18);
    txtCnpjPVP = Caixa(pagina, "txtCnpjPVP", 18);
    // The voucher types the schema takes.
    cboTpVP = Lista(pagina, "cboTpVP", {QStringLiteral("01 - TAG"), QStringLiteral("04 - Leitura de Placa")});
    txtnCompraVP = Caixa(pagina, "txtnCompraVP", 20);
    txtValorVP = Caixa(pagina, "txtValorVP");
    cboCBVeic = Lista(pagina, "cboCBVeic",
                      {QStringLiteral("02 -Veic.2 Eixos"), QStringLiteral("04 -Veic.3 Eixos"),
                       QStringLiteral("06 -Veic.4 Eixos"), QStringLiteral("07 -Veic.5 Eixos"),
                       QStringLiteral("08 -Veic.6 Eixos"), QStringLiteral("10 -Veic.7 Eixos"),
                       QStringLiteral("11 -Veic.8 Eixos"), QStringLiteral("12 -Veic.9 Eixos"),
                       QStringLiteral("13 -Veic.10 Eixos"), QStringLiteral("14 -Veic. Acima 10 Eixos")});
    Poe(g, 0, 0, QStringLiteral("Fornecedor VP"), txtCnpjFVP);
    Poe(g, 0, 1, QStringLiteral("Pagador VP"), txtCnpjPVP);
    Poe(g, 0, 2, QStringLiteral("Tipo VP"), cboTpVP);
    Poe(g, 1, 0, QStringLiteral("No Compra VP"), txtnCompraVP);
    Poe(g, 1, 1, QStringLiteral("Valor VP"), txtValorVP);
    Poe(g, 1, 2, QStringLiteral("Categoria C.Veic."), cboCBVeic);
    auto* seguro = Quadro(pagina, {}, g);
    cboRespSeg = Lista(pagina, "cboRespSeg", {QStringLiteral("1 - Emitente CT-e"), QStringLiteral("2 - Contratante")});
    txtCnpjResp = Caixa(pagina, "txtCnpjResp", 18);
    txtCnpjSeg = Caixa(pagina, "txtCnpjSeg", 18);
    txtnmseg = Caixa(pagina, "txtnmseg", 40);
    txtNoAp = Caixa(pagina, "txtNoAp", 40);
    txtnoav = Caixa(pagina, "txtnoav", 50);
    Poe(g, 0, 0, QStringLiteral("Resp.Seguro"), cboRespSeg);
    Poe(g, 0, 1, QStringLiteral("Cnpj.Resp.Seg."), txtCnpjResp);
    Poe(g, 0, 2, QStringLiteral("Cnpj.Seguradora"), txtCnpjSeg);
    Poe(g, 1, 0, QStringLiteral("Nome Seg."), txtnmseg);
    Poe(g, 1, 1, QStringLiteral("No Apol."), txtNoAp);
    Poe(g, 1, 2, QStringLiteral("No Averbação"), txtnoav);
    auto* h = new QHBoxLayout;
    h->addWidget(Frame1);
    h->addWidget(seguro);
    v->addLayout(h);

    // Additional information and predominant product.
    txtObs = new QPlainTextEdit(pagina);
    txtObs->setObjectName(QStringLiteral("txtObs"));
    txtObs->setMaximumHeight(70);
    auto* rotObs = new QLabel(QStringLiteral("Informações Adicionais"), pagina);
    v->addWidget(rotObs);
    v->addWidget(txtObs);
    // Open to both kinds of issuer: a carrier names the product, and a shop's own full load on
    // another owner's truck needs its NCM too.
    Frame2 = Quadro(pagina, QStringLiteral("Produto Predominante"), g);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    cboTpCarga = Lista(pagina, "cboTpCarga",
                       {QStringLiteral("01 - Granel Sólido"), QStringLiteral("02 - Granel Liquido"),
                        QStringLiteral("03 - Frigorificada"), QStringLiteral("04 - Conteinerizada"),
                        QStringLiteral("05 - Carga Geral"), QStringLiteral("06 - Neogranel"),
                        QStringLiteral("07 - Perigosa (granel sólido)"), QStringLiteral("08 - Perigosa (granel liquido)"),
                        QStringLiteral("09 - Perigosa (carga frigorificada)"),
                        QStringLiteral("10 - Perigosa (conteinerizada)"), QStringLiteral("11 - Perigosa (carga geral)")});
    txtCbar = Caixa(pagina, "txtCbar", 14);
    txtDsPro = Caixa(pagina, "txtDsPro", 50);
    txtncm = Caixa(pagina, "txtncm", 10);
    txtCEPCarreg = Caixa(pagina, "txtCEPCarreg", 8);
    txtCEPDesc = Caixa(pagina, "txtCEPDesc", 8);
    Poe(g, 0, 0, QStringLiteral("Tipo da Carga"), cboTpCarga);
    Poe(g, 0, 1, QStringLiteral("Código Barras"), txtCbar);
    Poe(g, 0, 2, QStringLiteral("Descrição do Produto Predominante"), txtDsPro, 2);
    Poe(g, 1, 0, QStringLiteral("NCM"), txtncm);
    Poe(g, 1, 1, QStringLiteral("CEP Carregamento"), txtCEPCarreg);
    Poe(g, 1, 2, QStringLiteral("CEP Descarga"), txtCEPDesc);
    v->addWidget(Frame2);

    Command1 = Botao(pagina, "Command1", QStringLiteral("Salvar"));
    Command3 = Botao(pagina, "Command3", QStringLiteral("Visualizar"));
    Command4 = Botao(pagina, "Command4", QStringLiteral("Transmitir"));
    // The payment of the freight opens in its own window: this one stays as tall as it was.
    cmdPagamento = Botao(pagina, "cmdPagamento", QStringLiteral("Pagamento do Frete"));
    auto* acoes = new QHBoxLayout;
    acoes->addWidget(cmdPagamento);
    acoes->addStretch(1);
    acoes->addWidget(Command1);
    acoes->addWidget(Command3);
    acoes->addWidget(Command4);
    v->addLayout(acoes);

    // A laptop's screen is smaller than the window: the page scrolls.
    auto* rolagem = campos::Rolavel(pagina);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(rolagem);
    // Under a title bar of up to 60 px on a 768 px screen.
    resize(1100, 700);

    Data4 = std::make_unique<mdfe::GradeFilhos>(mdfe::Filho::Percurso, DBGrid1,
                                                std::vector<produtos::ColunaLista>{{"ufper", QStringLiteral("UF"), {}, 90}});
    Data7 = std::make_unique<mdfe::GradeFilhos>(
        mdfe::Filho::Documentos, DBGrid2,
        std::vector<produtos::ColunaLista>{{"tpdoc", QStringLiteral("TP DOC"), {}, 6},
                                           {"valor", QStringLiteral("Valor"), QStringLiteral("Currency"), 11},
                                           {"qtde", QStringLiteral("Peso"), {}, 8},
                                           {"serienfe", QStringLiteral("Serie"), {}, 5},
                                           {"nrnfe", QStringLiteral("No NFe"), {}, 8},
                                           {"nmcid", QStringLiteral("Cidade Descarga"), {}, 20},
                                           {"uf", QStringLiteral("UF"), {}, 5},
                                           {"Chave", QStringLiteral("Chave Acesso"), {}, 35}});
    Data8 = std::make_unique<mdfe::GradeFilhos>(
        mdfe::Filho::Condutores, DBGrid3,
        std::vector<produtos::ColunaLista>{{"cpf", QStringLiteral("Cpf/Cnpj"), {}, 30}, {"nmmot", QStringLiteral("Nome"), {}, 65}});
    Data9 = std::make_unique<mdfe::GradeFilhos>(
        mdfe::Filho::Proprietarios, DBGrid4,
        std::vector<produtos::ColunaLista>{{"cpf", QStringLiteral("Cpf/Cnpj"), {}, 16},
                                           {"rg", QStringLiteral("Rg/IE"), {}, 14},
                                           {"nome", QStringLiteral("Nome"), {}, 30},
                                           {"rntrc", QStringLiteral("Rntrc"), {}, 10},
                                           {"uf", QStringLiteral("UF"), {}, 5},
                                           {"tpdono", QStringLiteral("TAC"), {}, 12},
                                           {"tpveic", QStringLiteral("Veic."), {}, 10}});

    // Enter from the series leads to the number, and from the number on (loading the manifest).
    setTabOrder(txtSerie, txtCtenr);
    setTabOrder(txtCtenr, txtdte);
}

void frmMDF_EMSS::conecta()
{
    // A choice counts also when the item was already shown; the load runs the handlers itself.
    connect(cboRespSeg, &QComboBox::activated, this, [this] { cboRespSeg_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(cmdPagamento, &QPushButton::clicked, this, [this] { cmdPagamento_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2_DblClick(); });
    connect(DBGrid3, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid3_DblClick(); });
    onLostFocus(txtObs, [this] { txtObs_LostFocus(); });
    onLostFocus(txtCtenr, [this] { txtCtenr_LostFocus(); });
    onChange(txtNRcte, [this] { txtNRcte_Change(); });
}

QString frmMDF_EMSS::serie() const
{
    return txtSerie->text();
}

QString frmMDF_EMSS::numero() const
{
    return txtCtenr->text();
}

void frmMDF_EMSS::FechaTela()
{
    Unload();
}

void frmMDF_EMSS::cboRespSeg_Click()
{
    if (cboRespSeg->currentText().startsWith(u'1'))
        txtCnpjResp->setText(Var.CnpjEmitente);
}

void frmMDF_EMSS::txtObs_LostFocus()
{
    const QString limpo = rotinas::TiraAcentos(txtObs->toPlainText()).trimmed();
    if (limpo != txtObs->toPlainText())
        txtObs->setPlainText(limpo);
}

void frmMDF_EMSS::Command3_Click()
{
    Var.SerieDocumento = serie();
    Var.NumeroDocumento = numero();
    Var.ModoGeracaoXml = QStringLiteral("S");
    Var.ProcessoConcluido = QStringLiteral("N");
    janelas::Abre(QStringLiteral("frmMDF_XML"));
}

void frmMDF_EMSS::Command4_Click()
{
    // A manifest authorised, cancelled or waiting meanwhile is not sent again.
    try {
        const QString motivo = mdfe::MotivoManifestoFechado(*saida::BancoDados(), serie(), numero());
        transporte::AvisaDesfechosTardios();
        if (!motivo.isEmpty()) {
            dlg::MsgBox(motivo, dlg::vbExclamation, dlg::kAtencao);
            return;
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    if (!PedeCiot())
        return;
    Var.SerieDocumento = serie();
    Var.NumeroDocumento = numero();
    Var.ModoGeracaoXml = QStringLiteral("N");
    Var.ProcessoConcluido = QStringLiteral("N");
    Var.EmissaoSolicitada = QStringLiteral("S");
    janelas::Abre(QStringLiteral("frmMDF_XML"));
    // What the owner recorded decides, not what the window last read: an authorisation recorded
    // by any road is never told as a refusal.
    bool autorizado = Var.ProcessoConcluido == QStringLiteral("S");
    if (!autorizado)
        transporte::AnotaNoDono([&] {
            const auto e = mdfe::EstadoDoManifesto(*saida::BancoDados(), serie(), numero());
            autorizado = e == mdfe::Estado::Autorizado || e == mdfe::Estado::Encerrado;
        });
    if (!autorizado) {
        dlg::MsgBox(QStringLiteral("MDF-e não autorizado!"), dlg::vbInformation, dlg::kAtencao);
        return;
    }
    // The transmission window recorded what the protocol said: nothing is marked here.
    FechaTela();
}

bool frmMDF_EMSS::PedeCiot()
{
    // The manifest as it would leave: the authority refuses a road manifest of a carrier (or of
    // its own cargo in a third party's vehicle) without its CIOT from the rule's day on.
    mdfe::PedidoMdfe p;
    p.serie = serie();
    p.numero = numero();
    p.modo = QStringLiteral("S");
    p.ambiente = nfe::AmbienteConfigurado();
    p.horarioVerao = Var.HorarioVerao;
    p.agora = clk::Time();
    std::optional<QByteArray> pedido;
    try {
        pedido = mdfe::MontaXmlMdfe(*saida::BancoDados(), p, nullptr);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
    // A manifest refused for another reason is told so by the transmission.
    xml::Document doc;
    if (!pedido || !doc.LoadUtf8(*pedido) || !nfe::ManifestoPedeCiot(doc.root()))
        return true;
    const QString titulo = QStringLiteral("CIOT do MDF-e");
    const QString motivo = nfe::RecusaManifestoSemCiot(doc.root());
    QString ciot, documento;
    for (QString erro;;) {
        const auto c = dlg::InputBoxEx((erro.isEmpty() ? QString() : erro + QStringLiteral("\n\n")) + motivo + QStringLiteral("\n\n") +
                                           QStringLiteral("Informe o CIOT (12 dígitos):"),
                                       titulo, ciot);
        if (!c)
            break;
        ciot = c->trimmed();
        const auto d = dlg::InputBoxEx(QStringLiteral("Informe o CPF ou CNPJ de quem gerou o CIOT ") + ciot + u':', titulo,
                                       documento);
        if (!d)
            break;
        documento = d->trimmed();
        erro = mdfe::RecusaCiot(ciot, documento);
        if (!erro.isEmpty())
            continue;
        try {
            mdfe::GravaCiot(saida::BancoDados(), serie(), numero(), ciot, documento);
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
            return false;
        }
        return true;
    }
    dlg::MsgBox(QStringLiteral("MDF-e não transmitido: sem o CIOT e o CPF/CNPJ de quem o gerou a SEFAZ recusa o manifesto "
                               "(regra 684). Informe-os ao transmitir, ou no Pagamento do Frete."),
                dlg::vbExclamation, dlg::kAtencao);
    return false;
}

void frmMDF_EMSS::Command7_Click()
{
    Var.SerieDocumento = serie();
    Var.NumeroDocumento = numero();
    frmCte_EMSS_Prop w(this);
    try {
        w.somenteLeitura = mdfe::MotivoManifestoFechado(*saida::BancoDados(), serie(), numero());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    dlg::ShowModal(&w);
}

void frmMDF_EMSS::cmdPagamento_Click()
{
    Var.SerieDocumento = serie();
    Var.NumeroDocumento = numero();
    frmMDF_Pag w(this);
    try {
        w.somenteLeitura = mdfe::MotivoManifestoFechado(*saida::BancoDados(), serie(), numero());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    dlg::ShowModal(&w);
}

bool frmMDF_EMSS::escolheMunicipio(bool descarga)
{
    Var.CodMunicipio.clear();
    Var.NomeMunicipio.clear();
    // The picker's other mode answers the transport document's boxes, not these.
    Var.RetornoBusca = QVariant();
    frmtabibge w(this);
    if (descarga && txtnmciddesc->text().trimmed().isEmpty())
        w.setWindowTitle(QStringLiteral("SELECIONE O MUNICIPIO DE DESCARGA"));
    dlg::ShowModal(&w);
    if (Var.NomeMunicipio.trimmed().isEmpty())
        return false;
    const QString municipio = Var.CodMunicipio + rotinas::TiraAcentos(Var.NomeMunicipio.toUpper());
    const QString uf = Var.CodUFTexto + Var.SiglaUFEscolhida;
    (descarga ? txtnmciddesc : txtnmcidcarr)->setText(municipio);
    (descarga ? txtufdesc : txtufcarr)->setText(uf);
    return true;
}

void frmMDF_EMSS::Command8_Click()
{
    escolheMunicipio(false);
}

void frmMDF_EMSS::Command9_Click()
{
    escolheMunicipio(true);
}
