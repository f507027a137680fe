#include "registers/frmcadcliente.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/clientes.h"
#include "registers/consultacnpj.h"
#include "registers/relclientes.h"
#include "shell/frmmsg.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using campos::Poe;
using campos::BotaoPadrao;

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

frmcadcliente::frmcadcliente(QWidget* parent) : frmcadparte(QStringLiteral("C"), parent)
{
    setObjectName("frmcadcliente");
    setWindowTitle(QStringLiteral("Clientes - Cadastro - Manutenção | * = Preenchimento obrigatório | F2 = Importar Cadastro | F3 = Excluir Cadastro Inat."));

    txtcomplemento = novoCampo("txtcomplemento", 50);
    txtcdcid = novoCampo("txtcdcid", 0);
    txtcduf = novoCampo("txtcduf", 0);
    txtcdpais = novoCampo("txtcdpais", 0);
    txtemail = novoCampo("txtemail", 0);
    txtOI = novoCampo("txtOI", 50);
    txtativProd = novoCampo("txtativProd", 25);

    Command2 = BotaoPadrao(this, "Command2", QStringLiteral("F1 = Busca Municipios"));
    Command3 = BotaoPadrao(this, "Command3", QStringLiteral("Buscar Pelo CEP"));
    Command6 = BotaoPadrao(this, "Command6", QStringLiteral("Imprimir Cadastro Selecionado"));
    Command7 = BotaoPadrao(this, "Command7", QStringLiteral("Imprimir Todo Cadastro"));
    Command8 = BotaoPadrao(this, "Command8", QStringLiteral("Localizar Pelo CNPJ/CPF"));
    Command9 = BotaoPadrao(this, "Command9", QStringLiteral("Localizar Pela Razão Social"));
    Command10 = BotaoPadrao(this, "Command10", QStringLiteral("Filtro por Palavra Chave"));
    Command11 = BotaoPadrao(this, "Command11", QStringLiteral("Novo Cadastro"));
    Command12 = BotaoPadrao(this, "Command12", QStringLiteral("Ordem da Listagem de Clientes"));

    lblCnpj = new QLabel(QStringLiteral("Cnpj * - Ajuda Estrangeiro"), this);
    lblCnpj->setObjectName("lblCnpj");
    lblCnpj->installEventFilter(this);

    auto* g = new QGridLayout;
    Poe(g, 0, 0, QStringLiteral("Código"), txtCdCli);
    Poe(g, 0, 1, lblCnpj, txtcpf);
    Poe(g, 0, 2, QStringLiteral("Razão Social *"), txtNmCli, 3);
    Poe(g, 0, 5, QStringLiteral("Fantasia *"), txtnmfant, 3);
    Poe(g, 1, 0, QStringLiteral("I.E. Só Numeros"), txtrg);
    Poe(g, 1, 1, QStringLiteral("Endereço *"), txtRua, 4);
    Poe(g, 1, 5, QStringLiteral("Nº *"), txtNr);
    Poe(g, 1, 6, QStringLiteral("Complemento"), txtcomplemento, 2);
    Poe(g, 2, 0, QStringLiteral("Bairro *"), txtBairro);
    Poe(g, 2, 1, QStringLiteral("Cep *"), txtCEP);
    g->addWidget(Command2, 5, 2);
    Poe(g, 2, 3, QStringLiteral("Municipio *"), txtCidade);
    Poe(g, 2, 4, QStringLiteral("UF *"), txtUF);
    Poe(g, 2, 5, QStringLiteral("Cód.Cidade"), txtcdcid);
    Poe(g, 2, 6, QStringLiteral("Cód.UF"), txtcduf);
    Poe(g, 2, 7, QStringLiteral("Cód.Pais"), txtcdpais);
    Poe(g, 3, 0, QStringLiteral("Fone (Informar DDD+Numero)"), txtFone);
    Poe(g, 3, 1, QStringLiteral("Contato"), txtcontato, 2);
    Poe(g, 3, 3, QStringLiteral("e-mail"), txtemail, 3);
    g->addWidget(Command1, 7, 7);
    Poe(g, 4, 0, QStringLiteral("Outras Informações"), txtOI, 3);
    Poe(g, 4, 3, QStringLiteral("Código Atividade Produtiva"), txtativProd, 2);
    g->addWidget(Command11, 9, 7);
    g->addWidget(Command3, 9, 5, 1, 2);

    auto* baixo = new QHBoxLayout;
    for (QPushButton* b : {Command6, Command7, Command8, Command9, Command10, Command12})
        baixo->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(DBGrid1, 1);
    v->addLayout(baixo);
    resize(1000, 620);

    QWidget* ordem[] = {txtCdCli, txtcpf,    txtNmCli,  txtnmfant, txtrg,       txtRua,    txtNr,
                        txtcomplemento, txtBairro, txtCEP,  Command2,  txtCidade,   txtUF,     txtcdcid,
                        txtcduf,   txtcdpais, txtFone,   txtcontato, txtemail,   txtOI,     txtativProd,
                        Command1};
    for (size_t i = 0; i + 1 < std::size(ordem); ++i)
        setTabOrder(ordem[i], ordem[i + 1]);

    camposCarga_ = {{"nmcli", txtNmCli},   {"nmfant", txtnmfant},   {"cpf", txtcpf},     {"RG", txtrg},
                    {"rua", txtRua},       {"nr", txtNr},           {"bairro", txtBairro}, {"cep", txtCEP},
                    {"complemento", txtcomplemento},                {"cidade", txtCidade}, {"uf", txtUF},
                    {"fone", txtFone},     {"contato", txtcontato}, {"CDcid", txtcdcid}, {"cdUF", txtcduf},
                    {"CDpais", txtcdpais}, {"email", txtemail},     {"outinf", txtOI},   {"ativprod", txtativProd}};

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    onLostFocus(txtcpf, [this] { txtcpf_LostFocus(); });
    onGotFocus(txtnmfant, [this] { txtnmfant_GotFocus(); });
    markFocusAll();
    // What the registers keep reaches the fiscal files, whose fields hold no control character.
    campos::SemControleEmTodas(this);
}

void frmcadcliente::Form_Load()
{
    frmcadparte::Form_Load();
    // The municipality picker and the CEP window may not be installed.
    Command2->setEnabled(janelas::Existe(QStringLiteral("frmtabibge")));
    Command3->setEnabled(janelas::Existe(QStringLiteral("frmBsucaCEP")));
}

void frmcadcliente::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        e->accept();
        if (Command2->isEnabled())
            Command2_Click();
    } else if (e->key() == Qt::Key_F2) {
        frmcadparte::Form_KeyDown(e);
    } else if (e->key() == Qt::Key_F3) {
        e->accept();
        if (janelas::Abre(QStringLiteral("frmcadcliexcluir"))) {
            try {
                AtualizaLista();
            } catch (const db::DbError& ex) {
                MostraErro(ex);
            }
        }
    }
}

bool frmcadcliente::eventFilter(QObject* o, QEvent* e)
{
    if (o == lblCnpj && e->type() == QEvent::MouseButtonDblClick) {
        lblCnpj_DblClick();
        return true;
    }
    return frmcadparte::eventFilter(o, e);
}

void frmcadcliente::lblCnpj_DblClick()
{
    frmmsg m(this);
    m.Label2->setText(QStringList{QStringLiteral("PARA CADASTRO DE CLIENTE ESTRANGEIRO"), QStringLiteral("CNPJ = EXTERIOR"),
                                  QStringLiteral("I.E. =  DEIXE EM BRANCO"), QStringLiteral("RUA = PREENCHA"),
                                  QStringLiteral("NR = PREENCHA"), QStringLiteral("BAIXO = ..."),
                                  QStringLiteral("MUNICIPIO = PREENCHA"), QStringLiteral("UF = EX"),
                                  QStringLiteral("COD CIDADE = 999999"), QStringLiteral("COD UF = 99"),
                                  QStringLiteral("COD PAIS = PREENCHA")}
                          .join(kCrLf));
    dlg::ShowModal(&m);
}

void frmcadcliente::txtnmfant_GotFocus()
{
    if (txtnmfant->text().isEmpty())
        txtnmfant->setText(txtNmCli->text());
}

void frmcadcliente::CodigosEditaveis(bool sim)
{
    for (QLineEdit* t : {txtcdcid, txtcduf, txtcdpais})
        t->setReadOnly(!sim);
}

void frmcadcliente::Command1_Click()
{
    if (!CamposObrigatoriosOk()) {
        MsgDadosIncompletos();
        return;
    }
    if (!vb::IsNumeric(txtcdcid->text()) || !vb::IsNumeric(txtcduf->text()) || !vb::IsNumeric(txtcdpais->text())) {
        dlg::MsgBox(QStringLiteral("-- ERRO -- CÓDIGO IBGE DO MUNICIPIO INVÁLIDO OU NÃO INFORMADO!"), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
        return;
    }
    const bool ok = GravaLinha([this](bool novo) {
        for (QLineEdit* t : {txtNmCli, txtnmfant, txtcomplemento, txtRua, txtNr, txtBairro, txtCidade, txtUF,
                             txtcontato, txtativProd})
            t->setText(rotinas::TiraAcentos(t->text()));
        Data1["nmcli"] = txtNmCli->text().trimmed();
        Data1["nmfant"] = txtnmfant->text().trimmed();
        Data1["cpf"] = rotinas::DocumentoGuardado(txtcpf->text());
        Data1["RG"] = txtrg->text();
        Data1["complemento"] = txtcomplemento->text().trimmed();
        Data1["rua"] = txtRua->text().trimmed();
        Data1["nr"] = txtNr->text().trimmed();
        Data1["bairro"] = txtBairro->text().trimmed();
        Data1["cep"] = txtCEP->text();
        Data1["cidade"] = txtCidade->text().trimmed();
        Data1["CDcid"] = novo ? txtcdcid->text().left(10) : txtcdcid->text();
        Data1["cdUF"] = txtcduf->text();
        Data1["CDpais"] = txtcdpais->text();
        Data1["uf"] = txtUF->text().trimmed();
        Data1["fone"] = txtFone->text().trimmed();
        Data1["contato"] = txtcontato->text().trimmed();
        Data1["email"] = txtemail->text().toLower().trimmed();
        Data1["outinf"] = txtOI->text().trimmed();
        Data1["ativprod"] = txtativProd->text();
        if (novo)
            Data1["tipo"] = "C";
    });
    if (ok)
        LimpaCampos();
}

void frmcadcliente::LimpaCampos()
{
    txtativProd->clear();
    txtCdCli->clear();
    for (QLineEdit* t : {txtNmCli, txtnmfant, txtcpf, txtrg, txtRua, txtNr, txtBairro, txtCEP, txtCidade, txtUF,
                         txtFone, txtcontato, txtcomplemento, txtcdcid, txtcduf, txtcdpais, txtemail, txtOI})
        t->clear();
    try {
        AtualizaLista();
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
    txtCdCli->setFocus();
}

void frmcadcliente::Command2_Click()
{
    if (!janelas::Abre(QStringLiteral("frmtabibge")))
        return;
    txtCidade->setText(Var.NomeMunicipio);
    txtUF->setText(Var.SiglaUFEscolhida);
    txtcdcid->setText(Var.CodMunicipio);
    txtcduf->setText(Var.CodUF);
    txtcdpais->setText(Var.CodPais);
    txtCidade->setFocus();
}

void frmcadcliente::Command3_Click()
{
    if (janelas::Abre(QStringLiteral("frmBsucaCEP")))
        txtRua->setFocus();
}

void frmcadcliente::Command8_Click()
{
    const QString doc = dlg::InputBox(QStringLiteral("Digite o CNPJ e/ou CPF:"), QStringLiteral("Busca pelo CNPJ"));
    const QString digitos = rotinas::DigitosDocumento(rotinas::ValidarCpfCnpj(doc).formatado);
    try {
        if (!digitos.isEmpty())
            Data1.FindFirst(QStringLiteral("digitos(cpf) = ?"), {digitos});
        if (digitos.isEmpty() || Data1.NoMatch()) {
            dlg::MsgBox(QStringLiteral("CNPJ/CPF não encontrado!"), dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
            return;
        }
        MostraLinhaAtual();
        dlg::Beep();
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
}

void frmcadcliente::Command9_Click()
{
    const QString nome = dlg::InputBox(QStringLiteral("Digite a razão social:"), QStringLiteral("Busca pela razão social"));
    try {
        Data1.FindFirst(QStringLiteral("nmcli >= ?"), {nome});
        if (!Data1.NoMatch())
            MostraLinhaAtual();
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
}

void frmcadcliente::Command10_Click()
{
    const QString tipoFiltro = dlg::InputBox(QStringList{QStringLiteral("INFORME O TIPO DO FILTRO:"),
                                                         QStringLiteral("1 - NA RAZÃO SOCIAL"),
                                                         QStringLiteral("2 - NO MUNICIPIO"),
                                                         QStringLiteral("3 - NO ENDEREÇO")}
                                                 .join(kCrLf),
                                             QStringLiteral("Filtro por palavra chave"));
    partes::Filtro filtro;
    QString palavra;
    if (tipoFiltro == QStringLiteral("1")) {
        filtro = partes::Filtro::RazaoSocial;
        palavra = dlg::InputBox(QStringLiteral("Digite a razão social:"), QStringLiteral("Filtro por palavra chave na razão social"));
    } else if (tipoFiltro == QStringLiteral("2")) {
        filtro = partes::Filtro::Municipio;
        palavra = dlg::InputBox(QStringLiteral("Digite o nome da cidade:"), QStringLiteral("Filtro por palavra chave no municipio"));
    } else if (tipoFiltro == QStringLiteral("3")) {
        filtro = partes::Filtro::Endereco;
        palavra = dlg::InputBox(QStringLiteral("Digite o endereço:"), QStringLiteral("Filtro por palavra chave no endereço"));
    } else {
        dlg::MsgBox(QStringLiteral("Tipo incorreto!"), dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        return;
    }
    consulta_ = partes::ConsultaLista(tipo_, partes::Ordem::Nome, filtro, palavra);
    try {
        AtualizaLista();
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
}

void frmcadcliente::Command12_Click()
{
    const QString opcao = dlg::InputBox(QStringList{QStringLiteral("Escolha a ordem de listagem dos clientes:"),
                                                    QStringLiteral("1 - Ordem Alfabetica"), QStringLiteral("2 - Ordem Código")}
                                            .join(kCrLf),
                                        QStringLiteral("Listagem de clientes"));
    if (opcao == QStringLiteral("1"))
        consulta_ = partes::ConsultaLista(tipo_, partes::Ordem::Nome);
    else if (opcao == QStringLiteral("2"))
        consulta_ = partes::ConsultaLista(tipo_, partes::Ordem::Codigo);
    else
        dlg::MsgBox(QStringLiteral("Opção inválida!"), dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
    try {
        AtualizaLista();
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
}

void frmcadcliente::txtcpf_LostFocus()
{
    if (txtcpf->text().trimmed() == QStringLiteral("EXTERIOR")) {
        txtcpf->setText(QStringLiteral("EXTERIOR"));
        CodigosEditaveis(true);
        return;
    }
    CodigosEditaveis(false);
    const QString digitado = MascaraCpf();
    if (ParteSalvaNaTela())
        return;
    try {
        if (AchaCpf(txtcpf->text())) {
            if (dlg::MsgBox(QStringLiteral("CNPJ/CPF já existente!") + kCrLf + QStringLiteral("Deseja prosseguir assim mesmo?"),
                            dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, QStringLiteral("Atenção")) != dlg::vbYes) {
                txtcpf->clear();
                txtNmCli->setFocus();
                return;
            }
            if (!partes::CodigoLiberacaoDefinido()) {
                // No code could ever be right: asking for one would loop until Cancel.
                dlg::MsgBox(partes::AvisoSemCodigoLiberacao(), dlg::vbExclamation, QStringLiteral("Atenção"));
                txtcpf->clear();
                txtNmCli->setFocus();
                return;
            }
            for (;;) {
                const auto codigo = dlg::InputBoxEx(QStringLiteral("CÓDIGO DE LIBERAÇÃO:"),
                                                    QStringLiteral("AUTORIZAR DUPLICIDADE DE CNPJ/CPF"));
                if (!codigo) {
                    txtcpf->clear();
                    txtNmCli->setFocus();
                    return;
                }
                if (partes::ConfereCodigoLiberacao(*codigo))
                    break;
            }
        }
    } catch (const db::DbError& e) {
        MostraErro(e);
        return;
    }
    if (OfereceBuscaReceita(digitado, {{"nome", txtNmCli},
                                       {"fantasia", txtnmfant},
                                       {"cep", txtCEP},
                                       {"logradouro", txtRua},
                                       {"numero", txtNr},
                                       {"complemento", txtcomplemento},
                                       {"bairro", txtBairro},
                                       {"municipio", txtCidade},
                                       {"uf", txtUF},
                                       {"email", txtemail}}))
        BuscaCep();
}

void frmcadcliente::BuscaCep()
{
    QString erro;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString corpo = consulta::ConsultaCep(txtCEP->text(), &erro);
    QApplication::restoreOverrideCursor();
    if (corpo.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível consultar o CEP.\r") + erro, dlg::vbExclamation,
                    QStringLiteral("Atenção"));
        return;
    }
    const QString ibge = consulta::CampoJson(corpo, QStringLiteral("ibge")).trimmed();
    bool digitos = ibge.size() == 7;
    for (const QChar c : ibge)
        digitos = digitos && c >= u'0' && c <= u'9';
    if (!digitos) {
        dlg::MsgBox(QStringLiteral("Erro! O CEP não foi encontrado ou não trouxe o código IBGE do municipio."),
                    dlg::vbExclamation, QStringLiteral("Atenção"));
        return;
    }
    txtcdcid->setText(ibge.mid(2, 10));
    txtcduf->setText(ibge.left(2));
    txtcdpais->setText(QStringLiteral("1058"));
}

void frmcadcliente::Command6_Click()
{
    relclientes::ImprimeCadastroSelecionado(CodigoLinhaAtual());
}

void frmcadcliente::Command7_Click()
{
    relclientes::ImprimeTodoCadastro();
}
