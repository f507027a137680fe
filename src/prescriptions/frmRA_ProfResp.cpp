/*
 * Edits the single record of the professional responsible for the prescriptions. Form_Load opens
 * the database, makes sure the table exists and fills the four fields; saving writes all four back
 * in one call and closes the window. The database stays open in db_ between the two.
 */
#include "prescriptions/frmRA_ProfResp.h"

#include "platform/dialogs.h"
#include "prescriptions/receituario.h"
#include "shell/rotinas.h"
#include "shell/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmRA_ProfResp::frmRA_ProfResp(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_ProfResp");
    setWindowTitle("Profissional Responsável");
    setEnterAsTab(true);
    setEscCloses(true);
    setUpperCaseAll(true);

    txtNome = campos::Caixa(this, "txtNome", 30);
    // Room for the CNPJ with its mask, which the CPF field shows once left.
    txtcpf = campos::Caixa(this, "txtcpf", 18);
    txtCrea = campos::Caixa(this, "txtCrea", 16);
    txtRua = campos::Caixa(this, "txtRua", 50);
    Command1 = campos::Botao(this, "Command1", "Salvar");
    Command2 = campos::Botao(this, "Command2", "Cancelar");

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, "Nome", txtNome, 2);
    campos::Poe(g, 1, 0, "C.P.F.", txtcpf);
    campos::Poe(g, 1, 1, "CREA", txtCrea);
    campos::Poe(g, 2, 0, "Endereço", txtRua, 2);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(Command1);
    b->addWidget(Command2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(b);
    resize(460, 220);
    markFocusAll();

    onLostFocus(txtcpf, [this] { txtcpf_LostFocus(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmRA_ProfResp::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        // Comes before the read, so that the window also opens on data that does not have the
        // table yet.
        receituario::CriaTabelaProfResp(*db_);
        const receituario::Profissional p = receituario::LeProfissional(*db_);
        txtNome->setText(p.nome);
        txtcpf->setText(p.cpf);
        txtCrea->setText(p.crea);
        txtRua->setText(p.rua);
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! O profissional responsável não pôde ser lido.\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, dlg::kAtencao);
        // Closes the window after a failed load, as saving needs the db_ opened here.
        requestUnloadAfterLoad();
    }
}

// A valid document is replaced by its formatted text. A CNPJ has 14 digits and 4 mask characters,
// 18 in all, which is the width given to the field.
void frmRA_ProfResp::txtcpf_LostFocus()
{
    // A document that fails its check stays as typed, for the clerk to mend.
    const rotinas::ResultadoCpfCnpj r = rotinas::ValidarCpfCnpj(txtcpf->text());
    if (r.valido)
        txtcpf->setText(r.formatado);
}

// The fields are stored as they stand, and the document check plays no part in it. If writing
// fails, the window stays open with the typed text, so the clerk can try again.
void frmRA_ProfResp::Command1_Click()
{
    try {
        receituario::GravaProfissional(
            *db_, {txtNome->text(), txtcpf->text(), txtCrea->text(), txtRua->text()});
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! O profissional responsável não foi gravado.\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, dlg::kAtencao);
        return;
    }
    Command2_Click();
}

// Also the way out after a successful save. Used alone, it drops the changes not yet saved.
void frmRA_ProfResp::Command2_Click() { Unload(); }
