#include "fiscalfiles/frmSpedBlocoK.h"

#include "fiscalfiles/bloco_k.h"
#include "fiscalfiles/entrega_arquivo.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmSpedBlocoK::frmSpedBlocoK(QWidget* parent) : Form(parent)
{
    setObjectName("frmSpedBlocoK");
    setWindowTitle(QStringLiteral("Sped Fiscal - Geração somente do bloco K200"));

    txtVersao = campos::Caixa(this, "txtVersao");
    cboTpArq = fiscal::ListaOpcoes(this, {"0 - Original", "1 - Substituto"});
    cboTpArq->setObjectName("cboTpArq");
    cboPerfil = fiscal::ListaOpcoes(this, {"A - Perfl A", "B - Perfil B", "C - Perfil C"});
    cboPerfil->setObjectName("cboPerfil");
    cboTpAtiv = fiscal::ListaOpcoes(this, {"0 - Industrial", "1 - Outros"});
    cboTpAtiv->setObjectName("cboTpAtiv");
    txtDTi = campos::Data(this, "txtDTi");
    txtDTf = campos::Data(this, "txtDTf");
    txtCnpj = campos::Caixa(this, "txtCnpj");
    txtNmEmp = campos::Caixa(this, "txtNmEmp");
    txtIE = campos::Caixa(this, "txtIE");
    txtUF = campos::Caixa(this, "txtUF");
    txtCdMun = campos::Caixa(this, "txtCdMun");
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Processar"));
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    List1->setFont(fixa);
    List1->setUniformItemSizes(true);

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, QStringLiteral("Versão"), txtVersao);
    campos::Poe(g, 0, 1, QStringLiteral("Tipo Arquivo"), cboTpArq);
    campos::Poe(g, 0, 2, QStringLiteral("Perfil"), cboPerfil);
    campos::Poe(g, 0, 3, QStringLiteral("Tipo de Atividade"), cboTpAtiv);
    campos::Poe(g, 0, 4, QStringLiteral("Dt.Inicial"), txtDTi);
    campos::Poe(g, 0, 5, QStringLiteral("Dt.Final"), txtDTf);
    campos::Poe(g, 0, 6, QStringLiteral("Cnpj"), txtCnpj);
    campos::Poe(g, 2, 0, QStringLiteral("Razão Social"), txtNmEmp, 3);
    campos::Poe(g, 2, 3, QStringLiteral("Inscr.Estadual"), txtIE);
    campos::Poe(g, 2, 4, QStringLiteral("UF"), txtUF);
    campos::Poe(g, 2, 5, QStringLiteral("Cod.Municipio"), txtCdMun);
    g->addWidget(Command1, 3, 6);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(List1, 1);
    resize(980, 520);
    setEscCloses();
    markFocusAll();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // The version is the one in force for the period, shown and not typed.
    txtVersao->setReadOnly(true);
    connect(txtDTi, &QDateEdit::dateChanged, this,
            [this](const QDate& d) { txtVersao->setText(blocok::VersaoLeiaute(d)); });
}

void frmSpedBlocoK::Form_Load()
{
    cboTpArq->setCurrentIndex(0);
    cboPerfil->setCurrentIndex(0);
    cboTpAtiv->setCurrentIndex(1);
    const QDate hoje = clk::Date();
    txtDTi->setDate(QDate(hoje.year(), hoje.month(), 1));
    txtDTf->setDate(hoje);
    txtVersao->setText(blocok::VersaoLeiaute(txtDTi->date()));
    try {
        auto dados = db::OpenDatabase(settings::CaminhoDados());
        db::Recordset rs = dados->OpenRecordset(QStringLiteral("select * from empresa"));
        for (; !rs.Eof(); rs.MoveNext()) {
            txtCnpj->setText(rs["cpf"].toString());
            txtIE->setText(rs["RG"].toString());
            txtNmEmp->setText(rs["nmemp"].toString());
            txtUF->setText(rs["uf"].toString());
            txtCdMun->setText(rs["cdUF"].toString() + rs["CDcid"].toString());
        }
        rs.Close();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        requestUnloadAfterLoad();
        return;
    }
    const QString pasta = fs::Join(Var.PastaDados, QStringLiteral("SPED"));
    if (!fs::FolderExists(pasta))
        fs::CreateFolder(pasta);
}

void frmSpedBlocoK::Command1_Click()
{
    if (!campos::PeriodoValido(txtDTi, txtDTf))
        return;
    List1->clear();
    blocok::Cabecalho c;
    c.finalidade = cboTpArq->currentText();
    c.perfil = cboPerfil->currentText();
    c.atividade = cboTpAtiv->currentText();
    c.inicio = txtDTi->date();
    c.fim = txtDTf->date();
    c.nome = txtNmEmp->text();
    c.cnpj = txtCnpj->text();
    c.uf = txtUF->text();
    c.ie = txtIE->text();
    c.codMun = txtCdMun->text();
    // The fields of 0000 the layout requires, refused by their labels before anything is made.
    if (const QStringList faltam = blocok::CamposSemValor(c); !entrega::CamposPreenchidos(faltam)) {
        const QHash<QString, QWidget*> campos = {
            {QStringLiteral("Tipo Arquivo"), cboTpArq}, {QStringLiteral("Perfil"), cboPerfil},
            {QStringLiteral("Tipo de Atividade"), cboTpAtiv}, {QStringLiteral("Razão Social"), txtNmEmp},
            {QStringLiteral("Cnpj"), txtCnpj}, {QStringLiteral("Inscr.Estadual"), txtIE},
            {QStringLiteral("UF"), txtUF}, {QStringLiteral("Cod.Municipio"), txtCdMun}};
        if (QWidget* w = campos.value(faltam.first()))
            w->setFocus();
        return;
    }
    QStringList linhas, negativos;
    try {
        linhas = blocok::Linhas(*db::OpenDatabase(settings::CaminhoDados()), c, &negativos);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        return;
    }
    List1->addItems(linhas);
    if (!negativos.isEmpty()) {
        // The list shows the file's own lines: the products left out are named apart.
        QStringList nomes = negativos.mid(0, 30);
        if (negativos.size() > 30)
            nomes << QStringLiteral("... e mais %1").arg(negativos.size() - 30);
        dlg::MsgBox(QStringLiteral("Produtos com estoque negativo ficaram fora do registro K200 "
                                   "(corrija o estoque no cadastro e gere novamente):\r\n") +
                        nomes.join(QStringLiteral("\r\n")),
                    dlg::vbExclamation, dlg::kAtencao);
    }
    if (!entrega::ConfereLeiaute(conferencia::Tipo::BlocoK, linhas))
        return;
    dlg::MsgBox(QStringLiteral("Processado com sucesso!"), dlg::vbInformation, dlg::kAtencao);
    const QString nome = blocok::NomeArquivo(c.cnpj, c.inicio);
    const QString pasta = fs::Join(Var.PastaDados, QStringLiteral("SPED"));
    entrega::Conclui(QStringLiteral("SPED - BLOCO K"), fs::Join(pasta, nome), linhas, [&] {
        entrega::EnviaPorEmail(pasta, nome, QStringLiteral("Arquivo Bloco K"), QStringLiteral("Arquivo Bloco K"));
    });
}
