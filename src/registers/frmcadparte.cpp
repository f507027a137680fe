/*
 * Keeps a list of parties, a grid and a set of entry fields in step, and writes a party back to
 * the database. Form_Load opens the database and the list; until that works banco_ is null, and
 * searches and saves return without doing anything. A change of the code field searches Data1,
 * moves the grid to that row and fills the fields, so a double click only has to set the code.
 * Saves go through GravaLinha, which searches by the same code to choose between editing and
 * adding. After a simple save the fields are emptied and the list is read again.
 */
#include "registers/frmcadparte.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/consultacnpj.h"
#include "registers/frmtabibge.h"
#include "registers/importapartes_frame.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QApplication>
#include <array>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

frmcadparte::frmcadparte(const QString& tipo, QWidget* parent) : Form(parent), tipo_(tipo)
{
    txtCdCli = novoCampo("txtCdCli", 0);
    txtNmCli = novoCampo("txtNmCli", 40);
    txtnmfant = novoCampo("txtnmfant", 40);
    txtcpf = novoCampo("txtcpf", 18);
    txtrg = novoCampo("txtrg", 18);
    txtRua = novoCampo("txtRua", 40);
    txtNr = novoCampo("txtNr", 0);
    txtBairro = novoCampo("txtBairro", 20);
    txtCEP = novoCampo("txtCEP", 10);
    txtCidade = novoCampo("txtCidade", 30);
    txtUF = novoCampo("txtUF", 2);
    txtFone = novoCampo("txtFone", 0);
    campos::Fone(txtFone);
    txtcontato = novoCampo("txtcontato", 30);

    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    Command1->setObjectName("Command1");

    DBGrid1 = new QTableWidget(0, 5, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Razão Social"),
                                        QStringLiteral("Fone"), QStringLiteral("Cidade"), QStringLiteral("UF")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { DBGrid1_DblClick(row); });

    // Copies the field pointers, so it has to come after the fields are created. The code field is
    // left out: it is the search key, and filling it during a load would fire its own change
    // handler.
    camposCarga_ = {{"nmcli", txtNmCli}, {"nmfant", txtnmfant}, {"cpf", txtcpf}, {"RG", txtrg},
                    {"rua", txtRua},     {"nr", txtNr},         {"bairro", txtBairro}, {"cep", txtCEP},
                    {"cidade", txtCidade}, {"uf", txtUF},       {"fone", txtFone},    {"contato", txtcontato}};

    Frame1 = new FrameImportacao(this);

    onChange(txtCdCli, [this] { txtCdCli_Change(); });
    setEnterAsTab();
    setEscCloses();
    setUpperCaseAll();
}

QLineEdit* frmcadparte::novoCampo(const char* nome, int limite)
{
    auto* t = new QLineEdit(this);
    t->setObjectName(nome);
    // A limit of 0 leaves the default maximum length of QLineEdit in place.
    if (limite > 0)
        t->setMaxLength(limite);
    return t;
}

void frmcadparte::Form_Load()
{
    try {
        banco_ = db::OpenDatabase(settings::CaminhoDados());
        // A query set before the load is kept; only an empty one is replaced by the list of the
        // window's kind.
        if (consulta_.sql.isEmpty())
            consulta_ = partes::ConsultaLista(tipo_);
        AtualizaLista();
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
}

void frmcadparte::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        e->accept();
        AbreImportacao();
    }
}

void frmcadparte::AbreImportacao()
{
    Frame1->Abre();
}

void frmcadparte::AtualizaLista()
{
    if (!banco_)
        return;
    // The query runs before the grid is emptied, so one that throws leaves the old rows and the
    // code index as they were.
    Data1 = banco_->OpenRecordset(consulta_.sql, consulta_.params);
    DBGrid1->setRowCount(0);
    linhaDoCodigo_.clear();
    std::vector<std::array<QString, 5>> linhas;
    for (; !Data1.Eof(); Data1.MoveNext()) {
        linhas.push_back({Data1["cdcli"].toString(), Data1["nmcli"].toString(), Data1["fone"].toString(),
                          Data1["cidade"].toString(), Data1["uf"].toString()});
    }
    DBGrid1->setRowCount(int(linhas.size()));
    for (int r = 0; r < int(linhas.size()); ++r) {
        for (int c = 0; c < 5; ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(linhas[size_t(r)][size_t(c)]));
        // Index from code to grid row: code 27 in the third row is stored as 27 -> 2. Were a code
        // listed twice, the later row would win.
        linhaDoCodigo_.insert(linhas[size_t(r)][0].toLongLong(), r);
    }
    // The loop above left Data1 past its last row; this puts the record set and the grid both on
    // the first one. An empty list has no row to go to.
    if (!linhas.empty()) {
        Data1.MoveFirst();
        DBGrid1->setCurrentCell(0, 0);
    }
}

void frmcadparte::SelecionaCodigo(qlonglong cdcli)
{
    // A code outside the list leaves the grid's selection where it is.
    const auto it = linhaDoCodigo_.constFind(cdcli);
    if (it != linhaDoCodigo_.constEnd())
        DBGrid1->setCurrentCell(*it, 0);
}

void frmcadparte::MostraLinhaAtual()
{
    SelecionaCodigo(Data1["cdcli"].toLongLong());
}

qlonglong frmcadparte::CodigoLinhaAtual() const
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || !DBGrid1->item(r, 0))
        return 0;
    return DBGrid1->item(r, 0)->text().toLongLong();
}

void frmcadparte::txtCdCli_Change()
{
    if (!banco_)
        return;
    const partes::Criterio c = partes::CriterioCodigo(txtCdCli->text());
    bool achou = false;
    try {
        // A criterion that can match nothing skips the search, and the fields are emptied as for
        // an unknown code.
        if (!c.nuncaAcha) {
            Data1.FindFirst(c.where, c.params);
            achou = !Data1.NoMatch();
        }
        if (!achou) {
            for (auto& [coluna, campo] : camposCarga_)
                campo->clear();
            return;
        }
        MostraLinhaAtual();
        // Only the document is converted for display; the other columns show as stored.
        // GravaParteSimples makes the opposite conversion with DocumentoGuardado.
        for (auto& [coluna, campo] : camposCarga_)
            campo->setText(campo == txtcpf ? rotinas::DocumentoMostrado(Data1[coluna].toString())
                                           : Data1[coluna].toString());
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
}

void frmcadparte::DBGrid1_DblClick(int row)
{
    if (row < 0 || !DBGrid1->item(row, 0))
        return;
    DBGrid1->setCurrentCell(row, 0);
    // The new text fires txtCdCli_Change, which does the actual load.
    txtCdCli->setText(DBGrid1->item(row, 0)->text());
    txtCdCli->setFocus();
}

bool frmcadparte::AchaCpf(const QString& cpf)
{
    // Reading the list again brings in parties saved since the last read. Nothing is caught here,
    // so a caller has to handle db::DbError from this read and from the search below.
    AtualizaLista();
    // An empty box is no one's document; a stored one meets the typed one under any mask.
    const QString digitos = rotinas::DigitosDocumento(cpf);
    if (!banco_ || digitos.isEmpty())
        return false;
    Data1.FindFirst(QStringLiteral("digitos(cpf) = ?"), {digitos});
    if (Data1.NoMatch())
        return false;
    MostraLinhaAtual();
    return true;
}

bool frmcadparte::CamposObrigatoriosOk() const
{
    // A field of blanks counts as empty.
    for (const QLineEdit* t : {txtNmCli, txtnmfant, txtcpf, txtRua, txtNr, txtBairro, txtCidade, txtUF})
        if (t->text().trimmed().isEmpty())
            return false;
    return vb::IsNumeric(txtCEP->text());
}

void frmcadparte::MsgDadosIncompletos() const
{
    dlg::MsgBox(QStringLiteral("Dados incompletos!\rTodos os campos com * e de preenchimento obrigatório!"),
                dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
}

void frmcadparte::MostraErro(const db::DbError& e) const
{
    dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical);
}

QString frmcadparte::MascaraCpf()
{
    // The text is taken before the mask replaces it, because OfereceBuscaReceita goes by the
    // length typed: 14 digits become 18 characters once masked, as in 12.345.678/0001-95.
    const QString digitado = txtcpf->text();
    txtcpf->setText(rotinas::ValidarCpfCnpj(digitado).formatado);
    return digitado;
}

bool frmcadparte::ParteSalvaNaTela() const
{
    return vb::IsNumeric(txtCdCli->text());
}

// The callback runs between Edit or AddNew and Update, so a db::DbError thrown while it writes
// columns cancels the whole row. Other exception types pass through. With no database open the
// answer is false and no message appears.
bool frmcadparte::GravaLinha(const std::function<void(bool novo)>& escreve)
{
    if (!banco_)
        return false;
    try {
        const partes::Criterio c = partes::CriterioCodigo(txtCdCli->text());
        bool achou = false;
        if (!c.nuncaAcha) {
            Data1.FindFirst(c.where, c.params);
            achou = !Data1.NoMatch();
        }
        if (achou)
            Data1.Edit();
        else
            Data1.AddNew();
        escreve(!achou);
        Data1.Update();
    } catch (const db::DbError& e) {
        // A failure of the cancel itself is swallowed, so the message shown is the one for the
        // first error.
        try {
            Data1.CancelUpdate();
        } catch (const db::DbError&) {
        }
        MostraErro(e);
        return false;
    }
    return true;
}

bool frmcadparte::OfereceBuscaReceita(const QString& digitado,
                                      const std::vector<std::pair<QString, QLineEdit*>>& campos)
{
    // Only a CNPJ typed as its 14 digits: a person's CPF is never sent to the registry.
    const QString t = digitado.trimmed();
    // Length 14 alone is not enough: a CPF typed with its mask, as 123.456.789-09, also has 14
    // characters, but its formatted form is not 18 long. The two Var values are only read here, so
    // the document must have been validated before the call.
    if (t.size() != 14 || !Var.DocValido.toBool() || Var.CpfCnpjFormatado.size() != 18)
        return false;
    if (dlg::MsgBox(QStringLiteral("Buscar dados cadastrais na receita?"), dlg::vbYesNo + dlg::vbQuestion,
                    QStringLiteral("Atenção")) != dlg::vbYes)
        return false;
    QString erro;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString corpo = consulta::ConsultaCnpjReceita(t, &erro);
    // Restored before any message box opens, so the wait cursor does not stay over the dialogs;
    // each override needs one restore.
    QApplication::restoreOverrideCursor();
    // An empty body without an error text is not caught here; it goes on to RespostaCnpjValida
    // like any other answer.
    if (corpo.isEmpty() && !erro.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível consultar o CNPJ na receita.\r") + erro,
                    dlg::vbExclamation, QStringLiteral("Atenção"));
        return false;
    }
    if (!consulta::RespostaCnpjValida(corpo, &erro)) {
        dlg::MsgBox(QStringLiteral("Erro! ") + erro, dlg::vbExclamation, QStringLiteral("Atenção"));
        return false;
    }
    for (const auto& [chave, campo] : campos) {
        bool achou = false;
        const QString valor = consulta::CampoJson(corpo, chave, &achou);
        if (!achou)
            continue;  // a missing key leaves its field as it was
        // The CEP is written only when eight characters remain without the mask and they are
        // numeric, as 01310100 from 01.310-100. Otherwise the field keeps its content.
        if (chave == QStringLiteral("cep")) {
            const QString cep = rotinas::TiraMascara(valor).trimmed();
            if (cep.size() == 8 && vb::IsNumeric(cep))
                campo->setText(cep);
            continue;
        }
        // The field's maximum length cuts a longer value: a name of 55 characters keeps its first
        // 40 in txtNmCli.
        campo->setText(valor);
    }
    return true;
}

void frmcadparte::GravaParteSimples(bool semAcentos)
{
    if (!CamposObrigatoriosOk()) {
        MsgDadosIncompletos();
        return;
    }
    // Accents go from the stored values only; the fields keep what was typed.
    auto texto = [semAcentos](QLineEdit* campo) {
        return semAcentos ? rotinas::TiraAcentos(campo->text()) : campo->text();
    };
    // The town's IBGE codes, which an NF-e to the party needs (a return to a supplier): from the
    // name and state typed, or the clerk's pick, once; a row that keeps its town keeps its codes.
    enum class Codigos { Mantem, Novos, Limpa } codigos = Codigos::Limpa;
    bool mesmaCidade = false;
    std::optional<tabibge::Municipio> municipio;
    // The town is compared in the form it will be stored: with semAcentos, SÃO PAULO typed over a
    // stored SAO PAULO is still the same town.
    const QString cidade = texto(txtCidade).trimmed(), uf = txtUF->text().trimmed();
    try {
        const partes::Criterio c = partes::CriterioCodigo(txtCdCli->text());
        if (banco_ && !c.nuncaAcha) {
            // Read from the table by kind and code, so the comparison uses the town and codes
            // stored now, not those in the loaded list.
            auto rs = banco_->OpenRecordset(
                QStringLiteral("select cidade, uf, CDcid, cdUF from clientes where tipo = ? and ") + c.where,
                QVariantList{tipo_} + c.params);
            mesmaCidade = !rs.Eof() && rs["cidade"].toString().trimmed() == cidade &&
                          rs["uf"].toString().trimmed().compare(uf, Qt::CaseInsensitive) == 0;
            if (mesmaCidade && !rs["CDcid"].toString().trimmed().isEmpty())
                codigos = Codigos::Mantem;
        }
        // The lookup runs only when no codes are kept, a town is typed and the state is known. It
        // is settled before GravaLinha, so no row is in edit while the clerk may be choosing.
        if (codigos != Codigos::Mantem && banco_ && !cidade.isEmpty() && !tabibge::CodigoUF(uf).isEmpty()) {
            municipio = MunicipioDoEndereco(this, *banco_, cidade, uf);
            if (municipio)
                codigos = Codigos::Novos;
        }
        // Without a pick, what the row had for its town stays.
        if (codigos == Codigos::Limpa && mesmaCidade)
            codigos = Codigos::Mantem;
    } catch (const db::DbError& e) {
        MostraErro(e);
        return;
    }
    const bool ok = GravaLinha([&](bool novo) {
        if (novo)
            Data1["tipo"] = tipo_;
        // Novos is set only together with a municipio, so the dereference below holds. Mantem
        // falls through both branches and leaves the three code columns untouched.
        if (codigos == Codigos::Novos) {
            Data1["CDcid"] = municipio->CDcid;
            Data1["cdUF"] = municipio->cdUF;
            Data1["CDpais"] = municipio->pais;
        } else if (codigos == Codigos::Limpa) {
            // Codes of another town would send the NF-e there.
            Data1["CDcid"] = "";
            Data1["cdUF"] = "";
            Data1["CDpais"] = "";
        }
        Data1["nmcli"] = texto(txtNmCli);
        Data1["nmfant"] = texto(txtnmfant);
        Data1["cpf"] = rotinas::DocumentoGuardado(txtcpf->text());
        Data1["RG"] = txtrg->text();
        Data1["rua"] = texto(txtRua);
        Data1["nr"] = txtNr->text();
        Data1["bairro"] = texto(txtBairro);
        Data1["cep"] = txtCEP->text();
        Data1["cidade"] = texto(txtCidade);
        Data1["uf"] = texto(txtUF);
        Data1["fone"] = txtFone->text();
        Data1["contato"] = texto(txtcontato);
    });
    // After a refused save the fields stay filled, so the clerk can correct them and try again.
    if (ok)
        LimpaCamposSimples();
}

void frmcadparte::LimpaCamposSimples()
{
    // The code goes first: clearing it fires txtCdCli_Change, and the loop then empties the fields
    // whatever that search did.
    txtCdCli->clear();
    for (QLineEdit* t : {txtNmCli, txtnmfant, txtcpf, txtrg, txtRua, txtNr, txtBairro, txtCEP, txtCidade, txtUF,
                         txtFone, txtcontato})
        t->clear();
    // The row is already saved by now; a failure here only means the list was not refreshed.
    try {
        AtualizaLista();
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
    txtCdCli->setFocus();
}
