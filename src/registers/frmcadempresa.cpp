#include "registers/frmcadempresa.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/consultacnpj.h"
#include "registers/empresa.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using dlg::kAtencao;

using campos::Poe;
}  // namespace

QLineEdit* frmcadempresa::campo(const char* nome, int limite)
{
    auto* t = new QLineEdit(this);
    t->setObjectName(nome);
    if (limite > 0)
        t->setMaxLength(limite);
    return t;
}

frmcadempresa::frmcadempresa(QWidget* parent) : Form(parent)
{
    setObjectName("frmcadempresa");
    setWindowTitle(QStringLiteral("Empresa Emitente - Dados"));

    txtcpf = campo("txtcpf", 18);
    txtNmCli = campo("txtNmCli", 40);
    txtnmfant = campo("txtnmfant", 40);
    txtcnae = campo("txtcnae", 0);
    txtrg = campo("txtrg", 18);
    txtRua = campo("txtRua", 40);
    txtNr = campo("txtNr", 0);
    txtBairro = campo("txtBairro", 20);
    txtCEP = campo("txtCEP", 10);
    txtCidade = campo("txtCidade", 30);
    txtUF = campo("txtUF", 2);
    txtFone = campo("txtFone", 0);
    campos::Fone(txtFone);
    txtim = campo("txtim", 18);
    txties = campo("txties", 18);
    txtcdcid = campo("txtcdcid", 0);
    txtcduf = campo("txtcduf", 0);
    txtcdpais = campo("txtcdpais", 0);
    txtcrt = new QComboBox(this);
    txtcrt->setObjectName("txtcrt");
    txtcrt->addItems(empresa::ListaCrt());
    txtcrt->setCurrentIndex(-1);

    Frame1 = new QGroupBox(QStringLiteral("DADOS DO CONTADOR * Obrigatório para o SPED"), this);
    Frame1->setObjectName("Frame1");
    txtnmcont = campo("txtnmcont", 30);
    txtcpfcont = campo("txtcpfcont", 20);
    txtcrc = campo("txtcrc", 20);
    txtCnpjCont = campo("txtCnpjCont", 20);
    txtruacont = campo("txtruacont", 40);
    txtnrcont = campo("txtnrcont", 10);
    txtCompl = campo("txtCompl", 30);
    txtbairrocont = campo("txtbairrocont", 30);
    txtcepcont = campo("txtcepcont", 10);
    txtcidadecont = campo("txtcidadecont", 30);
    txtufcont = campo("txtufcont", 2);
    txtcdcidcont = campo("txtcdcidcont", 10);
    txtfonecont = campo("txtfonecont", 10);
    txtemail = campo("txtemail", 255);

    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton(QStringLiteral("Localizar"), this);
    Command2->setObjectName("Command2");
    Command3 = new QPushButton(QStringLiteral("Pesquisa CNPJ"), this);
    Command3->setObjectName("Command3");

    auto* g = new QGridLayout;
    Poe(g, 0, 0, QStringLiteral("Cnpj *"), txtcpf);
    g->addWidget(Command3, 1, 1);
    Poe(g, 0, 2, QStringLiteral("Razão Social *"), txtNmCli, 3);
    Poe(g, 0, 5, QStringLiteral("Fantasia *"), txtnmfant, 3);
    Poe(g, 1, 0, QStringLiteral("CNAE"), txtcnae);
    Poe(g, 1, 1, QStringLiteral("Inscr.Estadual Só Numero"), txtrg);
    Poe(g, 1, 2, QStringLiteral("Endereço *"), txtRua, 4);
    Poe(g, 1, 6, QStringLiteral("Nº *"), txtNr);
    Poe(g, 2, 0, QStringLiteral("Bairro *"), txtBairro);
    Poe(g, 2, 1, QStringLiteral("Cep *"), txtCEP);
    Poe(g, 2, 2, QStringLiteral("Municipio *"), txtCidade, 2);
    Poe(g, 2, 4, QStringLiteral("UF *"), txtUF);
    Poe(g, 2, 5, QStringLiteral("Fone - Permitido 14 Digitos Apenas"), txtFone, 2);
    Poe(g, 3, 0, QStringLiteral("Inscr.Municipal - Só No"), txtim);
    Poe(g, 3, 1, QStringLiteral("I.E. Subst. - Somente No"), txties);
    Poe(g, 3, 2, QStringLiteral("Cód.Cidade"), txtcdcid);
    Poe(g, 3, 3, QStringLiteral("Cód.UF"), txtcduf);
    Poe(g, 3, 4, QStringLiteral("Cód.Pais"), txtcdpais);
    g->addWidget(Command2, 7, 5);
    Poe(g, 4, 0, QStringLiteral("Código do Regime Tributário"), txtcrt, 4);

    auto* c = new QGridLayout(Frame1);
    Poe(c, 0, 0, QStringLiteral("Nome"), txtnmcont, 2);
    Poe(c, 0, 2, QStringLiteral("CPF"), txtcpfcont);
    Poe(c, 0, 3, QStringLiteral("CRC"), txtcrc);
    Poe(c, 0, 4, QStringLiteral("CNPJ"), txtCnpjCont);
    Poe(c, 1, 0, QStringLiteral("Endereço"), txtruacont, 2);
    Poe(c, 1, 2, QStringLiteral("No"), txtnrcont);
    Poe(c, 1, 3, QStringLiteral("Complemento"), txtCompl);
    Poe(c, 1, 4, QStringLiteral("Bairro"), txtbairrocont);
    Poe(c, 2, 0, QStringLiteral("CEP"), txtcepcont);
    Poe(c, 2, 1, QStringLiteral("Cidade"), txtcidadecont);
    Poe(c, 2, 2, QStringLiteral("UF"), txtufcont);
    Poe(c, 2, 3, QStringLiteral("Cód.IBGE Mun"), txtcdcidcont);
    Poe(c, 2, 4, QStringLiteral("Fone"), txtfonecont);
    Poe(c, 3, 0, QStringLiteral("e-mail"), txtemail, 5);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(Command1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(Frame1);
    v->addLayout(botoes);

    colunas_ = {{"nmemp", txtNmCli},       {"nmfant", txtnmfant},   {"cpf", txtcpf},         {"RG", txtrg},
                {"rua", txtRua},           {"nr", txtNr},           {"bairro", txtBairro},   {"cep", txtCEP},
                {"cnae", txtcnae},         {"cidade", txtCidade},   {"uf", txtUF},           {"fone", txtFone},
                {"inscmun", txtim},        {"ies", txties},         {"CDcid", txtcdcid},     {"cdUF", txtcduf},
                {"CDpais", txtcdpais},     {"nmcont", txtnmcont},   {"cpfcont", txtcpfcont}, {"crc", txtcrc},
                {"cnpjcont", txtCnpjCont}, {"ruacont", txtruacont}, {"nrcont", txtnrcont},   {"compl", txtCompl},
                {"bairrocont", txtbairrocont}, {"cepcont", txtcepcont}, {"cidadecont", txtcidadecont},
                {"ufcont", txtufcont},     {"cdcidcont", txtcdcidcont}, {"fonecont", txtfonecont},
                {"email", txtemail}};

    QWidget* ordem[] = {txtcpf,    txtNmCli,   txtnmfant,   txtcnae,      txtrg,         txtRua,       txtNr,
                        txtBairro, txtCEP,     txtCidade,   txtUF,        txtFone,       txtim,        txties,
                        txtcdcid,  txtcduf,    txtcdpais,   txtnmcont,    txtcpfcont,    txtcrc,       txtCnpjCont,
                        txtruacont, txtnrcont, txtCompl,    txtbairrocont, txtcepcont,   txtcidadecont, txtufcont,
                        txtcdcidcont, txtfonecont, txtemail, txtcrt,      Command2,      Command3,     Command1};
    for (size_t i = 0; i + 1 < std::size(ordem); ++i)
        setTabOrder(ordem[i], ordem[i + 1]);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    onLostFocus(txtcpf, [this] { txtcpf_LostFocus(); });
    setEnterAsTab();
    setEscCloses();
    setUpperCaseAll();
    markFocusAll();
    // What the registers keep reaches the fiscal files, whose fields hold no control character.
    campos::SemControleEmTodas(this);
}

void frmcadempresa::Form_Load()
{
    try {
        banco_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = banco_->OpenRecordset(QStringLiteral("select * from empresa"));
        if (!Data1.Eof()) {
            // A column the table lacks leaves its box empty; the window still opens.
            auto le = [this](const QString& coluna) {
                try {
                    return Data1[coluna].toString();
                } catch (const db::DbError& e) {
                    if (e.kind() != db::ErrorKind::NoSuchColumn)
                        throw;
                    return QString();
                }
            };
            for (const auto& [coluna, caixa] : colunas_)
                caixa->setText(le(coluna));
            bool ok = false;
            const int crt = le(QStringLiteral("Crt")).trimmed().toInt(&ok);
            txtcrt->setCurrentIndex(ok && crt >= 1 && crt <= txtcrt->count() ? crt - 1 : -1);
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, kAtencao);
    }
    Command2->setEnabled(janelas::Existe(QStringLiteral("frmtabibge")));
    txtcpf->setFocus();
}

void frmcadempresa::txtcpf_LostFocus()
{
    rotinas::ValidarCpfCnpj(txtcpf->text());
    txtcpf->setText(rotinas::DocumentoGuardado(txtcpf->text()));
    if (dlg::MsgBox(QStringLiteral("Buscar dados cadastrais na receita?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao) == dlg::vbYes)
        BuscaReceita();
}

void frmcadempresa::Command3_Click()
{
    BuscaReceita();
}

bool frmcadempresa::BuscaReceita()
{
    QString erro;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString corpo = consulta::ConsultaCnpjReceita(txtcpf->text(), &erro);
    QApplication::restoreOverrideCursor();
    if (corpo.isEmpty() && !erro.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível consultar o CNPJ na receita.\r") + erro,
                    dlg::vbExclamation, kAtencao);
        return false;
    }
    if (!consulta::RespostaCnpjValida(corpo, &erro)) {
        dlg::MsgBox(QStringLiteral("Erro! ") + erro, dlg::vbExclamation, kAtencao);
        return false;
    }
    const std::pair<const char*, QLineEdit*> campos[] = {
        {"nome", txtNmCli},     {"fantasia", txtnmfant}, {"cep", txtCEP},         {"logradouro", txtRua},
        {"numero", txtNr},      {"bairro", txtBairro},   {"municipio", txtCidade}, {"uf", txtUF},
        {"email", txtemail}};
    for (const auto& [chave, caixa] : campos) {
        bool achou = false;
        const QString valor = consulta::CampoJson(corpo, QString::fromLatin1(chave), &achou);
        if (!achou)
            continue;  // a missing key leaves its box as it was
        if (caixa == txtCEP) {
            const QString cep = rotinas::TiraMascara(valor).trimmed();
            if (rotinas::SoDigitos(cep, 8))
                caixa->setText(cep);
            continue;
        }
        caixa->setText(valor);
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString cep = consulta::ConsultaCep(txtCEP->text(), &erro);
    QApplication::restoreOverrideCursor();
    const QString ibge = consulta::CampoJson(cep, QStringLiteral("ibge")).trimmed();
    if (cep.isEmpty() || !rotinas::SoDigitos(ibge, 7)) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível obter o código IBGE do municipio pelo CEP.\r") +
                        (erro.isEmpty() ? QStringLiteral("CEP não encontrado.") : erro),
                    dlg::vbExclamation, kAtencao);
        return true;
    }
    txtcdcid->setText(ibge.mid(2, 10));
    txtcduf->setText(ibge.left(2));
    txtcdpais->setText(QStringLiteral("1058"));
    return true;
}

void frmcadempresa::Command2_Click()
{
    if (!janelas::Abre(QStringLiteral("frmtabibge")))
        return;
    txtcdcid->setText(Var.CodMunicipio);
    txtcduf->setText(Var.CodUF);
    txtcdpais->setText(Var.CodPais);
    txtcdcid->setFocus();
}

void frmcadempresa::Command1_Click()
{
    for (const QLineEdit* t : {txtNmCli, txtnmfant, txtcpf, txtrg, txtRua, txtNr, txtBairro, txtCidade, txtUF}) {
        if (t->text().isEmpty() || !vb::IsNumeric(txtCEP->text())) {
            dlg::MsgBox(QStringLiteral("Dados incompletos!\rTodos os campos com * e de preenchimento obrigatório!"),
                        dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
            return;
        }
    }
    if (!rotinas::ValidarCpfCnpj(txtcpf->text()).valido) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- CNPJ INVÁLIDO!"), dlg::vbInformation, QStringLiteral("ATENÇÃO"));
        return;
    }
    if (!banco_)
        return;
    static const QString semAcentos[] = {"nmemp", "nmfant", "rua", "nr", "bairro", "cep", "cidade", "uf"};
    try {
        Data1.Requery();
        // A database whose row was lost gets it back rather than failing every save.
        if (Data1.Eof())
            Data1.AddNew();
        else
            Data1.Edit();
        // The company's and the accountant's CNPJ in the one form every file and key takes.
        for (QLineEdit* caixa : {txtcpf, txtCnpjCont})
            caixa->setText(rotinas::DocumentoGuardado(caixa->text()));
        for (const auto& [coluna, caixa] : colunas_) {
            const bool tira = std::find(std::begin(semAcentos), std::end(semAcentos), coluna) != std::end(semAcentos);
            Data1[coluna] = tira ? rotinas::TiraAcentos(caixa->text()) : caixa->text();
            if (coluna == QStringLiteral("CDpais"))
                Data1["Crt"] = txtcrt->currentText().left(1);
        }
        Data1.Update();
    } catch (const db::DbError& e) {
        try {
            Data1.CancelUpdate();
        } catch (const db::DbError&) {
        }
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    // The main window's title and the issuer's CNPJ and regime follow the saved row.
    if (auto* principal = Forms::find<frmprincipal>())
        principal->atualizaTitulo();
    else
        settings::CarregaEmpresa();
    Unload();
}
