/*
 * Collects GNRE guides, one per invoice, into batches, writes a batch as an XML file and records
 * the portal's protocol. A guide's sitlote carries the flow: 'A' while open, 'G' once
 * Command2_Click has written it to a file, 'T' once confirmaTransmissao has stored the protocol;
 * reabreLote takes 'G' back to 'A'. txtIdLote names the batch being worked on, and mostraLote sets
 * which open guides DBGrid2 lists, while DBGrid1 lists those in 'G'. txtNF_LostFocus loads the
 * invoice into nota_, and Command1_Click inserts from it, so the lookup must come first.
 * MostraResumoLote has to follow each change to refresh both grids.
 */
#include "fiscalfiles/frmGNRE.h"
#include "fiscalfiles/periodo_digitado.h"

#include "nfe/esquema_pedido.h"
#include "nfe/estado_nfe.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dlg;

namespace {

// The asterisk does not bring the implicit rowid along, so it is selected under a name of its own;
// DBGrid2_DblClick deletes a single guide by rowid.
const QString kGuiasAbertas = QStringLiteral("select rowid as rid, * from gnre where sitlote = 'A' order by chave");
const QString kGuiasDoLote =
    QStringLiteral("select rowid as rid, * from gnre where sitlote = 'A' and idlote = ? order by chave");
// Guides already written to a file and still without a protocol, from all batches together.
const QString kLotesEsperando = QStringLiteral("select rowid as rid, * from gnre where sitlote = 'G' order by chave");

// Makes a box that displays a result. Without focus it is skipped by Tab and by Enter, so typing
// goes straight from one editable box to the next.
QLineEdit* SoLeitura(QWidget* pai, const char* nome, Qt::Alignment alinhamento = Qt::AlignLeft)
{
    auto* c = campos::Caixa(pai, nome);
    c->setReadOnly(true);
    c->setFocusPolicy(Qt::NoFocus);
    // setAlignment replaces the whole value, so the vertical centring has to be given again with
    // the horizontal part.
    c->setAlignment(alinhamento | Qt::AlignVCenter);
    return c;
}

// One column set for both grids. The idlote column is more than display: the double-click handlers
// read the batch id from it.
produtos::GradeLista* GradeGuias(QWidget* pai, const char* nome)
{
    auto* g = new produtos::GradeLista(pai);
    g->setObjectName(nome);
    g->defineColunas({{"idlote", "ID LOTE", {}, 15},
                      {"serie", "SERIE", {}, 3},
                      {"nf", "N.FISCAL", {}, 8},
                      {"nmcli", "CLIENTE", {}, 25},
                      {"cidadecli", "MUNICIPIO", {}, 20},
                      {"uf", "UF", {}, 3},
                      {"valor", "VR GUIA", "Currency", 13},
                      {"dtvct", "VENCIMENTO", "dd/mm/yyyy", 13}});
    return g;
}

}  // namespace

frmGNRE::frmGNRE(QWidget* parent) : Form(parent)
{
    setObjectName("frmGNRE");
    setWindowTitle(QStringLiteral("Gerador do XML em Lote para integração"));
    setEnterAsTab(true);
    setEscCloses(true);

    txtSerie = campos::Caixa(this, "txtSerie");
    txtNF = campos::Caixa(this, "txtNF");
    txtNmCli = SoLeitura(this, "txtNmCli");
    txtCidade = SoLeitura(this, "txtCidade");
    txtVrNF = SoLeitura(this, "txtVrNF", Qt::AlignRight);
    txtAliq = SoLeitura(this, "txtAliq", Qt::AlignHCenter);
    txtVrGuia = SoLeitura(this, "txtVrGuia", Qt::AlignRight);
    cboRec = new QComboBox(this);
    cboRec->setObjectName("cboRec");
    // The receipt code is taken from the first six characters of the item's text, so an entry
    // added here must start with its code.
    cboRec->addItem(gnre::ReceitaPadrao());
    txtRef = campos::Caixa(this, "txtRef", periodo::kTamanhoMesAno);
    txtDTv = new QDateEdit(this);
    txtDTv->setObjectName("txtDTv");
    txtDTv->setCalendarPopup(true);
    txtDTv->setDisplayFormat("dd/MM/yyyy");
    Command1 = campos::Botao(this, "Command1", "Incluir");
    txtIdLote = SoLeitura(this, "txtIdLote");
    Command3 = campos::Botao(this, "Command3", "Novo Lote");
    Command2 = campos::Botao(this, "Command2", "Gerar XML do Lote");
    lblLote = new QLabel(QStringLiteral("LOTE ABERTO"), this);
    lblLote->setObjectName("lblLote");
    DBGrid2 = GradeGuias(this, "DBGrid2");
    DBGrid1 = GradeGuias(this, "DBGrid1");
    Label11 = new QLabel(QStringLiteral("* LAYOUT 2.0 - GNRE Simples sem detalhamento da receito e do produto"), this);
    Label11->setObjectName("Label11");

    auto* menu = new QMenuBar(this);
    auto acao = [&](const char* nome, const QString& texto) {
        auto* a = menu->addAction(texto);
        a->setObjectName(nome);
        return a;
    };
    gnrealiq = acao("gnrealiq", QStringLiteral("Tabela Aliquota"));
    gnreparam = acao("gnreparam", QStringLiteral("Parametros"));
    gnreurl = acao("gnreurl", QStringLiteral("Acessar URL"));

    auto* g = new QGridLayout;
    auto* nota = new QHBoxLayout;
    nota->addWidget(txtSerie, 1);
    nota->addWidget(txtNF, 2);
    g->addWidget(new QLabel(QStringLiteral("Serie / N.Fiscal No"), this), 0, 0);
    g->addLayout(nota, 1, 0);
    campos::Poe(g, 0, 1, QStringLiteral("Destinatário"), txtNmCli, 2);
    campos::Poe(g, 0, 3, QStringLiteral("Municipio"), txtCidade);
    campos::Poe(g, 1, 0, QStringLiteral("Vr NF"), txtVrNF);
    campos::Poe(g, 1, 1, QStringLiteral("Aliq"), txtAliq);
    campos::Poe(g, 1, 2, QStringLiteral("Vr Guia"), txtVrGuia);
    campos::Poe(g, 2, 0, QStringLiteral("Receita"), cboRec, 2);
    campos::Poe(g, 2, 2, QStringLiteral("Referência"), txtRef);
    campos::Poe(g, 2, 3, QStringLiteral("Vencimento"), txtDTv);
    g->addWidget(Command1, 5, 4);
    campos::Poe(g, 3, 0, QStringLiteral("ID do Lote"), txtIdLote, 2);
    g->addWidget(Command3, 7, 2);
    g->addWidget(Command2, 7, 3);

    auto* v = new QVBoxLayout(this);
    v->setMenuBar(menu);
    v->addLayout(g);
    v->addWidget(lblLote);
    v->addWidget(DBGrid2, 2);
    v->addWidget(new QLabel(QStringLiteral("LOTES PENDENTE DE CONFIRMAÇÃO DE ENVIO"), this));
    v->addWidget(DBGrid1, 1);
    v->addWidget(Label11);
    resize(900, 620);

    setTabOrder(txtSerie, txtNF);
    setTabOrder(txtNF, cboRec);
    setTabOrder(cboRec, txtRef);
    setTabOrder(txtRef, txtDTv);
    setTabOrder(txtDTv, Command1);

    // The lookup hangs on leaving the number box, after the series has been typed, because the
    // query needs both.
    onLostFocus(txtNF, [this] { txtNF_LostFocus(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2_DblClick(); });
    connect(gnrealiq, &QAction::triggered, this, [this] { gnrealiq_Click(); });
    connect(gnreparam, &QAction::triggered, this, [this] { gnreparam_Click(); });
    connect(gnreurl, &QAction::triggered, this, [this] { gnreurl_Click(); });
}

frmGNRE::~frmGNRE() = default;

// Opens the connection the other methods share and shows the open guides of every batch. The grids
// come before the settings, so they are filled even when the folder is not configured.
void frmGNRE::Form_Load()
{
    cboRec->setCurrentIndex(0);
    txtDTv->setDate(clk::Date());
    db_ = db::OpenDatabase(settings::CaminhoDados());
    // No batch is chosen yet, so the query without a placeholder is used and its parameter list
    // stays empty.
    consultaData2_ = kGuiasAbertas;
    MostraResumoLote();

    const auto parametros = gnre::LeParametros();
    if (!parametros) {
        MsgBox(QStringLiteral("--- ERRO --- CAMINHO PARA GRAVAÇÃO DO XML DO LOTE NÃO CONFIGURADO!"), vbExclamation,
               kATENCAO);
        // Leaves pasta_ empty: guides can still be included, while Command2_Click refuses to write
        // a file.
        return;
    }
    pasta_ = parametros->pasta;
    url_ = parametros->url;
    if (!fs::FolderExists(settings::AsFolder(pasta_)))
        MsgBox(QStringLiteral("--- ERRO --- PASTA NÃO ENCONTRADA: ") + parametros->linha, vbCritical, kAtencao);
}

// Finds the invoice and fills the display boxes, the rate and the guide's value. The early returns
// leave different states: a missing or cancelled invoice does not touch nota_, whereas a missing
// rate or guide value leaves the new invoice in nota_ with the boxes for those amounts empty, and
// Command1_Click refuses on them.
void frmGNRE::txtNF_LostFocus()
{
    auto rs = db_->OpenRecordset(QStringLiteral("select * from nf_dados where serie = ? and nfnr = ?"),
                                 {txtSerie->text(), txtNF->text()});
    if (rs.Eof()) {
        MsgBox(QStringLiteral("--- ERRO --- N.F. NÃO ENCONTRADA!"), vbExclamation, kAtencao);
        return;
    }
    if (rs["ok"].toString() == QLatin1String("C")) {
        MsgBox(QStringLiteral("--- ERRO --- NOTA FISCAL CANCELADA!"), vbCritical, kATENCAO);
        return;
    }
    // Values are matched by position. Most of them are strings, so two swapped lines would still
    // compile and put, say, the city in the place of the name.
    nota_ = {true,
             txtSerie->text(),
             txtNF->text(),
             rs["Chave"].toString(),
             rs["uf"].toString(),
             rs["CDCIDADE"].toString(),
             gnre::DigitosDocumento(rs["cpf"].toString()),
             rs["nmcli"].toString(),
             rs["cidade"].toString(),
             rs["RG"].toString(),
             vb::CDate(rs["dte"].value())};
    // Proposes the month of issue as the reference: an invoice of 5 March 2024 gives "032024". The
    // user may change it before including.
    txtRef->setText(vb::Format(nota_.emissao.month(), "00") + QString::number(nota_.emissao.year()));
    txtNmCli->setText(nota_.nome);
    txtCidade->setText(nota_.cidade + u'/' + nota_.uf);
    const double total = rs["vrnf"].toDouble();
    txtVrNF->setText(vb::Format(total, "Currency"));

    const QVariant aliq = db_->Scalar(QStringLiteral("select aliq from gnrealiq where uf = ?"), {nota_.uf});
    // An invalid value means no row for the state, a null one a row without a rate; both get the
    // same refusal.
    if (!aliq.isValid() || aliq.isNull()) {
        txtAliq->clear();
        txtVrGuia->clear();
        MsgBox(QStringLiteral("--- ERRO --- UF do destinatário não possui aliquota cadastrada!"), vbCritical, kAtencao);
        return;
    }
    txtAliq->setText(vb::CStr(aliq.toDouble()));
    // The guide pays the destination's ICMS the authorised NF-e carries, not a rate of its total
    // (which holds goods, IPI and freight the state does not tax there): an invoice not yet
    // authorised has no guide value, and its inclusion is refused.
    const auto partilha = gnre::LePartilha(ArquivoAutorizado());
    if (!partilha) {
        txtVrGuia->clear();
        return;
    }
    // Written with two decimals and no thousands separator or currency sign, because
    // Command1_Click reads this text back as a number. The box above, in the Currency format, is
    // for display.
    txtVrGuia->setText(vb::Format(partilha->icmsUFDest, "######0.00"));
    // The amounts are kept apart: with 120.00 of ICMS and 20.00 of FCP, the box shows 120.00 and
    // the message tells the user about the other 20.00.
    if (partilha->fcpUFDest > 0)
        MsgBox(QStringLiteral("O FCP da UF de destino desta NF-e (") + vb::Format(partilha->fcpUFDest, "Currency") +
                   QStringLiteral(") tem receita própria (100129) e fica fora desta guia, que paga o ICMS da UF de "
                                  "destino (") +
                   vb::Format(partilha->icmsUFDest, "Currency") + QStringLiteral("). Recolha o FCP em guia à parte."),
               vbInformation, kAtencao);
}

// Locates the authorised XML by access key in a folder named after the month of issue: issued in
// March 2024, the file is looked for under "032024/". Both the guide's value and the authorisation
// check depend on this path.
QString frmGNRE::ArquivoAutorizado() const
{
    const QString mesAno = vb::Format(nota_.emissao.month(), "00") + QString::number(nota_.emissao.year());
    return settings::PathIn(Var.PastaAutorizados + mesAno + u'/', nota_.chave + "-procNFe.xml");
}

// Adds the loaded invoice to the current batch. The checks run from what the screen and the disk
// can tell to what needs the database, and nothing is written until all have passed.
void frmGNRE::Command1_Click()
{
    // The empty key is tested first because, with no invoice loaded, nota_ has no date or key to
    // build a path from.
    if (nota_.chave.isEmpty() || !fs::FileExists(ArquivoAutorizado())) {
        MsgBox(QStringLiteral("--- ERRO --- NOTA FISCAL NÃO AUTORIZADA E/OU DENEGADA!"), vbExclamation, kATENCAO);
        return;
    }
    // Today is accepted as due date; yesterday is not.
    if (txtDTv->date() < clk::Date()) {
        MsgBox(QStringLiteral("--- ERRO --- DATA DO VENCIMENTO NÃO PODE SER INFERIOR A DATA CORRENTE!"), vbCritical,
               kATENCAO);
        return;
    }
    if (txtIdLote->text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("--- ERRO --- ID DO LOTE INVÁLIDO!"), vbCritical, kATENCAO);
        return;
    }
    const QString receita = vb::Left(cboRec->currentText(), 6);
    if (!vb::IsNumeric(receita)) {
        MsgBox(QStringLiteral("--- ERRO --- INFORME A RECEITA!"), vbInformation, kATENCAO);
        return;
    }
    if (!gnre::ReferenciaValida(txtRef->text())) {
        MsgBox(QStringLiteral("--- ERRO --- REFERÊNCIA INVÁLIDA!"), vbCritical, kATENCAO);
        return;
    }
    // A failed lookup keeps the last invoice found: never pair it with another number.
    if (!nota_.achada || txtSerie->text() != nota_.serie || txtNF->text() != nota_.nf) {
        MsgBox(QStringLiteral("--- ERRO --- N.F. NÃO ENCONTRADA!"), vbExclamation, kAtencao);
        return;
    }
    // The invoice may have been cancelled since it was looked up, here or at another workstation.
    if (const auto r = nfe::estado::PermiteChave(db_, nota_.chave, nfe::estado::Acao::IncluirGnre); !r) {
        MsgBox(QStringLiteral("--- ERRO --- ") + r.recusa, vbCritical, kATENCAO);
        return;
    }
    if (!vb::IsNumeroDigitado(txtAliq->text())) {
        MsgBox(QStringLiteral("--- ERRO --- UF do destinatário não possui aliquota cadastrada!"), vbCritical, kAtencao);
        return;
    }
    // An empty box fails the first test, which is how an invoice without a destination share is
    // stopped; a value of 0.00 fails the second.
    if (!vb::IsNumeroDigitado(txtVrGuia->text()) || vb::CNumeroDigitado(txtVrGuia->text()) <= 0) {
        MsgBox(QStringLiteral("--- ERRO --- A NF-e não tem ICMS da UF de destino (partilha do ICMS interestadual) a "
                              "recolher pela receita 100102!"),
               vbCritical, kAtencao);
        return;
    }

    // The check and the insert in one write transaction, behind the unique key on the access
    // key: two workstations cannot both include the invoice.
    const QString loteExistente = QStringLiteral("select coalesce(idlote, '') from gnre where chave = ?");
    // Read once, so that the batch date and the operator's stamp come from the same moment even
    // around midnight.
    const QDateTime agora = clk::Now();
    QVariant lote;
    try {
        db::Transaction t(db_);
        // The coalesce separates two cases: no row gives an invalid variant, and a guide with a
        // null batch id gives an empty but valid one. So a valid lote means the invoice already
        // has a guide, whatever its batch.
        lote = db_->Scalar(loteExistente, {nota_.chave});
        if (!lote.isValid()) {
            // The reference is split by position: "032024" becomes month "03" and year "2024".
            const QString ref = periodo::MesAno(txtRef->text()).value_or(QString());
            // A guide starts in 'A' with an empty protocol. OPg takes the stamp of who included
            // it; OPp stays empty until confirmaTransmissao fills it.
            db_->Execute(QStringLiteral("insert into gnre (IDLote, SitLote, DtLote, DtVct, Aliq, Valor, UF, nmcli, "
                                        "Serie, NF, Chave, cidadecli, mes, ano, Cpf, MunCli, Rg, CodReceita, "
                                        "ProtoCOlo, OPg, OPp) values (?, 'A', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                        "?, ?, ?, ?, '', ?, '')"),
                         {txtIdLote->text(), db::DateIso(agora.date()), db::DateIso(txtDTv->date()),
                          vb::CNumeroDigitado(txtAliq->text()), vb::CNumeroDigitado(txtVrGuia->text()), nota_.uf, nota_.nome,
                          txtSerie->text(), txtNF->text(), nota_.chave, nota_.cidade, ref.left(2), ref.mid(2, 4),
                          nota_.documento, nota_.municipio, nota_.ie, receita,
                          gnre::Carimbo(Var.UsuarioLogado, agora)});
            t.Commit();
        }
    } catch (const db::DbError& e) {
        // A constraint error is the case of another workstation inserting the same key first;
        // other errors go up to the caller. By this point t has been destroyed, so the lookup
        // below runs outside the failed transaction.
        if (e.kind() != db::ErrorKind::Constraint)
            throw;
        lote = db_->Scalar(loteExistente, {nota_.chave});
    }
    if (lote.isValid()) {
        MsgBox(QStringLiteral("--- ERRO --- NOTA FISCAL JÁ LANÇADA NO LOTE: ") + lote.toString(), vbCritical, kAtencao);
        return;
    }

    // txtIdLote is kept, so the next invoice goes into the same batch, and the focus returns to
    // the series to type it.
    MostraResumoLote();
    limpaCampos();
    txtDTv->setDate(clk::Date());
    txtSerie->setFocus();
}

// Empties the invoice boxes but neither the batch id nor nota_. The old nota_ does no harm to the
// next inclusion, because Command1_Click compares its series and number with the boxes.
void frmGNRE::limpaCampos()
{
    for (QLineEdit* c : {txtSerie, txtNF, txtNmCli, txtCidade, txtVrNF, txtAliq, txtVrGuia, txtRef})
        c->clear();
}

// Runs the current query for DBGrid2 and the fixed one for DBGrid1, then writes the batch line. It
// reads txtIdLote and the query fields, so callers set those first.
void frmGNRE::MostraResumoLote()
{
    Data2 = db_->OpenRecordset(consultaData2_, parametrosData2_);
    Data3 = db_->OpenRecordset(kLotesEsperando);
    int quantidade = 0;
    vb::Currency total;
    // Counts and adds what DBGrid2 lists: guides of 120.50 and 80.25 give 2 and 200.75. With no
    // batch chosen, this is the total of all open guides.
    for (; !Data2.Eof(); Data2.MoveNext()) {
        ++quantidade;
        total += vb::CCur(Data2["valor"].toDouble());
    }
    DBGrid2->Preenche(Data2);
    DBGrid1->Preenche(Data3);
    lblLote->setText(QStringLiteral("ID LOTE: ") + txtIdLote->text() + QStringLiteral(" QUANTIDADE DE GUIAS: ") +
                     QString::number(quantidade) + QStringLiteral(" VALOR TOTAL DAS GUIAS: ") +
                     vb::Format(total, "Currency"));
}

// Sets what DBGrid2 will list, without reading anything: an empty id means every open guide. The
// query and its parameters change together because one has no placeholder and the other has one.
void frmGNRE::mostraLote(const QString& idLote)
{
    consultaData2_ = idLote.isEmpty() ? kGuiasAbertas : kGuiasDoLote;
    parametrosData2_ = idLote.isEmpty() ? QVariantList{} : QVariantList{idLote};
}

// Starts a batch by giving it an id. Nothing is stored yet: a batch exists in the table only
// through its guides, so one left without guides leaves no trace.
void frmGNRE::Command3_Click()
{
    txtIdLote->setText(gnre::IdLote(clk::Now(), Var.UsuarioLogado));
    mostraLote(txtIdLote->text());
    MostraResumoLote();
    txtSerie->setFocus();
}

// Writes the batch file and moves its guides from 'A' to 'G'. The text is built and checked in
// memory, then written, and the states change last, so a refusal or a failed write leaves the
// guides in the file's list still open.
void frmGNRE::Command2_Click()
{
    const QString id = txtIdLote->text();
    if (id.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("--- ERRO --- LOTE INVÁLIDO!"), vbCritical, kATENCAO);
        return;
    }
    // Without a batch folder the file would land wherever the path happens to resolve.
    if (pasta_.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("--- ERRO --- CAMINHO PARA GRAVAÇÃO DO XML DO LOTE NÃO CONFIGURADO!"), vbExclamation,
               kATENCAO);
        return;
    }
    if (!fs::FolderExists(settings::AsFolder(pasta_))) {
        MsgBox(QStringLiteral("--- ERRO --- PASTA NÃO ENCONTRADA: ") + pasta_, vbCritical, kAtencao);
        return;
    }
    const QString arquivo = gnre::ArquivoLote(pasta_, id);
    // An empty path means that no file name could be made from this id.
    if (arquivo.isEmpty()) {
        MsgBox(QStringLiteral("--- ERRO --- LOTE INVÁLIDO!"), vbCritical, kATENCAO);
        return;
    }
    const gnre::Emitente emitente = gnre::LeEmitente(*db_);
    auto guias = gnre::GuiasDoLote(*db_, id);
    // A guide kept for an invoice cancelled or denied since then is not paid: it stays out of the
    // file, open in the batch, for the clerk to remove.
    const auto recusadas = gnre::SeparaGuiasRecusadas(db_, guias);
    if (!recusadas.empty()) {
        db::Transaction t(db_);
        // A refused guide may be in 'G' from an earlier file, so it is put back to 'A', where
        // DBGrid2 shows it and a double click can delete it. One already open is not matched and
        // stays as it is.
        for (const gnre::GuiaRecusada& r : recusadas)
            db_->Execute(QStringLiteral("update gnre set SitLote = 'A' where idlote = ? and chave = ? and sitlote = 'G'"),
                         {id, r.guia.chave});
        t.Commit();
        // A file written before would still carry them.
        if (guias.empty() && fs::FileExists(arquivo))
            fs::DeleteFile(arquivo);
        // The user is told which guides were left out, and the batch goes on with the others, if
        // there are any.
        MsgBox(gnre::AvisoGuiasRecusadas(recusadas), vbExclamation, kATENCAO);
    }
    if (guias.empty()) {
        MsgBox(QStringLiteral("--- ERRO --- LOTE SEM MOVIMENTO!"), vbCritical, kATENCAO);
        return;
    }
    if (const QString recusa = gnre::GuiaForaDoLote(guias); !recusa.isEmpty()) {
        MsgBox(recusa, vbCritical, kATENCAO);
        return;
    }
    const QByteArray lote = gnre::TextoLote(emitente, guias);
    // The text is tested against the schema before it touches the disk, so a batch that fails does
    // not replace a file written earlier.
    if (const QString recusa = nfe::RecusaEsquema(lote); !recusa.isEmpty()) {
        MsgBox(recusa, vbExclamation, kATENCAO);
        return;
    }
    if (!text::WriteFileAtomic(arquivo, lote)) {
        MsgBox(QStringLiteral("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR O ARQUIVO: ") + arquivo, vbCritical, kATENCAO);
        return;
    }
    // Written, the batch's guides in the file wait for the portal's protocol in the second grid.
    {
        db::Transaction t(db_);
        // Goes by the keys in the file and not by the whole batch: a guide refused above, or
        // included elsewhere meanwhile, stays open. One transaction keeps the batch from being
        // left half moved.
        for (const gnre::Guia& g : guias)
            db_->Execute(QStringLiteral("update gnre set SitLote = 'G' where idlote = ? and chave = ? and sitlote = 'A'"),
                         {id, g.chave});
        t.Commit();
    }
    MostraResumoLote();

    // Answering No keeps the batch id in its box, so further invoices would join the same batch.
    // Yes clears it, lists all open guides again and then opens the portal.
    if (MsgBox(QStringLiteral("Deseja abrir a URL para envio do lote?"), vbYesNo + vbQuestion + vbDefaultButton2,
               kAtencao) != vbYes)
        return;
    txtIdLote->clear();
    mostraLote({});
    MostraResumoLote();
    gnreurl_Click();
}

// The double click has two meanings, told apart by txtIdLote: with a batch chosen it offers to
// delete the guide, and with none it offers to open the batch that guide belongs to.
void frmGNRE::DBGrid2_DblClick()
{
    const int linha = DBGrid2->linhaAtual();
    if (linha < 0)
        return;
    if (!txtIdLote->text().trimmed().isEmpty()) {
        // The delete also requires 'A': if another workstation has put the guide in a file since
        // the grid was filled, no row matches. The refresh that follows, done on No as well, shows
        // the real state.
        if (MsgBox(QStringLiteral("Exclui item selecionado?"), vbYesNo + vbQuestion + vbDefaultButton2, kAtencao) ==
            vbYes)
            db_->Execute(QStringLiteral("delete from gnre where rowid = ? and sitlote = 'A'"), {DBGrid2->chave(linha)});
        MostraResumoLote();
        return;
    }
    const QString id = DBGrid2->valor(linha, QStringLiteral("idlote")).toString();
    if (MsgBox(QStringLiteral("Deseja editar o lote: ") + id + QStringLiteral(" ?"),
               vbYesNo + vbQuestion + vbDefaultButton2, kAtencao) != vbYes)
        return;
    txtIdLote->setText(id);
    mostraLote(id);
    MostraResumoLote();
}

// Acts on the whole batch of the clicked row, not on that one guide.
void frmGNRE::DBGrid1_DblClick()
{
    const int linha = DBGrid1->linhaAtual();
    if (linha < 0)
        return;
    const QString id = DBGrid1->valor(linha, QStringLiteral("idlote")).toString();
    const QString pergunta = QStringLiteral("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - EDITAR LOTE\r\n1 - CONFIRMAR TRANSMISSÃO");
    // Asks again on anything but "0" or "1"; cancelling the box is the way out without doing
    // either.
    for (;;) {
        const auto opcao = InputBoxEx(pergunta, QStringLiteral("GNRE"));
        if (!opcao)
            return;
        if (*opcao == QLatin1String("0"))
            return reabreLote(id);
        if (*opcao == QLatin1String("1"))
            return confirmaTransmissao(id);
    }
}

// Brings a batch back for editing. The file already written is not removed here; generating the
// batch again writes its new content.
void frmGNRE::reabreLote(const QString& idLote)
{
    if (MsgBox(QStringLiteral("DESEJA EDITAR O LOTE SELECIONADO?"), vbYesNo + vbQuestion + vbDefaultButton2,
               kAtencao) != vbYes)
        return;
    txtIdLote->setText(idLote);
    // Requires 'G', so guides confirmed with a protocol, in 'T', are not reopened.
    db_->Execute(QStringLiteral("update gnre set SitLote = 'A' where idlote = ? and sitlote = 'G'"), {idLote});
    mostraLote(idLote);
    MostraResumoLote();
}

// Closes a batch: stores one protocol in all of its waiting guides, moves them to 'T' and removes
// the batch file. The file goes after the commit, so a database error leaves it in place.
void frmGNRE::confirmaTransmissao(const QString& idLote)
{
    const auto resposta = InputBoxEx(QStringLiteral("NUMERO DO PROTOCOLO:"), QStringLiteral("CONFIRMAÇÃO DA GNRE"));
    if (!resposta)
        return;
    const QString protocolo = *resposta;
    // The column holds 50 characters, and every guide not yet confirmed holds an empty one.
    if (protocolo.trimmed().isEmpty() || protocolo.size() > 50) {
        MsgBox(QStringLiteral("--- ERRO --- PROTOCOLO INVÁLIDO!"), vbCritical, kAtencao);
        return;
    }
    QVariant outro;
    {
        db::Transaction t(db_);
        // A protocol belongs to one batch. As in Command1_Click, a valid result means it is
        // already in use, even where the batch id is null; the search and the update share a
        // transaction.
        outro = db_->Scalar(QStringLiteral("select coalesce(idlote, '') from gnre where protocolo = ?"), {protocolo});
        if (!outro.isValid()) {
            // Guides of this batch that were left out of the file are in 'A' and do not receive
            // the protocol.
            db_->Execute(QStringLiteral("update gnre set ProtoCOlo = ?, SitLote = 'T', OPp = ? "
                                        "where idlote = ? and sitlote = 'G'"),
                         {protocolo, gnre::Carimbo(Var.UsuarioLogado, clk::Now()), idLote});
            t.Commit();
        }
    }
    if (outro.isValid()) {
        MsgBox(QStringLiteral("--- ERRO --- PROTOCOLO JA INFORMADO NO LOTE: ") + outro.toString(), vbCritical,
               kAtencao);
        return;
    }
    const QString arquivo = gnre::ArquivoLote(pasta_, idLote);
    if (!arquivo.isEmpty() && fs::FileExists(arquivo))
        fs::DeleteFile(arquivo, true);
    // The batch is finished, so the screen goes back to listing every open guide with no batch
    // chosen.
    txtIdLote->clear();
    mostraLote({});
    MostraResumoLote();
}

// The rate is queried at each invoice lookup, so one added here counts from the next time txtNF
// loses focus.
void frmGNRE::gnrealiq_Click() { janelas::Abre(QStringLiteral("frmGnre_CadAliq")); }

// pasta_ and url_ are read in Form_Load, so new settings reach this form when it is loaded again.
void frmGNRE::gnreparam_Click() { janelas::Abre(QStringLiteral("frmGNRE_Param")); }

void frmGNRE::gnreurl_Click()
{
    // The address comes from a shared file: only a web page is opened, never a program.
    if (!proc::OpenWebPage(url_))
        MsgBox(QStringLiteral("--- ERRO --- ENDEREÇO DO PORTAL INVÁLIDO: ") + url_, vbCritical, kAtencao);
}
