// The frame of the invoice window: load, activation, unload and keys; the reload of a saved
// invoice; the header, transport and final saves; payment means and instalments; the start
// panel; the buttons that open the register, import and reference windows; the hand-over to
// NF-e emission.
#include "invoice/frmsaida.h"
#include "invoice/nfref_dialogo.h"
#include "registers/frmtabibge.h"

#include "invoice/bloqueio_comunic.h"
#include "invoice/numeracao_nota.h"
#include "invoice/chave_acesso.h"
#include "invoice/impostos_item.h"
#include "invoice/nfref_dialogo.h"
#include "invoice/regras_nota.h"
#include "invoice/saida_quadro.h"
#include "invoice/totais_nota.h"
#include "nfe/acoes_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/frmnfe.h"
#include "nfe/regras_pedido.h"
#include "nfe/vigencia_regras.h"
#include "orders/vinculos_nota.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

using dlg::kATENCAO;

const QString kCrLf = QStringLiteral("\r\n");

// The tabs of SSTab1 whose boxes the header save checks.
constexpr int kAbaDestinatario = 0;
constexpr int kAbaTransportador = 3;

using totais::Moeda;

bool Numerico(const QString& s) { return !vb::Trim(s).isEmpty() && vb::IsNumeric(vb::Trim(s)); }

QStringList Entradas(const QComboBox* c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

// A stored value into a box; a Null column leaves the box as it was.
void Poe(QLineEdit* caixa, db::Field f)
{
    if (!f.IsNull())
        caixa->setText(f.toString());
}

// A stored weight is a text with a decimal point ("12.500"); the box shows it as a clerk types
// it ("12,500"), so that reading the box gives the same weight back.
void PoePeso(QLineEdit* caixa, db::Field f)
{
    if (f.IsNull())
        return;
    bool ok = false;
    const double p = f.toString().trimmed().toDouble(&ok);
    caixa->setText(ok ? vb::Format(QVariant(p), QStringLiteral("0.000")) : f.toString());
}

void PoeMoeda(QLineEdit* caixa, db::Field f)
{
    if (!f.IsNull())
        caixa->setText(Moeda(f.toDouble()));
}

void PoeData(QDateEdit* d, db::Field f)
{
    if (f.IsNull())
        return;
    try {
        d->setDate(vb::CDate(f.value()));
    } catch (const vb::Error&) {
    }
}

QString LayoutDoNfIni() { return nfe::estado::LayoutInstalado(); }

// The comunic folder of the data folder (the interlock with the other program).
QString PastaComunic() { return fs::Resolve(Var.PastaDados + QStringLiteral("comunic/")); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Wiring

void frmsaida::ligaEventosFrame()
{
    onChange(txtCdCli, [this] { txtCdCli_Change(); });
    onChange(txtnfnr, [this] { txtnfnr_Change(); });
    onChange(txtufcli, [this] { txtufcli_Change(); });
    for (QLineEdit* c : {txtNmCli, txtcpfcli, txtrgcli, txtufcli, txtufnfe})
        onChange(c, [this] { ConsumidorFinalDoCliente(); });
    connect(txtpatend, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { txtpatend_Click(); });
    connect(cboIntermed, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { cboIntermed_Click(); });
    // The message takes at most 600 characters from the keyboard; code may write more.
    onChange(txtmsg2, [this] {
        if (txtmsg2->hasFocus() && txtmsg2->toPlainText().size() > 600) {
            txtmsg2->setPlainText(txtmsg2->toPlainText().left(600));
            txtmsg2->moveCursor(QTextCursor::End);
        }
    });

    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    // Command9 stays hidden and unwired: the writer has no target for an XML without emission.
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    connect(Command15, &QPushButton::clicked, this, [this] { Command15_Click(); });
    connect(Command19, &QPushButton::clicked, this, [this] { Command19_Click(); });
    connect(Command20, &QPushButton::clicked, this, [this] { Command20_Click(); });
    connect(Command21, &QPushButton::clicked, this, [this] { Command21_Click(); });
    connect(Command22, &QPushButton::clicked, this, [this] { Command22_Click(); });
    connect(Command23, &QPushButton::clicked, this, [this] { Command23_Click(); });
    connect(Command24, &QPushButton::clicked, this, [this] { Command24_Click(); });
    connect(Command26, &QPushButton::clicked, this, [this] { Command26_Click(); });
    connect(Command29, &QPushButton::clicked, this, [this] { Command29_Click(); });
    connect(Command30, &QPushButton::clicked, this, [this] { Command30_Click(); });
    connect(cmdBuscaCli, &QPushButton::clicked, this, [this] { cmdBuscaCli_Click(); });
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo1_Click(); });
    connect(txtfp, qOverload<int>(&QComboBox::activated), this, [this](int) { txtfp_Click(); });
    connect(DBGrid4, &QTableWidget::cellDoubleClicked, this, [this](int, int) { DBGrid4_DblClick(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { List1_DblClick(); });
    onLostFocus(List1, [this] {
        if (Frame2->isVisible())
            List1_DblClick();
    });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    // Focus colours of the header, transport and a few item fields.
    for (QWidget* c : std::initializer_list<QWidget*>{
             txtSerie, txthr, txtfrete, txtespecie, txtmarca, txtnumero, txtPlaca, txtUFPlaca,
             txtplacareb, txtufreb, txtST, txtpis, txtunsrv})
        markFocus(c);
    // The number box keeps the colour: the state test of leaving it restores it.
    markFocus(txtnfnr, false);
    onGotFocus(txtpb, [this] { txtpb_GotFocus(); });
    onGotFocus(txtpl, [this] { txtpl_GotFocus(); });
    onLostFocus(txtpb, [this] { SetWindowColour(txtpb); });
    onLostFocus(txtpl, [this] { SetWindowColour(txtpl); });
    onLostFocus(txtdts, [this] { txtdts_LostFocus(); });
    onLostFocus(txtmsg2, [this] { LimpaTexto(txtmsg2); });
    onLostFocus(txtMsgPed, [this] { LimpaTexto(txtMsgPed); });
    onLostFocus(txtNatOp, [this] { LimpaTexto(txtNatOp); });
    txtpatend_Click();
}

// ---------------------------------------------------------------------------------------------
// Load, activation, unload, keys

void frmsaida::Form_Load()
{
    setEnterAsTab(true);
    primeiraAtivacao_ = true;

    // The recipient: a customer, or a supplier the invoice returns goods to.
    Data1.Define(QStringLiteral("select * from clientes where tipo in (?, ?) order by cdcli"),
                 {QStringLiteral("C"), QStringLiteral("F")});
    if (Var.UsaBaseExterna != QStringLiteral("S"))
        Data2.Define(QStringLiteral("select * from produtos order by cdbarra"));
    Data3.Define(QStringLiteral("select * from servicos"));
    Data4.Define(QStringLiteral("select * from clientes where tipo = ?"), {QStringLiteral("T")});
    Data5.Define(QStringLiteral("select * from cfops order by cfop"));
    Data6.Define(QStringLiteral("select * from nf_dados order by nfnr,serie"));
    Data10.Define(QStringLiteral("select * from nf_controle order by nfnr,serie"));
    Data11.Define(QStringLiteral("select * from empresa"));
    Data12.Define(QStringLiteral("select * from tabcf order by cf"));
    Data18.Define(QStringLiteral("select * from indibt order by ncm"));
    if (Var.ModuloReceituario == QStringLiteral("1"))
        Data21.Define(QStringLiteral("select * from receitas order by codigo"));
    for (saida::ControleDados* d : {&Data1, &Data2, &Data3, &Data4, &Data5, &Data6, &Data10,
                                    &Data11, &Data12, &Data18, &Data21})
        if (!d->RecordSource().isEmpty())
            d->Refresh();

    // Carriers and services as "name in 40 | code".
    txtcdtra->clear();
    if (Data4.Aberto()) {
        db::Recordset& rs = Data4.Recordset();
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                txtcdtra->addItem(saida::LinhaLista40(rs["nmcli"].toString(), rs["cdcli"].toString()));
    }
    txtcdtra->setCurrentIndex(-1);
    txtcdtra->setEditText(QString());
    txtdssrv->clear();
    if (Data3.Aberto()) {
        db::Recordset& rs = Data3.Recordset();
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                txtdssrv->addItem(saida::LinhaLista40(rs["nmsrv"].toString(), rs["cdsrv"].toString()));
    }
    txtdssrv->setCurrentIndex(-1);
    txtdssrv->setEditText(QString());
    txtexiss->setCurrentIndex(0);
    txtincfisc->setCurrentIndex(0);
    CfopTipo.clear();
    for (int i = 0; i < SSTab1->count(); ++i)
        SSTab1->setTabEnabled(i, false);
    Command5->setEnabled(false);
    Command6->setEnabled(false);
    Text5->clear();
    Text6->clear();
    Text7->clear();
    txtlimite->setText(settings::FirstLine(Var.PastaDados, QStringLiteral("nf.ini")).value_or(QString()));
    const auto imp = settings::FirstLine(Var.PastaDados, QStringLiteral("ImpEspecificas.txt"));
    Command29->setVisible(imp && imp->startsWith(QLatin1Char('1')));
    if (imp && imp->startsWith(QLatin1Char('1')))
        if (const QString aviso = vinculos::LiberaPendentesEAvisa(saida::BancoDados()); !aviso.isEmpty())
            dlg::MsgBox(aviso, dlg::vbExclamation, kATENCAO);
    Command9->setVisible(false);
    PreencheFp();
}

void frmsaida::Form_Activate()
{
    Var.LayoutNota = LayoutDoNfIni();
    const bool primeira = primeiraAtivacao_;
    primeiraAtivacao_ = false;

    if (primeira) {
        // The interlock with the other program of the data folder, once per opening: a check
        // on every activation could close the window in the middle of an invoice.
        switch (saida::EntraComunic(PastaComunic())) {
        case saida::Comunic::SemPasta:
            dlg::Beep();
            break;
        case saida::Comunic::Ocupada:
            dlg::MsgBox(QStringLiteral("Erro! Processo em execução por outro usuário!"), dlg::vbCritical, kATENCAO);
            Unload();
            return;
        case saida::Comunic::Registrada:
            bloqueioCriado_ = true;
            break;
        }
    }

    if (Var.FormaEmissao == QStringLiteral("0")) {
        Command21->setEnabled(true);
    } else {
        Command21->setEnabled(false);
        if (!NotaIniciada()) {
            PreencheSeries();
            Frame1->setVisible(true);
            if (Combo1->count() > 0) {
                Combo1->setCurrentIndex(0);
                Combo1_Click();
            }
        }
    }

    if (primeira && Var.LayoutNota == QStringLiteral("00") && !fs::FileExists(ArquivoRespostaCertificado()))
        VerificaCertificado();
}

void frmsaida::Form_Unload(bool&)
{
    Timer1->stop();
    // This window's query only: another window's answer stays for it.
    for (const QString& arquivo : {ArquivoRespostaCertificado(), ArquivoPedidoCertificado()})
        if (!arquivo.isEmpty())
            fs::DeleteFile(arquivo);
    // The invoices this window took are free for other workstations again.
    try {
        saida::LiberaNotas(saida::BancoDados());
    } catch (const db::DbError&) {
        // Nothing to tell a closing window: a claim left behind is offered to the next clerk
        // with the name of this workstation, who decides.
    }
    // bloq.txt stays while another program of any workstation holds it.
    if (bloqueioCriado_) {
        saida::SaiComunic(PastaComunic());
        bloqueioCriado_ = false;
    }
    if (!ArquivoPreview.isEmpty()) {
        fs::DeleteFile(ArquivoPreview);
        ArquivoPreview.clear();
    }
}

void frmsaida::Form_KeyDown(QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return;
    // The function keys press their button while it is on the screen and enabled.
    auto aperta = [e](QPushButton* b) {
        e->accept();
        if (b->isVisibleTo(b->window()) && b->isEnabled())
            b->click();
    };
    switch (e->key()) {
    case Qt::Key_F1: aperta(Command20); break;
    case Qt::Key_F3: aperta(Command2); break;
    case Qt::Key_F6: aperta(Command19); break;
    case Qt::Key_F10: aperta(Command16); break;
    case Qt::Key_F11: aperta(Command21); break;
    case Qt::Key_F12:
        e->accept();
        janelas::Abre(QStringLiteral("frmnfereimprime"));
        break;
    case Qt::Key_F7:
        e->accept();
        Command18_Click();
        break;
    case Qt::Key_F8:
        e->accept();
        Command15_Click();
        break;
    case Qt::Key_F4:
        e->accept();
        if (!NotaIniciada()) {
            dlg::MsgBox(QStringLiteral("--- ERRO --- NF NÃO INICIADA!"), dlg::vbExclamation, kATENCAO);
            break;
        }
        ImportaEspelho();
        break;
    case Qt::Key_F9:
        e->accept();
        if (SSTab1->isTabEnabled(1) && (SSTab1->currentIndex() == 1 || SSTab1->currentIndex() == 2))
            janelas::Abre(QStringLiteral("frminfocomplementar"));
        else
            dlg::MsgBox(QStringLiteral("O F9 não pode ser usado aqui!"), dlg::vbInformation, QStringLiteral("Atenção"));
        break;
    case Qt::Key_Escape:
        e->accept();
        EscNota();
        break;
    default:
        break;
    }
}

void frmsaida::EscNota()
{
    if (Var.FormaEmissao != QStringLiteral("0") && NotaIniciada()) {
        try {
            // The numbering row of an invoice already handed over keeps what its outcome wrote.
            if (nfe::RecusaEdicao(saida::BancoDados(), txtSerie->text(), txtnfnr->text()).isEmpty())
                nfe::estado::MarcaNumero(*saida::BancoDados(), txtSerie->text(), txtnfnr->text(),
                                         QStringLiteral("Aguardando..."));
        } catch (const db::DbError&) {
        }
    }
    Unload();
}

void frmsaida::Timer1_Timer()
{
    ++ContadorTimer;
    Label10->setText(vb::Format(QVariant(clk::Now()), QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') +
                     QString::number(ContadorTimer));
}

bool frmsaida::NotaIniciada() const { return Numerico(txtSerie->text()) && Numerico(txtnfnr->text()); }

void frmsaida::AtivaAbas(std::initializer_list<int> abas, bool ativa)
{
    for (int i : abas)
        SSTab1->setTabEnabled(i, ativa);
}

// ---------------------------------------------------------------------------------------------
// Customer lookup and reload

void frmsaida::txtCdCli_Change()
{
    const QString cod = vb::Trim(txtCdCli->text());
    bool achou = false;
    if (Data1.Aberto() && Numerico(cod)) {
        try {
            Data1.Recordset().FindFirst(QStringLiteral("cdcli = ?"), {vb::CLng(cod)});
            achou = !Data1.Recordset().NoMatch();
            // A customer registered since the list was read (from this window's own search, or
            // at another workstation) is found at once.
            if (!achou && saida::BancoDados()
                              ->Scalar(QStringLiteral("select exists (select 1 from clientes where tipo in ('C', 'F') and "
                                                      "cdcli = ?)"),
                                       {vb::CLng(cod)})
                              .toInt() != 0) {
                Data1.Refresh();
                Data1.Recordset().FindFirst(QStringLiteral("cdcli = ?"), {vb::CLng(cod)});
                achou = !Data1.Recordset().NoMatch();
            }
            if (achou) {
                db::Recordset& rs = Data1.Recordset();
                txtNmCli->setText(rs["nmcli"].toString());
                txtemail->setText(rs["email"].toString());
                txtufnfe->setText(rs["cdUF"].toString());
                txtcidadenfe->setText(rs["CDcid"].toString());
                txtpaisnfe->setText(rs["CDpais"].toString());
                txtcomplemento->setText(rs["complemento"].toString());
                // Shown as the register window shows it, whatever form the row keeps.
                txtcpfcli->setText(rotinas::DocumentoMostrado(rs["cpf"].toString()));
                txtrgcli->setText(rs["RG"].toString());
                txtruacli->setText(rs["rua"].toString());
                txtnrcli->setText(rs["nr"].toString());
                txtcepcli->setText(rs["cep"].toString());
                txtcidadecli->setText(rs["cidade"].toString());
                txtbairrocli->setText(rs["bairro"].toString());
                txtufcli->setText(rs["uf"].toString());
                txtfonecli->setText(rs["fone"].toString());
            }
        } catch (const std::exception&) {
            achou = false;
        }
    }
    if (!achou) {
        // Nothing of the previous customer may stay: its e-mail would receive this invoice.
        for (QLineEdit* c : {txtNmCli, txtemail, txtufnfe, txtcidadenfe, txtpaisnfe, txtcomplemento,
                             txtcpfcli, txtrgcli, txtruacli, txtnrcli, txtcepcli, txtcidadecli,
                             txtbairrocli, txtufcli, txtfonecli})
            c->clear();
    }
}

void frmsaida::txtnfnr_Change()
{
    const QString numero = txtnfnr->text();
    if (!Numerico(numero))
        return;
    const QString serie = txtSerie->text();
    SSTab1->setCurrentIndex(0);
    Var.InfAdicionalItem.clear();
    Var.TipoOperacaoExterior.clear();

    bool achou = false;
    if (Data6.Aberto()) {
        db::Recordset& rs = Data6.Recordset();
        try {
            rs.FindFirst(QStringLiteral("nfnr = ? and serie = ?"), {numero, serie});
            achou = !rs.NoMatch();
        } catch (const db::DbError&) {
            achou = false;
        }
        if (achou) {
            // Each assignment on its own: a column that fails leaves its control as it was.
            auto passo = [](auto&& f) {
                try {
                    f();
                } catch (const std::exception&) {
                }
            };
            passo([&] {
                const int i = saida::EntradaPorCodigo(Entradas(txtfrete), rs["tipofrete"].toString());
                if (i >= 0)
                    txtfrete->setCurrentIndex(i);
            });
            passo([&] {
                Poe(txtchave, rs["Chave"]);
                ChaveNota = rs["Chave"].toString();
            });
            passo([&] { OkNota = rs["ok"].toString(); });
            passo([&] { StNota = rs["st"].toString(); });
            passo([&] { ProcessadaNota = rs["processada"].toString(); });
            passo([&] {
                if (!rs["finemis"].IsNull()) {
                    const int f = rs["finemis"].toInt() - 1;
                    if (f >= 0 && f < txtemis->count())
                        txtemis->setCurrentIndex(f);
                }
            });
            passo([&] { PoeData(txtdte, rs["dte"]); });
            passo([&] { PoeData(txtdts, rs["dts"]); });
            passo([&] {
                if (!rs["hr"].IsNull()) {
                    const auto h = vb::HoraGuardada(rs["hr"].toString());
                    txthr->setText(h ? h->toString(QStringLiteral("HH:mm")) : rs["hr"].toString());
                }
            });
            passo([&] { Poe(txtplacareb, rs["placareb"]); });
            passo([&] { Poe(txtufreb, rs["ufreb"]); });
            passo([&] { PoeMoeda(txtvrdesc, rs["VRDESC"]); });
            passo([&] { Poe(txtCdCli, rs["cdcli"]); });
            passo([&] { Poe(txtNmCli, rs["nmcli"]); });
            passo([&] { Poe(txtruacli, rs["rua"]); });
            passo([&] { Poe(txtcpfcli, rs["cpf"]); });
            passo([&] { Poe(txtrgcli, rs["RG"]); });
            passo([&] {
                txtmsg2->setPlainText(saida::JuntaMensagem(rs["MSG1"].value(), rs["MSG2"].value(),
                                                           rs["MSG3"].value(), rs["msg4"].value()));
            });
            passo([&] { Poe(txtnrcli, rs["NRCLI"]); });
            passo([&] { Poe(txtbairrocli, rs["bairro"]); });
            passo([&] { Poe(txtufnfe, rs["cdUF"]); });
            passo([&] { Poe(txtcidadenfe, rs["CDCIDADE"]); });
            passo([&] { Poe(txtpaisnfe, rs["CDpais"]); });
            passo([&] { Poe(txtcepcli, rs["cep"]); });
            passo([&] { Poe(txtcidadecli, rs["cidade"]); });
            passo([&] { Poe(txtufcli, rs["uf"]); });
            passo([&] { Poe(txtfonecli, rs["fone"]); });
            // The header's choices as saved; "Destino" after the recipient's state, which sets it.
            auto escolhe = [](QComboBox* c, db::Field f) {
                const int i = f.IsNull() ? -1 : saida::EntradaPorCodigo(Entradas(c), vb::Trim(f.toString()));
                if (i >= 0)
                    c->setCurrentIndex(i);
            };
            passo([&] { escolhe(cboIdDest, rs["tpop"]); });
            passo([&] { escolhe(txtpcons, rs["tpcons"]); });
            passo([&] { escolhe(txtpatend, rs["tpatend"]); });
            // The intermediary belongs to this sale alone: none saved, none shown.
            passo([&] {
                cboIntermed->setCurrentIndex(0);
                escolhe(cboIntermed, rs["indintermed"]);
            });
            passo([&] { txtcnpjintermed->setText(rs["cnpjintermed"].toString()); });
            passo([&] { txtidintermed->setText(rs["idintermed"].toString()); });
            passo([&] { PoeMoeda(txtvrf, rs["VRFRETE"]); });
            passo([&] { PoeMoeda(txtvrseg, rs["VRSEG"]); });
            passo([&] { PoeMoeda(txtoutrasdesp, rs["outrasdesp"]); });
            passo([&] { PoeMoeda(txtvrfrete, rs["VRFRETE"]); });
            passo([&] { Poe(txtespecie, rs["especie"]); });
            passo([&] { Poe(txtqtdev, rs["qtdev"]); });
            passo([&] { Poe(txtmarca, rs["marca"]); });
            passo([&] { Poe(txtnumero, rs["numero"]); });
            passo([&] { Poe(txtPlaca, rs["placa"]); });
            passo([&] { Poe(txtUFPlaca, rs["ufplaca"]); });
            passo([&] { PoePeso(txtpb, rs["pb"]); });
            passo([&] { PoePeso(txtpl, rs["pl"]); });
            passo([&] {
                if (!rs["nmtra"].IsNull() || !rs["cdtra"].IsNull())
                    txtcdtra->setEditText(saida::LinhaLista40(rs["nmtra"].toString(), rs["cdtra"].toString()));
            });
            passo([&] { Poe(txtruatra, rs["ruatra"]); });
            passo([&] { Poe(txtcidadetra, rs["cidadetra"]); });
            passo([&] { Poe(txtuftra, rs["uftra"]); });
            passo([&] { Poe(txtcpftra, rs["cpftra"]); });
            passo([&] { Poe(txtrgtra, rs["rgtra"]); });
            // The nature the transport save stored (from the items' CFOPs, or as typed).
            passo([&] { Poe(txtNatOp, rs["natop"]); });
            // The payment term this invoice was saved with, never the one the last invoice shown
            // left in the list: the final save stores what the list shows.
            passo([&] { txtfp->setCurrentIndex(txtfp->findText(vb::Trim(rs["fp"].toString()))); });
            Command5->setEnabled(true);
            Command6->setEnabled(false);
        }
    }
    if (!achou) {
        Command5->setEnabled(false);
        Command6->setEnabled(false);
        ChaveNota.clear();
        txtfrete->setCurrentIndex(0);
        txtchave->clear();
        OkNota = QStringLiteral("N");
        ProcessadaNota = QStringLiteral("N");
        txtemis->setCurrentIndex(0);
        txtfp->setCurrentIndex(-1);
        StNota.clear();
        txtplacareb->clear();
        txtufreb->clear();
        txtdte->setDate(clk::Date());
        txtvrdesc->setText(Moeda(0));
        txtdts->setDate(clk::Date());
        for (QLineEdit* c : {txtvrf, txtoutrasdesp, txtvrseg, txtvrfrete})
            c->setText(Moeda(0));
        for (QLineEdit* c : {txtespecie, txtqtdev, txtmarca, txtnumero, txtPlaca, txtUFPlaca})
            c->clear();
        txtpb->setText(QStringLiteral("0,000"));
        txtpl->setText(QStringLiteral("0,000"));
        txtcdtra->setCurrentIndex(-1);
        txtcdtra->setEditText(QString());
        for (QLineEdit* c : {txtruatra, txtcidadetra, txtuftra, txtcpftra, txtrgtra})
            c->clear();
        const QTime agora = clk::Time();
        txthr->setText(QStringLiteral("%1:%2").arg(agora.hour(), 2, 10, QLatin1Char('0')).arg(agora.minute(), 2, 10, QLatin1Char('0')));
        for (QLineEdit* c : {txtCdCli, txtNmCli, txtcpfcli, txtrgcli, txtruacli, txtnrcli, txtbairrocli,
                             txtcepcli, txtcidadecli, txtufcli, txtfonecli, txtufnfe, txtcidadenfe,
                             txtpaisnfe, txtNatOp})
            c->clear();
        txtmsg2->clear();
        // The intermediary belongs to one sale.
        cboIntermed->setCurrentIndex(0);
        txtcnpjintermed->clear();
        txtidintermed->clear();
    }
    PreencheEmitente();

    Data7.Define(QStringLiteral("select * from nf_corpo where serie = ? and nfnr = ? and tipoprod = ? order by nritemnf"),
                 {serie, numero, QStringLiteral("P")});
    Data7.Refresh();
    Data8.Define(QStringLiteral("select * from nf_corpo where nfnr = ? and serie = ? and tipoprod = ?"),
                 {numero, serie, QStringLiteral("S")});
    Data8.Refresh();
    Data9.Define(QStringLiteral("select * from faturas where nfnr = ? and serie = ? order by dtv"), {numero, serie});
    Data9.Refresh();
    // The number is compared as a number (it was an unquoted pattern): "007" finds "7".
    Data13.Define(QStringLiteral("select * from nfref where cast(nrnf as integer) = ? and serienf = ? order by dt"),
                  {vb::CLng(numero), serie});
    Data13.Refresh();
    Data22.Define(QStringLiteral("select * from nf_mp where nfnr = ? and serie = ? order by cdmp"), {numero, serie});
    Data22.Refresh();

    if (vb::Trim(txtmsg2->toPlainText()).isEmpty()) {
        const auto l = settings::FirstLine(Var.PastaDados, QStringLiteral("msgpadrao.txt"));
        if (l)
            txtmsg2->setPlainText(*l);
    }
    CalculaTotais();
    // The stored means were saved with the stored total.
    TotalDosMeiosPagto = ValorFaturar;
}

void frmsaida::PreencheEmitente()
{
    // The item checks compare the recipient's state with the issuer's and the ICMS code with
    // the regime: both come from the company register, so the clerk never types them.
    try {
        db::Recordset rs = saida::BancoDados()->OpenRecordset(QStringLiteral("select uf, Crt from empresa"));
        if (rs.Eof())
            return;
        const QString uf = vb::Trim(rs["uf"].toString()), crt = vb::Trim(rs["Crt"].toString()).left(1);
        if (!uf.isEmpty())
            txtufemite->setText(uf);
        if (!crt.isEmpty())
            txtform->setText(crt);
    } catch (const db::DbError&) {
    }
}

// ---------------------------------------------------------------------------------------------
// Header field handlers

void frmsaida::txtdts_LostFocus()
{
    SaidaConfere();
}

bool frmsaida::SaidaConfere()
{
    if (txtdts->date() >= txtdte->date())
        return true;
    dlg::MsgBox(QStringLiteral("Data de SAÍDA não pode ser menor que a data de emissão!"), dlg::vbCritical, kATENCAO);
    txtdts->setFocus();
    return false;
}

void frmsaida::txtfp_Click() { GeraParcelas(); }

void frmsaida::txtufcli_Change()
{
    const QString destino = saida::DestinoDaOperacao(txtufemite->text(), txtufcli->text());
    const int i = destino.isEmpty() ? -1 : cboIdDest->findText(saida::OpcaoDestino(destino));
    if (i >= 0)
        cboIdDest->setCurrentIndex(i);
}

void frmsaida::ConsumidorFinalDoCliente()
{
    // No customer yet (a new number clears the boxes one by one), or one abroad (by the state or
    // by its code, whichever a route fills first): nothing to set.
    if ((vb::Trim(txtNmCli->text()).isEmpty() && vb::Trim(txtcpfcli->text()).isEmpty()) ||
        vb::UCase(vb::Trim(txtufcli->text())) == QStringLiteral("EX") || vb::Trim(txtufnfe->text()) == QStringLiteral("99"))
        return;
    const int i = saida::EntradaPorCodigo(Entradas(txtpcons), saida::ConsumidorFinalDoCliente(txtrgcli->text()));
    if (i >= 0)
        txtpcons->setCurrentIndex(i);
}

bool frmsaida::ConfereDestinatarioTela(const QString& antesDe)
{
    if (!vb::Trim(txtNmCli->text()).isEmpty())
        return true;
    const QString cod = vb::Trim(txtCdCli->text());
    QString porque = QStringLiteral("Destinatário não informado!");
    if (Numerico(cod)) {
        QString tipo;
        try {
            tipo = saida::BancoDados()
                       ->Scalar(QStringLiteral("select tipo from clientes where cdcli = ? order by tipo = 'C' desc "
                                               "limit 1"),
                                {vb::CLng(cod)})
                       .toString();
        } catch (const db::DbError&) {
        }
        const QString quem = tipo == u"T" ? QStringLiteral(" é de uma transportadora, não de um cliente ou fornecedor")
                                          : QStringLiteral(" não é de um cliente ou fornecedor cadastrado");
        porque = QStringLiteral("O código ") + cod + quem + QStringLiteral(": a nota fiscal está sem destinatário!");
    }
    dlg::MsgBox(porque + kCrLf +
                    QStringLiteral("Informe o código do cliente, ou escolha-o na busca de clientes (F4 = Novo "
                                   "Cliente cadastra um novo), antes de ") +
                    antesDe + u'.',
                dlg::vbExclamation, kATENCAO);
    SSTab1->setCurrentIndex(kAbaDestinatario);
    txtCdCli->setFocus();
    return false;
}

void frmsaida::CompletaMunicipioDestinatario()
{
    const QString cidade = vb::Trim(txtcidadecli->text()), uf = vb::Trim(txtufcli->text());
    if (!vb::Trim(txtcidadenfe->text()).isEmpty() || cidade.isEmpty() || tabibge::CodigoUF(uf).isEmpty())
        return;
    try {
        auto banco = saida::BancoDados();
        const std::optional<tabibge::Municipio> m = MunicipioDoEndereco(this, *banco, cidade, uf);
        if (!m)
            return;  // the emission names the missing code, as before
        txtufnfe->setText(m->cdUF);
        txtcidadenfe->setText(m->CDcid);
        if (vb::Trim(txtpaisnfe->text()).isEmpty())
            txtpaisnfe->setText(m->pais);
        // Kept in the register the recipient came from (the same town), so that it is asked once.
        const QString cod = vb::Trim(txtCdCli->text());
        if (Numerico(cod)) {
            banco->Execute(QStringLiteral("update clientes set CDcid = ?, cdUF = ?, CDpais = ? where cdcli = ? and tipo in "
                                          "('C', 'F') and trim(cidade) = ? and upper(trim(uf)) = upper(?) and "
                                          "coalesce(trim(CDcid), '') = ''"),
                           {m->CDcid, m->cdUF, m->pais, vb::CLng(cod), cidade, uf});
            if (Data1.Aberto())
                Data1.Refresh();
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- Não foi possível guardar o código IBGE do município do destinatário: ") +
                        QString::fromUtf8(e.what()),
                    dlg::vbExclamation, kATENCAO);
    }
}

bool frmsaida::ConfereDocumentoTela(QLineEdit* caixa, const QString& quem, int aba)
{
    const QString doc = vb::Trim(caixa->text());
    if (doc.isEmpty() || saida::CpfCnpjValido(doc))
        return true;
    dlg::MsgBox(QStringLiteral("Erro! O CPF/CNPJ ") + quem + QStringLiteral(" (") + doc +
                    QStringLiteral(") não é válido: os dígitos verificadores não conferem! Corrija o campo CPF/CNPJ da aba ") +
                    SSTab1->tabText(aba) + QStringLiteral("."),
                dlg::vbExclamation, kATENCAO);
    SSTab1->setCurrentIndex(aba);
    caixa->setFocus();
    return false;
}

void frmsaida::txtpatend_Click()
{
    cboIntermed->setEnabled(saida::PresencaComIntermediador(txtpatend->currentText()));
    cboIntermed_Click();
}

bool frmsaida::IntermediadorTerceiros() const
{
    return saida::PresencaComIntermediador(txtpatend->currentText()) && cboIntermed->currentText().startsWith(u'1');
}

void frmsaida::cboIntermed_Click()
{
    txtcnpjintermed->setEnabled(IntermediadorTerceiros());
    txtidintermed->setEnabled(IntermediadorTerceiros());
}

bool frmsaida::ConfereIntermediadorTela()
{
    if (!IntermediadorTerceiros())
        return true;
    const QString erro = saida::ConfereIntermediador(txtcnpjintermed->text(), txtidintermed->text());
    if (erro.isEmpty())
        return true;
    dlg::MsgBox(erro, dlg::vbExclamation, kATENCAO);
    (saida::CnpjIntermediadorValido(txtcnpjintermed->text()) ? txtidintermed : txtcnpjintermed)->setFocus();
    return false;
}

void frmsaida::txtpb_GotFocus()
{
    SetFocusColour(txtpb);
    txtpb->setSelection(txtpb->cursorPosition(), txtpb->text().size());
}

void frmsaida::txtpl_GotFocus()
{
    SetFocusColour(txtpl);
    txtpl->setSelection(txtpl->cursorPosition(), txtpl->text().size());
}

void frmsaida::LimpaTexto(QWidget* campo)
{
    if (auto* l = qobject_cast<QLineEdit*>(campo)) {
        const QString t = vb::Trim(rotinas::TiraAcentos(l->text()));
        if (t != l->text())
            l->setText(t);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(campo)) {
        const QString t = vb::Trim(rotinas::TiraAcentos(p->toPlainText()));
        if (t != p->toPlainText())
            p->setPlainText(t);
    }
}

// ---------------------------------------------------------------------------------------------
// Saves

void frmsaida::GravaMensagem(db::Recordset& rs)
{
    const saida::MensagemNota m = saida::DivideMensagem(txtmsg2->toPlainText());
    rs["MSG1"] = m.msg1;
    rs["MSG2"] = m.msg2;
    rs["MSG3"] = m.msg3;
    rs["msg4"] = m.msg4;
}

QList<frmsaida::CampoCabecalho> frmsaida::CamposCabecalho()
{
    auto tira = [](const QString& s) { return vb::Trim(rotinas::TiraAcentos(vb::Trim(s))); };
    QList<CampoCabecalho> c;
    auto poe = [&c](const char* coluna, const char* caixa, const QVariant& valor) {
        c.push_back({QString::fromLatin1(coluna), QString::fromUtf8(caixa), valor});
    };
    poe("Chave", "Chave de Acesso", vb::Trim(txtchave->text()));
    poe("dte", "Emissão", QVariant(txtdte->date()));
    poe("dts", "Saída", QVariant(txtdts->date()));
    poe("hr", "Hora", saida::HoraGravada(txthr->text()));
    poe("tpop", "Destino", cboIdDest->currentText().left(1));
    poe("finemis", "Finalidade", vb::CInt(txtemis->currentText().left(1)));
    poe("tpcons", "Cons. Final", txtpcons->currentText().left(1));
    poe("tpatend", "Presença", txtpatend->currentText().left(1));
    // The intermediary only where the request carries it: a sale in person has none.
    const bool remota = saida::PresencaComIntermediador(txtpatend->currentText());
    const bool terceiros = IntermediadorTerceiros();
    poe("indintermed", "Intermediador", remota ? cboIntermed->currentText().left(1) : QString());
    poe("cnpjintermed", "CNPJ Intermediador",
        terceiros ? rotinas::TiraMascara(vb::Trim(txtcnpjintermed->text())) : QString());
    poe("idintermed", "Id. no Intermediador", terceiros ? vb::Trim(txtidintermed->text()) : QString());
    const QString cod = vb::Trim(txtCdCli->text());
    poe("cdcli", "Código", Numerico(cod) ? QVariant(vb::CLng(cod)) : QVariant());
    poe("nmcli", "Nome", tira(txtNmCli->text()).left(60));
    if (vb::UCase(vb::Trim(txtufcli->text())) == QStringLiteral("EX")) {
        poe("cpf", "CPF/CNPJ", QStringLiteral("EXTERIOR"));
    } else {
        const QString doc = vb::Trim(txtcpfcli->text());
        const rotinas::ResultadoCpfCnpj r = rotinas::ValidarCpfCnpj(doc);
        poe("cpf", "CPF/CNPJ", r.valido ? r.formatado : doc);
    }
    poe("RG", "RG/IE", vb::Trim(txtrgcli->text()));
    poe("rua", "Endereço", tira(txtruacli->text()));
    poe("NRCLI", "Número do endereço", tira(txtnrcli->text()));
    poe("bairro", "Bairro", tira(txtbairrocli->text()));
    poe("cidade", "Cidade", tira(txtcidadecli->text()));
    poe("uf", "UF", vb::Trim(txtufcli->text()));
    poe("cep", "CEP", vb::Trim(txtcepcli->text()));
    poe("cdUF", "Cód. UF", vb::Trim(txtufnfe->text()));
    poe("CDCIDADE", "Cód. Município", vb::Trim(txtcidadenfe->text()));
    poe("CDpais", "Cód. País", vb::Trim(txtpaisnfe->text()));
    poe("fone", "Telefone", vb::Trim(txtfonecli->text()));
    return c;
}

void frmsaida::GravaCabecalho(db::Recordset& rs)
{
    rs["serie"] = vb::Trim(txtSerie->text());
    rs["nfnr"] = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
    for (const CampoCabecalho& c : CamposCabecalho())
        rs[c.coluna] = c.valor;
    GravaMensagem(rs);
    GravaTransporte(rs);
}

namespace {

// A value as the invoice row keeps it, to compare a box with what was stored: a date as its
// text, a number by its value, nothing as empty text.
QString ComoGuardado(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return db::DateIso(v.toDate());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        break;
    }
    const QString t = v.toString();
    bool numero = false;
    const double d = t.toDouble(&numero);
    return numero && !t.startsWith(u'0') ? QString::number(d, 'g', 15) : t;
}

}  // namespace

QStringList frmsaida::CabecalhoAlterado()
{
    const QString numero = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
    const QString serie = vb::Trim(txtSerie->text());
    db::Recordset rs = saida::BancoDados()->OpenRecordset(
        QStringLiteral("select * from nf_dados where nfnr = ? and serie = ?"), {numero, serie});
    QStringList alteradas;
    if (rs.Eof())
        return alteradas;
    for (const CampoCabecalho& c : CamposCabecalho()) {
        QString guardado = ComoGuardado(rs[c.coluna].value());
        // The box shows hours and minutes: seconds another road stored are not a change.
        if (c.coluna == QLatin1String("hr"))
            guardado = guardado.left(5) + c.valor.toString().mid(5);
        if (ComoGuardado(c.valor) != guardado)
            alteradas << c.caixa;
    }
    return alteradas;
}

void frmsaida::GravaTransporte(db::Recordset& rs)
{
    auto tira = [](const QString& s) { return vb::Trim(rotinas::TiraAcentos(vb::Trim(s))); };
    // The totals are not the boxes': the caller has the owner write them from the items.
    rs["tipofrete"] = txtfrete->currentText().left(10);
    const QString linha = txtcdtra->currentText();
    const QString cdtra = saida::CodigoDaLinha(linha);
    rs["cdtra"] = Numerico(cdtra) ? QVariant(vb::CLng(cdtra)) : QVariant();
    rs["nmtra"] = tira(linha.left(40));
    rs["cpftra"] = vb::Trim(txtcpftra->text());
    rs["rgtra"] = vb::Trim(txtrgtra->text());
    rs["ruatra"] = tira(txtruatra->text());
    rs["cidadetra"] = tira(txtcidadetra->text());
    rs["uftra"] = vb::Trim(txtuftra->text());
    rs["placa"] = vb::Trim(txtPlaca->text());
    rs["ufplaca"] = vb::Trim(txtUFPlaca->text());
    rs["placareb"] = vb::Trim(txtplacareb->text());
    rs["ufreb"] = vb::Trim(txtufreb->text());
    rs["qtdev"] = vb::Trim(txtqtdev->text());
    rs["especie"] = tira(txtespecie->text());
    rs["marca"] = tira(txtmarca->text());
    rs["numero"] = vb::Trim(txtnumero->text());
    // Weights as text with three decimals and a point, as the fiscal files read them; the box
    // is read as every box of numbers reads what was typed.
    auto peso = [](QLineEdit* c) { return QString::number(saida::ValorTexto(c->text()), 'f', 3); };
    rs["pb"] = peso(txtpb);
    rs["pl"] = peso(txtpl);
}

bool frmsaida::SalvaCabecalho(const QString& exterior)
{
    if (!NotaIniciada()) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- NF NÃO INICIADA!"), dlg::vbExclamation, kATENCAO);
        return false;
    }
    if (notaFechada())
        return false;
    if (!ConfereIntermediadorTela())
        return false;
    // What the request would carry cut is not stored whole: the clerk shortens it first.
    if (const QString m = saida::MensagemRecusada(txtmsg2->toPlainText()); !m.isEmpty()) {
        dlg::MsgBox(m, dlg::vbExclamation, kATENCAO);
        return false;
    }
    // The exit date the box's own check refused is not stored, however "Emissão" came after it.
    if (!SaidaConfere())
        return false;
    if (!ConfereDestinatarioTela(QStringLiteral("salvar a nota fiscal")))
        return false;
    CompletaMunicipioDestinatario();
    // The documents the save stores, as the authority takes them; a recipient abroad has none.
    if (vb::UCase(vb::Trim(txtufcli->text())) != QStringLiteral("EX") &&
        !ConfereDocumentoTela(txtcpfcli, QStringLiteral("do destinatário"), kAbaDestinatario))
        return false;
    if (!ConfereDocumentoTela(txtcpftra, QStringLiteral("do transportador"), kAbaTransportador))
        return false;
    // The request carries the time as hh:mm:ss: what is no time is refused before anything is
    // stored.
    if (!vb::Trim(txthr->text()).isEmpty() && !campos::LeHora(txthr)) {
        txthr->setFocus();
        return false;
    }
    // A key that does not carry this header's date, series and number would be refused by
    // the authority; it is rebuilt while no request was handed to the monitor under it.
    const QString chave = vb::Trim(txtchave->text());
    const bool malFormada = !saida::FormaChaveAcesso(chave);
    bool desatualizada = !malFormada && !saida::ChaveConfere(chave, txtSerie->text(), txtnfnr->text(), txtdte->date());
    if (desatualizada && !Var.PastaEnvio.isEmpty() &&
        fs::FileExists(Var.PastaEnvio + chave + QStringLiteral("-nfe.xml")))
        desatualizada = false;
    if (malFormada || desatualizada)
        Command30->click();

    // An item with an invalid GTIN stops the totals: the boxes then hold the previous run's
    // figures, which must not be stored.
    if (!CalculaTotais())
        return false;

    // Import or export: asked when the recipient is abroad.
    Var.TipoOperacaoExterior.clear();
    if (vb::UCase(vb::Trim(txtufcli->text())) == QStringLiteral("EX") && !exterior.isEmpty()) {
        Var.TipoOperacaoExterior = exterior;
    } else if (vb::UCase(vb::Trim(txtufcli->text())) == QStringLiteral("EX")) {
        const int r = dlg::MsgBox(QStringLiteral("Destinatário no exterior!") + kCrLf +
                                      QStringLiteral("Trata-se de uma Nota Fiscal de IMPORTAÇÃO?") + kCrLf +
                                      QStringLiteral("(Não = Exportação)"),
                                  dlg::vbYesNo + dlg::vbQuestion, kATENCAO);
        Var.TipoOperacaoExterior = r == dlg::vbYes ? QStringLiteral("I") : QStringLiteral("E");
    }
    QString recusa;
    int retaxados = 0;
    QStringList avisosRetaxa;
    try {
        auto banco = saida::BancoDados();
        const QString numero = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
        const QString serie = vb::Trim(txtSerie->text());
        // The rows copied from a mirror or from a returned document keep what they copied; the
        // clerk hears first where the new day changes what the law lets them declare.
        if (!ConfirmaItensDoEspelhoNoDia())
            return false;
        if (const QString aviso = saida::AvisoCopiadosNoNovoDia(*banco, serie, numero, txtdte->date());
            !aviso.isEmpty() &&
            dlg::MsgBox(aviso, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kATENCAO) != dlg::vbYes)
            return false;
        // Asked again with the header: an outcome recorded while the questions above were open
        // (here or on another workstation) is never written over.
        db::Transaction t(banco);
        recusa = nfe::estado::RegistraDigitacao(banco, serie, numero);
        if (recusa.isEmpty()) {
            db::Recordset rs = banco->OpenRecordset(
                QStringLiteral("select * from nf_dados where nfnr = ? and serie = ?"), {numero, serie});
            if (!rs.Eof()) {
                rs.Edit();
                GravaCabecalho(rs);
                rs.Update();
            }
            const bool temCabecalho = !rs.Eof();
            rs.Close();
            // Items keyed before the recipient or the day changed are taxed for the header saved
            // now, and the totals are the items' so taxed.
            retaxados = saida::RecalculaItensDaNota(*banco, txtSerie->text(), txtnfnr->text(), &avisosRetaxa, true);
            if (temCabecalho)
                totais::GravaTotaisNota(*banco, serie, numero);
            t.Commit();
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- FALHA AO GRAVAR A NOTA FISCAL!") + kCrLf + QString::fromUtf8(e.what()),
                    dlg::vbCritical, kATENCAO);
        return false;
    }
    // Told once the write lock is let go: the clerk may take a while to read it.
    if (!recusa.isEmpty()) {
        dlg::MsgBox(recusa, dlg::vbExclamation, kATENCAO);
        return false;
    }
    // What the items taxed again for the header say (a fund whose act was not read on who bears
    // it, on a sale no longer to a final consumer), each once.
    avisosRetaxa.removeDuplicates();
    if (!avisosRetaxa.isEmpty())
        dlg::MsgBox(avisosRetaxa.join(QStringLiteral("\n\n")), dlg::vbInformation, kATENCAO);
    Data6.Refresh();
    ChaveNota = vb::Trim(txtchave->text());
    Command5->setEnabled(true);
    AtivaAbas({1, 2, 3});
    if (retaxados > 0)
        CalculaTotais();
    return true;
}

void frmsaida::ImportaEspelho()
{
    // The mirror's rows are what the import window wrote; none more, nothing was imported.
    auto espelhados = [this] {
        try {
            return saida::BancoDados()
                ->Scalar(QStringLiteral("select count(*) from nf_corpo where serie = ? and nfnr in (?, ?) and "
                                        "tipoprod = 'P' and procedencia = ?"),
                         {vb::Trim(txtSerie->text()), QString::number(vb::CLng(vb::Trim(txtnfnr->text()))),
                          txtnfnr->text(), QString::fromLatin1(saida::kProcedenciaEspelho)})
                .toInt();
        } catch (const db::DbError&) {
            return 0;
        }
    };
    const int antes = espelhados();
    if (!janelas::Abre(QStringLiteral("frmNfeImpEspelho")))
        return;
    const QString nr = txtnfnr->text();
    txtnfnr->clear();
    Data6.Refresh();
    txtnfnr->setText(nr);
    txtCdCli->setFocus();
    // A mirror is an import invoice's: saved at once as F3 saves it, the clerk not asked what the
    // recipient abroad is, so that the note leaves with the declarations the mirror brought.
    if (espelhados() > antes)
        SalvaCabecalho(QStringLiteral("I"));
}

void frmsaida::Command2_Click()
{
    if (!SalvaCabecalho())
        return;

    if (Var.ModoIntegracao == QStringLiteral("I")) {
        if (Var.AcaoRequisicao == QStringLiteral("N")) {
            Command29->setText(QStringLiteral("REIMPORTAR PEDIDO"));
            Command29->setVisible(true);
            ImportaPedidoChamador();
            Var.AcaoRequisicao = QStringLiteral("T");
            CalculaTotais();
        } else if (Var.AcaoRequisicao == QStringLiteral("T")) {
            const QString prompt = QStringLiteral("NOTA FISCAL PENDENTE! DESEJA REIMPORTA OS PRODUTOS DO PEDIDO DE VENDA?") +
                                   kCrLf + QStringLiteral("0 - NÃO") + kCrLf + QStringLiteral("1 - SIM");
            QString r;
            do {
                const auto a = dlg::InputBoxEx(prompt, QStringLiteral("ESCOLHA UMA OPÇÃO ABAIXO"));
                r = a ? vb::Trim(*a) : QString();
            } while (r != QStringLiteral("0") && r != QStringLiteral("1"));
            if (r == QStringLiteral("1")) {
                ImportaPedidoChamador();
                CalculaTotais();
            }
        }
    }
}

void frmsaida::ImportaPedidoChamador()
{
    // The order import window reads the request id the calling program passed
    // (Var.IdRequisicao) as its order number.
    janelas::Abre(QStringLiteral("frmSaidaImportaPedido"));
}

void frmsaida::Command5_Click()
{
    // A weight is empty (0) or a number typed as every box of numbers reads it.
    auto pesoOk = [](QLineEdit* c, double& p) {
        const QString t = vb::Trim(c->text());
        const auto v = t.isEmpty() ? std::optional<double>(0) : vb::NumeroDigitado(t);
        p = v.value_or(0);
        return v && p >= 0;
    };
    double pb = 0, pl = 0;
    if (!pesoOk(txtpb, pb) || !pesoOk(txtpl, pl) || pb < pl) {
        dlg::MsgBox(QStringLiteral("Peso Bruto e/ou liquido incorreto!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    if (!NotaIniciada() || txtfrete->currentIndex() < 0) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    if (notaFechada())
        return;
    if (!ConfereDocumentoTela(txtcpftra, QStringLiteral("do transportador"), kAbaTransportador))
        return;
    const QString numero = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
    const QString serie = vb::Trim(txtSerie->text());

    try {
        auto banco = saida::BancoDados();
        // The nature of the operation from the CFOPs of the items.
        const totais::NaturezaItens natureza = totais::NaturezaDosItens(*banco, serie, numero);
        if (!natureza.natop.isEmpty())
            txtNatOp->setText(natureza.natop);

        db::Recordset rs = banco->OpenRecordset(QStringLiteral("select * from nf_dados where nfnr = ? and serie = ?"),
                                                {numero, serie});
        if (rs.Eof()) {
            dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, kATENCAO);
            return;
        }
        rs.Edit();
        GravaTransporte(rs);
        rs["natop"] = vb::Trim(txtNatOp->text());
        rs["cfop1"] = natureza.cfops.value(0);
        rs["cfop2"] = natureza.cfops.value(1);
        rs["tipop"] = natureza.tipop;
        rs.Update();
        rs.Close();
        totais::GravaTotaisNota(*banco, serie, numero);
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- FALHA AO GRAVAR A NOTA FISCAL!") + kCrLf + QString::fromUtf8(e.what()),
                    dlg::vbCritical, kATENCAO);
        return;
    }
    Data6.Refresh();
    Command6->setEnabled(true);
    AtivaAbas({4, 5});
    SSTab1->setCurrentIndex(4);
    SomaMeiosPagto();
}

void frmsaida::Command6_Click()
{
    if (!NotaIniciada())
        return;
    // An NF-e answered or waiting since this window showed it is neither saved nor sent again.
    if (notaFechada())
        return;
    // A header box changed after the header's save shows what the request would not carry:
    // the header is saved with the invoice, its items taxed again, or nothing is.
    try {
        if (const QStringList alteradas = CabecalhoAlterado(); !alteradas.isEmpty()) {
            if (dlg::MsgBox(QStringLiteral("O cabeçalho foi alterado depois de salvo (F3): ") +
                                alteradas.join(QStringLiteral(", ")) + QStringLiteral(".") + kCrLf +
                                QStringLiteral("Salvar o cabeçalho com a nota fiscal?"),
                            dlg::vbYesNo + dlg::vbQuestion, kATENCAO) != dlg::vbYes)
                return;
            if (!SalvaCabecalho())
                return;
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- FALHA AO GRAVAR A NOTA FISCAL!") + kCrLf + QString::fromUtf8(e.what()),
                    dlg::vbCritical, kATENCAO);
        return;
    }
    const QString numero = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
    const QString serie = vb::Trim(txtSerie->text());
    const bool nfe = LayoutDoNfIni() == QStringLiteral("00");
    QString semNfeRecusada;
    if (const QString m = saida::MensagemRecusada(txtmsg2->toPlainText()); !m.isEmpty()) {
        dlg::MsgBox(m, dlg::vbExclamation, kATENCAO);
        return;
    }
    try {
        auto banco = saida::BancoDados();
        // A term with instalments whose instalments were never made would leave the sale without
        // its receivables and the NF-e without its duplicates.
        const QString prazo = txtfp->currentText();
        if (!saida::MontaParcelas(prazo, numero, txtdte->date(), ValorFaturar).parcelas.isEmpty() &&
            banco->Scalar(QStringLiteral("select count(*) from faturas where nfnr = ? and serie = ?"), {numero, serie})
                    .toInt() == 0) {
            dlg::MsgBox(QStringLiteral("As parcelas da forma de pagamento %1 não foram geradas! Escolha a forma de "
                                       "pagamento novamente.")
                            .arg(prazo),
                        dlg::vbExclamation, kATENCAO);
            return;
        }
        // Instalments made for an earlier total (the items changed since) would bill and
        // receive what the invoice no longer is.
        const QVariant somaParcelas = banco->Scalar(
            QStringLiteral("select sum(valor) from faturas where nfnr = ? and serie = ?"), {numero, serie});
        if (somaParcelas.isValid() && !somaParcelas.isNull() &&
            vb::RoundHalfUp(somaParcelas.toDouble(), 2) != vb::RoundHalfUp(ValorFaturar, 2)) {
            dlg::MsgBox(QStringLiteral("As parcelas somam %1, mas o valor a faturar da nota é %2! Escolha a forma de "
                                       "pagamento novamente para refazer as parcelas.")
                            .arg(vb::Format(somaParcelas.toDouble(), QStringLiteral("Currency")),
                                 vb::Format(ValorFaturar, QStringLiteral("Currency"))),
                        dlg::vbExclamation, kATENCAO);
            return;
        }
        if (!MeiosPagtoDoTotal())
            return;
        db::Recordset rs = banco->OpenRecordset(QStringLiteral("select * from nf_dados where nfnr = ? and serie = ?"),
                                                {numero, serie});
        if (rs.Eof()) {
            dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, kATENCAO);
            return;
        }
        rs.Edit();
        GravaMensagem(rs);
        rs["fp"] = txtfp->currentText();
        rs.Update();
        rs.Close();
        // The row the request is written from is the one its items make.
        totais::GravaTotaisNota(*banco, serie, numero);
        if (!nfe) {
            const QString cod = vb::Trim(txtCdCli->text());
            semNfeRecusada = nfe::estado::RegistraNotaSemNfe(banco, serie, numero,
                                                             {Numerico(cod) ? QVariant(vb::CLng(cod)) : QVariant(),
                                                              vb::Trim(txtNmCli->text()).left(40)});
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- FALHA AO GRAVAR A NOTA FISCAL!") + kCrLf + QString::fromUtf8(e.what()),
                    dlg::vbCritical, kATENCAO);
        return;
    }
    // An NF-e (or an nf.ini that cannot be read) is never closed as a paper invoice.
    if (!semNfeRecusada.isEmpty()) {
        dlg::MsgBox(semNfeRecusada, dlg::vbExclamation, kATENCAO);
        return;
    }
    Data6.Refresh();
    if (nfe) {
        ValidaEmissao();
    } else {
        OkNota = QStringLiteral("S");
        ProcessadaNota = QStringLiteral("S");
        ImprimeNota();
    }
}

// ---------------------------------------------------------------------------------------------
// Payment means and instalments

void frmsaida::Command7_Click()
{
    const QString t = vb::Trim(txtVrMP->text());
    const double valor = saida::ValorTexto(t);
    if (!vb::IsNumeroDigitado(t) || valor <= 0) {
        dlg::MsgBox(QStringLiteral("Valor do meio de pagamento incorreto!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    if (!NotaIniciada() || cboMeioPagto->currentIndex() < 0) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    if (notaFechada())
        return;
    const QString entrada = cboMeioPagto->currentText();
    const int traco = entrada.indexOf(QLatin1Char('-'));
    try {
        db::Recordset rs = saida::BancoDados()->OpenRecordset(QStringLiteral("select * from Nf_MP where 0 = 1"));
        rs.AddNew();
        rs["Serie"] = vb::Trim(txtSerie->text());
        rs["NfNr"] = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
        rs["cdmp"] = entrada.left(2);
        rs["dsmp"] = (traco >= 0 ? entrada.mid(traco + 1) : entrada).left(15);
        rs["vrmp"] = vb::RoundHalfUp(valor, 2);
        rs.Update();
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- FALHA AO GRAVAR O MEIO DE PAGAMENTO!") + kCrLf + QString::fromUtf8(e.what()),
                    dlg::vbCritical, kATENCAO);
        return;
    }
    TotalDosMeiosPagto = ValorFaturar;
    SomaMeiosPagto();
}

// The means of payment belong to the total they were keyed for. Only cash tendered above the
// total leaves a change; a boleto, a card or a PIX above it, means short of it (with no
// "90"/"91" among them), or means kept from a total the invoice no longer has, would send a
// payment or a change the sale never had. The clerk is told, and offered the means again for
// the invoice's total: the one means re-keyed to it, or several cleared to be keyed again.
bool frmsaida::MeiosPagtoDoTotal()
{
    // An adjustment or a return is paid by nothing the clerk keyed: the NF-e says "no payment".
    const QString finalidade = txtemis->currentText().left(1);
    if (finalidade == QLatin1String("3") || finalidade == QLatin1String("4"))
        return true;
    const QString numero = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
    const QString serie = vb::Trim(txtSerie->text());
    auto banco = saida::BancoDados();
    db::Recordset mp = banco->OpenRecordset(
        QStringLiteral("select cdmp, vrmp from nf_mp where nfnr = ? and serie = ?"), {numero, serie});
    qint64 pago = 0, dinheiro = 0;
    int meios = 0, comValor = 0;
    bool semValor = false;
    for (; !mp.Eof(); mp.MoveNext()) {
        ++meios;
        const QString codigo = vb::Format(vb::Trim(mp[0].toString()), QStringLiteral("00"));
        if (codigo == QLatin1String("90") || codigo == QLatin1String("91")) {
            semValor = true;
            continue;
        }
        const qint64 c = qRound64(vb::RoundHalfUp(mp[1].toDouble(), 2) * 100);
        pago += c;
        ++comValor;
        if (codigo == QLatin1String("01"))
            dinheiro += c;
    }
    if (comValor == 0)
        return true;
    const qint64 total = qRound64(vb::RoundHalfUp(ValorFaturar, 2) * 100);
    // Means that pay the total exactly are the total's, whenever they were keyed.
    const bool outroTotal = pago != total && TotalDosMeiosPagto >= 0 &&
                            qRound64(vb::RoundHalfUp(TotalDosMeiosPagto, 2) * 100) != total;
    const bool trocoSemDinheiro = pago > total && pago - dinheiro >= total;
    const bool falta = pago < total && !semValor;
    if (!outroTotal && !trocoSemDinheiro && !falta)
        return true;
    auto reais = [](qint64 c) { return vb::Format(double(c) / 100, QStringLiteral("Currency")); };
    QString motivo =
        QStringLiteral("Os meios de pagamento somam %1, mas o valor a faturar da nota é %2!").arg(reais(pago), reais(total));
    if (outroTotal && !falta && !trocoSemDinheiro)
        motivo += QStringLiteral(" Eles foram informados para o total de %1.")
                      .arg(reais(qRound64(vb::RoundHalfUp(TotalDosMeiosPagto, 2) * 100)));
    const QString refazer = comValor == 1 && meios == 1
                                ? QStringLiteral("Deseja refazer o meio de pagamento com o valor da nota?")
                                : QStringLiteral("Deseja apagar os meios de pagamento para informá-los novamente?");
    if (dlg::MsgBox(motivo + kCrLf + refazer, dlg::vbYesNo + dlg::vbQuestion, kATENCAO) != dlg::vbYes)
        return false;
    try {
        if (comValor == 1 && meios == 1)
            banco->Execute(QStringLiteral("update nf_mp set vrmp = ? where nfnr = ? and serie = ?"),
                           {vb::RoundHalfUp(ValorFaturar, 2), numero, serie});
        else
            banco->Execute(QStringLiteral("delete from nf_mp where nfnr = ? and serie = ?"), {numero, serie});
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- FALHA AO GRAVAR O MEIO DE PAGAMENTO!") + kCrLf + QString::fromUtf8(e.what()),
                    dlg::vbCritical, kATENCAO);
        return false;
    }
    TotalDosMeiosPagto = ValorFaturar;
    SomaMeiosPagto();
    SSTab1->setCurrentIndex(5);
    cboMeioPagto->setFocus();
    dlg::MsgBox(comValor == 1 && meios == 1
                    ? QStringLiteral("Meio de pagamento refeito com o valor da nota. Confira e salve a nota novamente.")
                    : QStringLiteral("Informe os meios de pagamento novamente e salve a nota."),
                dlg::vbInformation, kATENCAO);
    return false;
}

void frmsaida::SomaMeiosPagto()
{
    Data22.Define(QStringLiteral("select * from nf_mp where nfnr = ? and serie = ? order by cdmp"),
                  {txtnfnr->text(), txtSerie->text()});
    Data22.Refresh();
    vb::Currency soma(0);
    if (Data22.Aberto()) {
        db::Recordset& rs = Data22.Recordset();
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                soma += vb::CCur(rs["vrmp"].toDouble());
    }
    const vb::Currency aberto = vb::CCur(ValorFaturar) - soma;
    txtVrMP->setText(vb::Format(aberto, QStringLiteral("Currency")));

    Data9.Refresh();
    vb::Currency parcelas(0);
    if (Data9.Aberto()) {
        db::Recordset& rs = Data9.Recordset();
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                parcelas += vb::CCur(rs["valor"].toDouble());
    }
    txtVrBol->setText(vb::Format(parcelas, QStringLiteral("Currency")));
}

void frmsaida::PreencheFp()
{
    txtfp->clear();
    txtfp->addItem(QStringLiteral("000|X;Outros"));
    try {
        db::Recordset rs = saida::BancoDados()->OpenRecordset(QStringLiteral("select * from fpagto"));
        for (; !rs.Eof(); rs.MoveNext())
            txtfp->addItem(vb::Format(rs["qtp"].value(), QStringLiteral("000")) + QLatin1Char('|') +
                           rs["intervalo"].toString());
    } catch (const db::DbError&) {
    }
    txtfp->setCurrentIndex(-1);
}

void frmsaida::GeraParcelas()
{
    if (txtfp->currentIndex() < 0 || txtfp->currentText().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Escolha uma forma de pagamento!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    if (!NotaIniciada() || notaFechada())
        return;
    const QString numero = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
    const QString serie = vb::Trim(txtSerie->text());
    const saida::Parcelamento p = saida::MontaParcelas(txtfp->currentText(), numero, txtdte->date(), ValorFaturar);
    if (!p.ok) {
        dlg::MsgBox(QStringLiteral("Forma de pagamento incorreta! Verifique os prazos cadastrados."), dlg::vbExclamation, kATENCAO);
        return;
    }
    try {
        auto banco = saida::BancoDados();
        db::Transaction t(banco);
        banco->Execute(QStringLiteral("delete from faturas where nfnr = ? and serie = ?"), {numero, serie});
        db::Recordset rs = banco->OpenRecordset(QStringLiteral("select * from faturas where 0 = 1"));
        const QString cod = vb::Trim(txtCdCli->text());
        for (const saida::Parcela& pc : p.parcelas) {
            rs.AddNew();
            rs["nfnr"] = numero;
            rs["serie"] = serie;
            rs["fatnr"] = pc.fatnr;
            rs["dte"] = QVariant(txtdte->date());
            rs["dtv"] = QVariant(pc.dtv);
            rs["valor"] = pc.valor;
            rs["cdcli"] = Numerico(cod) ? QVariant(vb::CLng(cod)) : QVariant();
            rs.Update();
        }
        t.Commit();
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- FALHA AO GRAVAR AS PARCELAS!") + kCrLf + QString::fromUtf8(e.what()),
                    dlg::vbCritical, kATENCAO);
        return;
    }
    Data9.Define(QStringLiteral("select * from faturas where nfnr = ? and serie = ? order by dtv"), {numero, serie});
    Data9.Refresh();
    SomaMeiosPagto();
}

// ---------------------------------------------------------------------------------------------
// Emission hand-over

void frmsaida::ValidaEmissao()
{
    if (notaFechada())
        return;
    auto vazio = [](QLineEdit* c) { return vb::Trim(c->text()).isEmpty(); };
    const char* erro = nullptr;
    if (!vazio(txtPlaca) && vazio(txtUFPlaca))
        erro = "UF da placa do transportador não foi informada!";
    else if (vazio(txtPlaca) && !vazio(txtUFPlaca))
        erro = "Placa do transportador incorreta!";
    else if (!vazio(txtplacareb) && vazio(txtufreb))
        erro = "UF da placa do reboque não foi informada!";
    else if (vazio(txtplacareb) && !vazio(txtufreb))
        erro = "Placa do reboque incorreta!";
    if (erro) {
        dlg::MsgBox(QString::fromUtf8(erro), dlg::vbExclamation, kATENCAO);
        return;
    }
    const QString chave = vb::Trim(txtchave->text());
    if (!saida::FormaChaveAcesso(chave)) {
        dlg::MsgBox(QStringLiteral("Chave de acesso incorreta! Salve a nota fiscal novamente (F3)."), dlg::vbExclamation, kATENCAO);
        return;
    }

    const QString prompt = QStringLiteral("Informe o modo de emissão:") + kCrLf + QStringLiteral("1 - Normal") + kCrLf +
                           QStringLiteral("2 - Contingência com Formulário de Segurança") + kCrLf +
                           QStringLiteral("3 - Recuperar NF-e em processamento");
    QString modo;
    for (;;) {
        const auto a = dlg::InputBoxEx(prompt, QStringLiteral("MODO DE EMISSÃO"), QStringLiteral("1"));
        if (!a)
            return;
        modo = vb::Trim(*a);
        if (modo == QStringLiteral("1") || modo == QStringLiteral("2") || modo == QStringLiteral("3"))
            break;
    }
    Var.ModoEmissao = modo;

    // What an earlier request of this key left in the return folder is the owner's to read
    // first (a late authorisation is the number's outcome): the writer removes it once read, when
    // the new request leaves.
    // The writer marks the invoice handed over (its emission form, processada "N") when the
    // request leaves for the monitor, never before its rules have passed it.
    Var.AnoMesNota = txtdte->date().toString(QStringLiteral("MMyyyy"));
    Var.EmitirNfe = QStringLiteral("S");
    if (frmnfe* m = Forms::find<frmnfe>())
        m->txtchave->setText(chave);
    janelas::Abre(QStringLiteral("frmgeraxml"));

    if (Var.NfeProcessada == QStringLiteral("S")) {
        Var.NfeProcessada = QStringLiteral("N");
        if (Var.FormaEmissao != QStringLiteral("0"))
            Unload();
        else
            ReiniciaTela();
    }
}

void frmsaida::ReiniciaTela()
{
    txtnfnr->clear();
    ProtegeNumero(false);
    txtSerie->clear();
    txtchave->clear();
    for (int i = 0; i < SSTab1->count(); ++i)
        SSTab1->setTabEnabled(i, false);
    Command5->setEnabled(false);
    Command6->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Start panel

void frmsaida::PreencheSeries()
{
    Combo1->clear();
    const auto linhas = settings::Lines(Var.PastaDados, QStringLiteral("series.ini"));
    if (linhas)
        for (const QString& l : *linhas)
            if (!vb::Trim(l).isEmpty())
                Combo1->addItem(l);
}

void frmsaida::Combo1_Click() { Text4->setText(vb::Trim(Combo1->currentText().mid(4, 20))); }

void frmsaida::Command11_Click()
{
    // The series routine decides what a series is ("1   NORMAL" is series 1).
    if (!saida::SerieDaLinha(Combo1->currentText())) {
        dlg::MsgBox(QStringLiteral("Selecione a serie a NF!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    for (QLineEdit* c : {txtSerie, txtnfnr, txtchave, txtNatOp, txtMsgPed})
        c->clear();
    ProtegeNumero(false);
    Frame1->setVisible(false);
    IniciaNota();
}

void frmsaida::Command12_Click() { Unload(); }

void frmsaida::Command21_Click()
{
    PreencheSeries();
    Frame1->setVisible(true);
    if (Combo1->count() > 0) {
        Combo1->setCurrentIndex(0);
        Combo1_Click();
    }
    Combo1->setFocus();
}

// ---------------------------------------------------------------------------------------------
// References, registers, imports

void frmsaida::Command13_Click()
{
    // The referenced documents are written into the saved invoice.
    if (notaFechada())
        return;
    static const char* const janelasRef[] = {"frmnfrefeletro", "frmnfrefmod1", "frmNfRefProd", "frmnfrefecf"};
    const QString c = Combo3->currentText().left(1);
    if (c.size() == 1 && c[0] >= QLatin1Char('0') && c[0] <= QLatin1Char('3')) {
        // The paper, producer's and fiscal printer's notes the authority no longer takes on the
        // invoice's day are not offered.
        static const char* const tags[] = {nullptr, "refNF", "refNFP", "refECF"};
        if (const char* tag = tags[c[0].unicode() - '0']) {
            if (const QString recusa = saida::RecusaReferenciaNaData(this, QString::fromLatin1(tag)); !recusa.isEmpty()) {
                dlg::MsgBox(recusa, dlg::vbExclamation, kATENCAO);
                return;
            }
        }
        janelas::Abre(QString::fromLatin1(janelasRef[c[0].unicode() - '0']));
        Data13.Refresh();
        return;
    }
    dlg::MsgBox(QStringLiteral("Opção Inválida!"), dlg::vbExclamation + dlg::vbOKOnly, kATENCAO);
}

void frmsaida::DBGrid4_DblClick()
{
    const int linha = DBGrid4->linhaAtual();
    if (linha < 0 || !Data13.Aberto())
        return;
    if (notaFechada())
        return;
    if (dlg::MsgBox(QStringLiteral("Cancela o item selecionado?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    kATENCAO) != dlg::vbYes)
        return;
    try {
        db::Recordset& rs = Data13.Recordset();
        rs.MoveFirst();
        for (int i = 0; i < linha && !rs.Eof(); ++i)
            rs.MoveNext();
        if (!rs.Eof())
            rs.Delete();
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao excluir a referência: ") + e.message(), dlg::vbCritical, kATENCAO);
    }
    Data13.Refresh();
    saida::RetaxaPelasReferencias(this);
}

void frmsaida::Command15_Click()
{
    if (!Command15->isVisibleTo(this) || SSTab1->currentIndex() != 0) {
        dlg::MsgBox(QStringLiteral("F8 não pode ser acionado aqui!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    // Every billing window writes the order's items into the saved invoice.
    if (notaFechada())
        return;
    const auto l = settings::FirstLine(Var.PastaDados, QStringLiteral("imped.ini"));
    if (!l) {
        dlg::MsgBox(QStringLiteral("LAYOUT DE IMPORTAÇÃO NÃO DEFINIDO!\r\nO layout do faturamento de pedidos é o "
                                   "número (1 a 6) da primeira linha de imped.ini na pasta de dados: ")
                        + Var.PastaDados,
                    dlg::vbExclamation, kATENCAO);
        return;
    }
    static const char* const layouts[] = {nullptr, "frmimportapedido", "frmfaturapedido3", "frmfaturapedido",
                                          "frmfaturapedido4", "frmFaturaZelvira", "frmFaturaPedidoCeasa"};
    const QString c = l->left(1);
    const int n = c.size() == 1 && c[0] >= QLatin1Char('1') && c[0] <= QLatin1Char('6') ? c[0].unicode() - '0' : 0;
    if (n == 0) {
        dlg::MsgBox(QStringLiteral("NÃO EXISTE LAYOUT DEFINIDO PARA ESSE CNPJ!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    if (!janelas::Abre(QString::fromLatin1(layouts[n])))
        return;
    Data19.Define(QStringLiteral("select * from Nf_Pedido where nfnr = ? and serie = ?"),
                  {vb::Trim(txtnfnr->text()), vb::Trim(txtSerie->text())});
    Data19.Refresh();
    CalculaTotais();
}

void frmsaida::Command10_Click() { janelas::Abre(QStringLiteral("frmbuscamsg")); }

void frmsaida::Command19_Click()
{
    janelas::Abre(QStringLiteral("frmcadfpagto"));
    PreencheFp();
}

void frmsaida::Command20_Click()
{
    janelas::Abre(QStringLiteral("frmcadcfop"));
    Data5.Refresh();
}

void frmsaida::Command22_Click()
{
    Var.EnderecoWeb = QStringLiteral(
        "https://www.cadesp.fazenda.sp.gov.br/Pages/Cadastro/Consultas/ConsultaPublica/ConsultaPublica.aspx");
    janelas::Abre(QStringLiteral("frmCADESP"));
}

void frmsaida::Command23_Click()
{
    // The previous preview goes now, not one second after the viewer was started on it.
    const QString espelho = fs::Folder(Var.PastaPrograma) + QStringLiteral("Espelho/");
    auto noEspelho = [&espelho](const QString& p) {
        return !p.isEmpty() && fs::Resolve(p).startsWith(fs::Resolve(espelho), Qt::CaseInsensitive) &&
               !p.contains(QStringLiteral(".."));
    };
    if (noEspelho(ArquivoPreview))
        fs::DeleteFile(ArquivoPreview);
    ArquivoPreview.clear();
    Var.EmitirNfe = QStringLiteral("S");
    Var.AnoMesNota = txtdte->date().toString(QStringLiteral("MMyyyy"));
    Var.ModoEmissao = QStringLiteral("V");
    Frame3->setVisible(true);
    Label11->setText(QStringLiteral("Aguarde... Gerando Espelho da NFe..."));
    janelas::Abre(QStringLiteral("frmgeraxml"));
    Frame3->setVisible(false);
    // Kept until the next preview or the window closes: the viewer may still be reading it.
    if (noEspelho(Var.CaminhoArquivo))
        ArquivoPreview = Var.CaminhoArquivo;
    Var.CaminhoArquivo.clear();
}

void frmsaida::Command24_Click()
{
    if (notaFechada())
        return;
    if (janelas::Abre(QStringLiteral("frmImportaOP")))
        CalculaTotais();
}

void frmsaida::Command26_Click()
{
    if (notaFechada())
        return;
    const QString prompt = QStringLiteral("0 - CF-e / NFC-e") + kCrLf + QStringLiteral("1 - Kit de Produtos");
    QString r;
    for (;;) {
        const auto a = dlg::InputBoxEx(prompt, QStringLiteral("Importação"));
        if (!a || vb::Trim(*a).isEmpty())
            return;
        r = vb::Trim(*a);
        if (r == QStringLiteral("0") || r == QStringLiteral("1"))
            break;
    }
    if (r == QStringLiteral("1"))
        ImportaKit();
    else
        ImportaCupom();
}

void frmsaida::ImportaCupom()
{
    const QString ini = settings::PathIn(Var.PastaPrograma, QStringLiteral("pathcupom.ini"));
    if (!fs::FileExists(ini)) {
        dlg::MsgBox(QStringLiteral("-- ERRO -- ARQUIVO PathCupom.ini NÃO ENCONTRADO!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    const QString caminho = fs::FromWindowsPath(vb::Trim(text::LastLine(ini).value_or(QString())));
    db::DatabasePtr cupom;
    try {
        cupom = db::OpenSource(caminho);
    } catch (const db::DbError&) {
    }
    if (!cupom) {
        dlg::MsgBox(QStringLiteral("-- ERRO -- FALHA AO CONECTA NA BASE DO CUPOM!") + kCrLf + caminho, dlg::vbExclamation, kATENCAO);
        return;
    }
    Var.RetornoBusca = QString();
    if (!janelas::Abre(QStringLiteral("frmFaturaCupom")))
        return;
    const QString ret = vb::Trim(Var.RetornoBusca.toString());
    if (ret.isEmpty())
        return;
    const QStringList campos = ret.split(QLatin1Char('|'));
    const QString tipo = vb::Trim(campos.value(0));
    const QString nointerno = vb::Trim(campos.value(3));
    const QString chaveCupom = vb::Trim(campos.value(4));
    // The coupon's key comes from another database: the invoice will name it as its referenced
    // document, which the authority refuses with a wrong check digit or of another model.
    if (!saida::ChaveReferenciavelNfe(chaveCupom)) {
        dlg::MsgBox(QStringLiteral("Erro! A chave de acesso do cupom escolhido (") + chaveCupom +
                        (saida::ChaveAcessoValida(chaveCupom)
                             ? QStringLiteral(") é de um documento modelo ") + chaveCupom.mid(20, 2) +
                                   QStringLiteral(", não de um CF-e SAT (59) ou NFC-e (65)")
                             : QStringLiteral(") não é válida: o dígito verificador não confere")) +
                        QStringLiteral("! Confira o cupom na base do cupom. Nenhum item foi importado."),
                    dlg::vbExclamation, kATENCAO);
        return;
    }

    // From the day the authority refuses an exit NF-e that references a consumer's document
    // (and the coupon's CFOP with an NFC-e), this road can no longer make the note.
    {
        const bool mesmaUfCupom = vb::Trim(txtufemite->text()) == vb::Trim(txtufcli->text());
        QStringList cfopsCupom;
        if (tipo == QStringLiteral("0"))
            cfopsCupom << (mesmaUfCupom ? QStringLiteral("5929") : QStringLiteral("6929"));
        int regra = 0;
        if (const QString recusa = nfe::RecusaDocumentoDeConsumidor(saida::NotaParaReferencia(this, cfopsCupom),
                                                                    chaveCupom.mid(20, 2), &regra);
            !recusa.isEmpty()) {
            dlg::MsgBox(QStringLiteral("A importação do cupom não pode mais fazer esta NF-e. Nenhum item foi importado.") +
                            kCrLf + kCrLf + nfe::ComRegra(recusa, regra),
                        dlg::vbExclamation, kATENCAO);
            return;
        }
    }
    Frame3->setVisible(true);
    Label11->setText(QStringLiteral("Aguarde... importando cupom..."));
    struct Item {
        QString cdpro, cfop;
        QVariant qtde, vrun, vrd;
    };
    QList<Item> itens;
    try {
        db::Recordset rs = cupom->OpenRecordset(QStringLiteral("select * from cfeitem where nointerno = ? order by item"), {nointerno});
        for (; !rs.Eof(); rs.MoveNext())
            itens << Item{rs["cdpro"].toString(), rs["cfop"].toString(), rs["qtde"].value(), rs["vrun"].value(), rs["vrd"].value()};
    } catch (const db::DbError&) {
        Frame3->setVisible(false);
        dlg::MsgBox(QStringLiteral("-- ERRO -- FALHA AO CONECTA NA BASE DO CUPOM!") + kCrLf + caminho, dlg::vbExclamation, kATENCAO);
        return;
    }
    const bool mesmaUf = vb::Trim(txtufemite->text()) == vb::Trim(txtufcli->text());
    const auto poe = [&](int i) {
        const Item& it = itens[i];
        Label11->setText(QStringLiteral("Importando item %1 de %2").arg(i + 1).arg(itens.size()));
        txtCdPro->setText(it.cdpro);
        QString cfop;
        if (tipo == QStringLiteral("0")) {
            cfop = mesmaUf ? QStringLiteral("5929") : QStringLiteral("6929");
        } else {
            cfop = vb::Trim(it.cfop);
            if (!mesmaUf) {
                if (cfop == QStringLiteral("5102"))
                    cfop = QStringLiteral("6102");
                else if (cfop == QStringLiteral("5101"))
                    cfop = QStringLiteral("6101");
                else if (cfop == QStringLiteral("5405"))
                    cfop = QStringLiteral("6403");
            }
        }
        txtcfop->setText(cfop);
        txtQtde->setText(vb::CStr(it.qtde));
        txtvru->setText(vb::CStr(it.vrun));
        DescontoCupom = vb::CStr(it.vrd);
        txtvru_LostFocus();  // the item value from quantity and price, as when the clerk leaves the box
    };
    // The coupon's items and its reference are one import: all of them, or nothing.
    const auto referencia = [&](db::Database& dados) {
        db::Recordset r = dados.OpenRecordset(QStringLiteral("select * from nfref where 0 = 1"));
        r.AddNew();
        r["nrnf"] = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
        r["serienf"] = vb::Trim(txtSerie->text());
        r["Chave"] = chaveCupom;
        r["modelo"] = QStringLiteral("55");
        r["dt"] = QVariant(clk::Date());
        r.Update();
    };
    ImportaLinhasInteiras(int(itens.size()), poe, QStringLiteral("do cupom"), referencia);
    Data13.Refresh();
    Frame3->setVisible(false);
    DescontoCupom.clear();
}

void frmsaida::Command29_Click()
{
    // The requisitions and the order are written into the saved invoice.
    if (notaFechada())
        return;
    if (Command29->text() == QStringLiteral("REIMPORTAR PEDIDO")) {
        ImportaPedidoChamador();
        CalculaTotais();
        return;
    }
    if (vb::Trim(txtDsPro->text()).isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Primeiro digite o código do produto!"), dlg::vbExclamation, QStringLiteral("Atenção"));
        return;
    }
    // The requisition window reads the product code from this window's txtCdPro.
    janelas::Abre(QStringLiteral("frmimportabrumazel"));
    if (!vb::IsNumeroDigitado(txtQtde->text()))
        return;
    Command16->setEnabled(false);
    txtCdPro->setReadOnly(true);
    txtQtde->setReadOnly(true);
    txtvru->setReadOnly(true);
    txtcfop->setText(vb::Trim(txtufcli->text()) != vb::Trim(txtufemite->text()) ? QStringLiteral("6102")
                                                                                  : QStringLiteral("5102"));
    txtvrt->setText(vb::Format(QVariant(saida::ValorTexto(txtQtde->text()) * saida::ValorTexto(txtvru->text())),
                               QStringLiteral("Currency")));
    const QString codigo = txtCdPro->text();
    ItemGravado = QStringLiteral("N");
    Command1_Click();
    const bool gravado = ItemGravado == QLatin1String("S");
    ItemGravado.clear();
    if (gravado)
        return;
    // The requisitions were loaded for this item: without it they bill nothing.
    try {
        if (vinculos::LiberaRequisicoesSemItem(txtSerie->text(), txtnfnr->text(), codigo) > 0)
            dlg::MsgBox(QStringLiteral("O item não foi gravado: as requisições carregadas para o produto ") + codigo +
                            QStringLiteral(" voltaram a ficar disponíveis."),
                        dlg::vbExclamation, kATENCAO);
        else if (const QString aviso = vinculos::LiberaPendentesEAvisa(saida::BancoDados()); !aviso.isEmpty())
            dlg::MsgBox(aviso, dlg::vbExclamation, kATENCAO);
        Data19.Refresh();
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao liberar as requisições do produto ") + codigo + QStringLiteral(": ") +
                        e.message(),
                    dlg::vbCritical, kATENCAO);
    }
    LimpaItemGravado();
}

void frmsaida::Command30_Click() { GeraChaveAcesso(); }

void frmsaida::cmdBuscaCli_Click()
{
    Var.OutInfCliente.clear();
    const auto cod = janelas::Escolhe(QStringLiteral("frmbuscadestinatario"));
    if (!cod)
        return;
    txtCdCli->setText(*cod);
    const QString outinf = vb::Trim(Var.OutInfCliente);
    if (!outinf.isEmpty()) {
        const QString atual = txtmsg2->toPlainText();
        txtmsg2->setPlainText(vb::Trim(atual).isEmpty() ? outinf : atual + QLatin1Char(';') + outinf);
    }
}

void frmsaida::List1_DblClick()
{
    if (QListWidgetItem* it = List1->currentItem())
        txtDsPro->setText(it->text());
    Frame2->setVisible(false);
    txtncm->setFocus();
}
