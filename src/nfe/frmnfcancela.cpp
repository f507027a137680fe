#include "nfe/frmnfcancela.h"

#include "nfe/entregas_nfe.h"

#include "nfe/acoes_nfe.h"
#include "nfe/cancelamento.h"
#include "nfe/danfe.h"
#include "nfe/evento_xml.h"
#include "nfe/frmnfe.h"
#include "nfe/monitor_pastas.h"
#include "output/email_comum.h"
#include "output/frmenviaemail.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/countdown.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QDateEdit>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace canc = nfe::cancelamento;

namespace {

using dlg::kAtencao;
using dlg::kATENCAO;

using campos::Caixa;
using campos::Botao;

QString doisDigitos(int n)
{
    return vb::Format(n, QStringLiteral("00"));
}

// A date as nf_dados and nf_cancelada keep it (ISO text, a date-time, or a date value).
QDate lerData(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString t = v.toString().trimmed();
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t.left(10), QStringLiteral("dd/MM/yyyy"));
    return d;
}

}  // namespace

frmnfcancela::frmnfcancela(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmnfcancela"));
    setWindowTitle(QStringLiteral("Nota Fiscal - Cancelamento | F5 Confirmar Evento de Cancelamento"));
    resize(900, 640);

    txtSerie = Caixa(this, "txtSerie", 6);
    txtnfnr = Caixa(this, "txtnfnr", 6);
    txtMotivo = Caixa(this, "txtMotivo", 50);
    txtnproc = Caixa(this, "txtnproc");
    txthr = Caixa(this, "txthr", 2);
    txthrm = Caixa(this, "txthrm", 2);
    Command9 = Botao(this, "Command9", QStringLiteral("SOLICITAR CANCELAMENTO"));
    Command6 = Botao(this, "Command6", QStringLiteral("CONFIRMAR CANCELAMENTO"));
    Command2 = Botao(this, "Command2", QStringLiteral("RECUPERAR PROTOCOLO DE CANCELAMENTO"));
    Command1 = Botao(this, "Command1", QStringLiteral("Enviar XML de Cancelamento Por Email"));
    txtchave = Caixa(this, "txtchave");
    // The key is the invoice's: requests and answers are named after it.
    txtchave->setReadOnly(true);
    txtdte = new QDateEdit(this);
    txtdte->setObjectName(QStringLiteral("txtdte"));
    txtdte->setCalendarPopup(true);
    txtdte->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    txtCdCli = Caixa(this, "txtCdCli");
    txtNmCli = Caixa(this, "txtNmCli");
    txtcpfcli = Caixa(this, "txtcpfcli", 18);
    txtrgcli = Caixa(this, "txtrgcli", 18);
    txtfonecli = Caixa(this, "txtfonecli", 30);
    txtruacli = Caixa(this, "txtruacli", 40);
    txtnrcli = Caixa(this, "txtnrcli", 15);
    txtbairrocli = Caixa(this, "txtbairrocli", 20);
    txtcepcli = Caixa(this, "txtcepcli", 9);
    txtcidadecli = Caixa(this, "txtcidadecli", 30);
    txtufcli = Caixa(this, "txtufcli", 2);

    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"cdbarra", "Código", "", 14},
                            {"dspro", "Descrição", "", 34},
                            {"ncm", "NCM", "", 9},
                            {"st", "CST", "", 5},
                            {"cfop", "CFOP", "", 6},
                            {"un", "UN", "", 5},
                            {"qtde", "Qtde", "", 8},
                            {"vru", "Vr Un", "Currency", 9},
                            {"vrt", "Vr Tl", "Currency", 10}});
    DBGrid2 = new produtos::GradeLista(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->defineColunas({{"dtc", "Data Cancelamento", "dd/mm/yyyy", 25}, {"motivo", "Justificativa", "", 75}});
    DBGrid2->setMaximumHeight(110);

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    List1 = new QListWidget(Frame2);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The monitor's answer is read here: wide enough for an access key, and a longer line
    // wraps instead of being cut.
    List1->setWordWrap(true);
    List1->setMinimumWidth(QFontMetrics(List1->font()).horizontalAdvance(QString(46, u'0')) + 24);
    lbltempo = new QLabel(Frame2);
    lbltempo->setObjectName(QStringLiteral("lbltempo"));
    File1 = new ListaArquivos(Frame2);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setMaximumHeight(70);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    auto* f2 = new QVBoxLayout(Frame2);
    f2->addWidget(List1, 1);
    f2->addWidget(lbltempo);
    f2->addWidget(File1);
    Frame2->setVisible(false);
    // Its room is kept while it is hidden: shown with the monitor's answer, it would otherwise
    // widen the window past the right edge of the screen.
    QSizePolicy politica = Frame2->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    Frame2->setSizePolicy(politica);

    auto* g = new QGridLayout;
    auto rotulo = [this](const QString& t) { return new QLabel(t, this); };
    g->addWidget(rotulo(QStringLiteral("Serie")), 0, 0);
    g->addWidget(txtSerie, 0, 1);
    g->addWidget(rotulo(QStringLiteral("N.F. No")), 0, 2);
    g->addWidget(txtnfnr, 0, 3);
    g->addWidget(rotulo(QStringLiteral("Emissão")), 0, 4);
    g->addWidget(txtdte, 0, 5);
    g->addWidget(rotulo(QStringLiteral("Justificativa do cancelamento")), 1, 0, 1, 2);
    g->addWidget(txtMotivo, 1, 2, 1, 4);
    g->addWidget(rotulo(QStringLiteral("No Protocolo de Autorização")), 2, 0, 1, 2);
    g->addWidget(txtnproc, 2, 2);
    g->addWidget(rotulo(QStringLiteral("Hr Canc.")), 2, 3);
    auto* hora = new QHBoxLayout;
    hora->addWidget(txthr);
    hora->addWidget(new QLabel(QStringLiteral(":"), this));
    hora->addWidget(txthrm);
    g->addLayout(hora, 2, 4);
    g->addWidget(rotulo(QStringLiteral("Chave de Acesso")), 3, 0);
    g->addWidget(txtchave, 3, 1, 1, 5);
    g->addWidget(rotulo(QStringLiteral("Nome/Razao Social")), 4, 0);
    g->addWidget(txtCdCli, 4, 1);
    g->addWidget(txtNmCli, 4, 2, 1, 4);
    g->addWidget(rotulo(QStringLiteral("Cpf/Cnpj")), 5, 0);
    g->addWidget(txtcpfcli, 5, 1);
    g->addWidget(rotulo(QStringLiteral("RG/Insc.Estadual")), 5, 2);
    g->addWidget(txtrgcli, 5, 3);
    g->addWidget(rotulo(QStringLiteral("Telefone")), 5, 4);
    g->addWidget(txtfonecli, 5, 5);
    g->addWidget(rotulo(QStringLiteral("Endereço")), 6, 0);
    g->addWidget(txtruacli, 6, 1, 1, 3);
    g->addWidget(rotulo(QStringLiteral("No")), 6, 4);
    g->addWidget(txtnrcli, 6, 5);
    g->addWidget(rotulo(QStringLiteral("Bairro")), 7, 0);
    g->addWidget(txtbairrocli, 7, 1);
    g->addWidget(rotulo(QStringLiteral("CEP")), 7, 2);
    g->addWidget(txtcepcli, 7, 3);
    g->addWidget(rotulo(QStringLiteral("Municipio")), 8, 0);
    g->addWidget(txtcidadecli, 8, 1, 1, 3);
    g->addWidget(rotulo(QStringLiteral("UF")), 8, 4);
    g->addWidget(txtufcli, 8, 5);

    // Two by two: in one row the four captions alone would take most of a laptop's screen.
    auto* botoes = new QGridLayout;
    botoes->addWidget(Command9, 0, 0);
    botoes->addWidget(Command6, 0, 1);
    botoes->addWidget(Command2, 1, 0);
    botoes->addWidget(Command1, 1, 1);

    auto* esquerda = new QVBoxLayout;
    esquerda->addLayout(g);
    esquerda->addLayout(botoes);
    esquerda->addWidget(DBGrid1, 1);
    esquerda->addWidget(DBGrid2);
    auto* raiz = new QHBoxLayout(this);
    raiz->addLayout(esquerda, 3);
    raiz->addWidget(Frame2, 2);

    setTabOrder(txtSerie, txtnfnr);
    setTabOrder(txtnfnr, txtMotivo);
    setTabOrder(txtMotivo, txtnproc);
    setTabOrder(txtnproc, txthr);
    setTabOrder(txthr, txthrm);
    setTabOrder(txthrm, Command9);
    setTabOrder(Command9, Command6);
    setTabOrder(Command6, Command2);

    Command9->setEnabled(false);
    Command6->setEnabled(false);
    Command2->setEnabled(false);

    setEnterAsTab(true);
    setUpperCaseAll(true);
    markFocusAll();

    Data2.grade = [this](db::Recordset& rs) { DBGrid1->Preenche(rs); };
    Data12.grade = [this](db::Recordset& rs) { DBGrid2->Preenche(rs); };

    onChange(txtnfnr, [this] { txtnfnr_Change(); });
    onChange(txtchave, [this] { txtchave_Change(); });
    onLostFocus(txtnfnr, [this] { txtnfnr_LostFocus(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

frmnfcancela::~frmnfcancela() = default;

void frmnfcancela::Form_Load()
{
    File1->setNomes([](const QString& padrao) { return nfe::NomesParaMostrar(Var.PastaRetorno, padrao); });
    ConfirmacaoForcada = QStringLiteral("N");
    SituacaoNota.clear();
    fechando_ = false;

    // The invoice layout; without nf.ini the one read at start-up, and the NF-e layout when
    // none is known (the road that waits for the authority's word).
    const auto ultima = settings::LastLine(Var.PastaDados, QStringLiteral("nf.ini"));
    LayoutNota = ultima ? ultima->left(2) : Var.LayoutNota.left(2);
    if (LayoutNota.isEmpty())
        LayoutNota = QStringLiteral("00");

    try {
        dados_ = db::OpenDatabase(settings::CaminhoDados());
        db::Recordset empresa = dados_->OpenRecordset(QStringLiteral("select * from empresa"));
        if (!empresa.Eof()) {
            cOrgao_ = empresa["cdUF"].toString().trimmed();
            cnpj_ = nfe::DocumentoEvento(empresa["cpf"].toString());
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, kATENCAO);
    }
    txtdte->setDate(clk::Date());
    Timer1->start();
    txtSerie->setFocus();
}

void frmnfcancela::Form_Unload(bool& cancel)
{
    // A wait runs inside this window's handlers: the window stays until it ends.
    if (Aguardando()) {
        cancel = true;
        return;
    }
    fechando_ = true;
    Timer1->stop();
}

void frmnfcancela::txtnfnr_Change()
{
    const QString numero = txtnfnr->text();
    const QString serie = nfe::SerieDaNotaDigitada(txtSerie->text());
    notaEncontrada_ = false;
    chaveNota_.clear();
    QString ok;
    bool achou = false;
    QVariantMap linha;
    if (dados_) {
        try {
            db::Recordset rs = dados_->OpenRecordset(
                QStringLiteral("select * from nf_dados where nfnr = ? and serie = ? order by rowid limit 1"),
                {numero, serie});
            if (!rs.Eof()) {
                achou = true;
                for (const char* c : {"ok", "dte", "Chave", "cdcli", "nmcli", "rua", "cpf", "RG", "NRCLI", "bairro",
                                      "cep", "cidade", "uf", "fone"})
                    linha.insert(QString::fromLatin1(c), rs[c].value());
            }
        } catch (const db::DbError&) {
        }
    }
    if (achou) {
        notaEncontrada_ = true;
        SituacaoNota = linha.value("ok").toString().trimmed();
        chaveNota_ = linha.value("Chave").toString().trimmed();
        const QDate dte = lerData(linha.value("dte"));
        txtdte->setDate(dte.isValid() ? dte : clk::Date());
        txtchave->setText(chaveNota_);
        txtCdCli->setText(linha.value("cdcli").toString());
        txtNmCli->setText(linha.value("nmcli").toString());
        txtruacli->setText(linha.value("rua").toString());
        txtcpfcli->setText(linha.value("cpf").toString());
        txtrgcli->setText(linha.value("RG").toString());
        txtnrcli->setText(linha.value("NRCLI").toString());
        txtbairrocli->setText(linha.value("bairro").toString());
        txtcepcli->setText(linha.value("cep").toString());
        txtcidadecli->setText(linha.value("cidade").toString());
        txtufcli->setText(linha.value("uf").toString());
        txtfonecli->setText(linha.value("fone").toString());
    } else {
        // Nothing found: no state of an earlier invoice is kept for this number.
        SituacaoNota.clear();
        txtchave->clear();
        txtdte->setDate(clk::Date());
        for (QLineEdit* e : {txtCdCli, txtNmCli, txtruacli, txtcpfcli, txtrgcli, txtnrcli, txtbairrocli, txtcepcli,
                             txtcidadecli, txtufcli, txtfonecli})
            e->clear();
    }
    Data2.Define(QStringLiteral("select * from nf_corpo where nfnr = ? and serie = ? order by tipoprod"),
                 {numero, serie});
    Data2.Refresh();
    Data12.Define(QStringLiteral("select * from nf_cancelada where serie = ? and nfnr = ?"), {serie, numero});
    Data12.Refresh();
    const QTime agora = clk::Time();
    txthr->setText(doisDigitos(agora.hour()));
    txthrm->setText(doisDigitos(agora.minute()));
    // The buttons and the protocol follow the number typed, however the request is then started:
    // only an authorised invoice found under it can be asked to be cancelled.
    for (QPushButton* b : {Command9, Command6, Command2})
        b->setEnabled(false);
    txtnproc->clear();
    if (notaEncontrada_ && SituacaoNota == QLatin1String("S")) {
        preparaSolicitacao();
        registraCancelamentoArquivado();
    }
}

bool frmnfcancela::registraCancelamentoArquivado()
{
    // A cancellation the authority registered after its wait was given up: its archive is
    // filed under the month it was sent, from the emission's on, as the confirmation looks.
    const QString chave = txtchave->text();
    if (LayoutNota != QLatin1String("00") || !nfe::ChaveValida(chave))
        return false;
    const QString evento = eventoArquivado();
    const auto registrado = evento.isEmpty() ? std::nullopt : canc::LeEventoArquivado(evento);
    if (!registrado || registrado->chave != chave)
        return false;
    try {
        if (!dados_)
            dados_ = db::OpenDatabase(settings::CaminhoDados());
        if (!nfe::estado::RecusaEmpresa(*dados_, chave, registrado->tpAmb).isEmpty())
            return false;
    } catch (const db::DbError&) {
        return false;  // the confirmation button reads it again
    }
    if (semDiaDoRegistro(registrado->dia, evento))
        return false;
    if (txtMotivo->text().trimmed().isEmpty())
        txtMotivo->setText(registrado->justificativa);
    List1->addItem(QStringLiteral("CANCELAMENTO REGISTRADO PELA SEFAZ! GRAVANDO..."));
    if (!registraCancelamento(registrado->dia)) {
        List1->addItem(QStringLiteral("CANCELAMENTO NÃO GRAVADO!"));
        return false;
    }
    List1->addItem(QStringLiteral("CANCELAMENTO GRAVADO!"));
    for (QPushButton* b : {Command9, Command6, Command2})
        b->setEnabled(false);
    return true;
}

void frmnfcancela::preparaSolicitacao()
{
    if (LayoutNota == QLatin1String("00")) {
        Command9->setEnabled(true);
        Command2->setEnabled(true);
    } else {
        Command9->setEnabled(false);
        Command2->setEnabled(false);
        Command6->setEnabled(true);
    }
    const QString arquivo = nfe::ArquivoDaAutorizacao(canc::AnoMes(txtdte->date()), txtchave->text());
    if (!nfe::ChaveValida(txtchave->text()) || !fs::FileExists(arquivo)) {
        txtnproc->clear();
        txthr->clear();
        txthrm->clear();
        return;
    }
    const QTime agora = clk::Time();
    txthr->setText(doisDigitos(agora.hour()));
    txthrm->setText(doisDigitos(agora.minute()));
    txtnproc->setText(canc::ProtocoloDoArquivo(arquivo));
}

QString frmnfcancela::eventoArquivado() const
{
    return canc::ProcuraEvento(txtchave->text(), txtdte->date());
}

void frmnfcancela::txtnfnr_LostFocus()
{
    // Closing the window leaves the box too; that asks nothing.
    if (perguntando_ || fechando_ || Aguardando() || !notaEncontrada_ || !isVisible())
        return;
    perguntando_ = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{perguntando_};

    if (SituacaoNota == QLatin1String("C")) {
        const QString pergunta = QStringLiteral("ATENÇÃO! NFe JÁ CANCELADA! ESCOLHA UMA OPÇÃO ABAIXO:\r\n"
                                                "0 - ENVIAR XML DE CANCELAMENTO\r\n"
                                                "1 - IMPRIMIR CANCELAMENTO\r\n"
                                                "2 - NÃO FAZER NADA (SAIR)");
        QString resposta;
        for (;;) {
            const auto r = dlg::InputBoxEx(pergunta, QStringLiteral("CANCELAMENTO"), QStringLiteral("1"));
            if (!r) {
                resposta = QStringLiteral("2");  // Cancel: nothing to do
                break;
            }
            if (vb::IsNumeric(*r)) {
                resposta = r->trimmed();
                break;
            }
        }
        const double opcao = vb::Val(resposta);
        if (opcao == 0) {
            Command1_Click();
            txtnfnr->setFocus();
        } else if (opcao == 1) {
            ImprimeCancelamento();
        } else {
            txtnfnr->setFocus();
        }
        return;
    }
    if (SituacaoNota != QLatin1String("S")) {
        // Only an authorised invoice can be cancelled; the others are told apart.
        QString situacao;
        if (SituacaoNota == QLatin1String("D"))
            situacao = QStringLiteral("NFe DENEGADA");
        else if (SituacaoNota == QLatin1String("I"))
            situacao = QStringLiteral("NUMERAÇÃO INUTILIZADA");
        else
            situacao = QStringLiteral("NFe NÃO AUTORIZADA");
        dlg::MsgBox("ATENÇÃO! " + situacao + "! NÃO É POSSÍVEL CANCELAR ESTA NOTA.", dlg::vbExclamation, kATENCAO);
        txtnfnr->setFocus();
        return;
    }
}

void frmnfcancela::txtchave_Change()
{
    File1->setPattern(txtchave->text() + "*.*");
    File1->Refresh();
}

void frmnfcancela::Timer1_Timer()
{
    File1->Refresh();
}

void frmnfcancela::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        if (Aguardando())
            return;
        if (Command6->isEnabled() && Frame2->isVisible()) {
            dlg::MsgBox(QStringLiteral("Termine o cancelamento ou aguarde a conclusão!"), dlg::vbExclamation, kAtencao);
            return;
        }
        Unload();
        return;
    }
    if (e->key() == Qt::Key_F5) {
        e->accept();
        if (!Aguardando())
            confirmacaoForcada();
    }
}

void frmnfcancela::confirmacaoForcada()
{
    const int r = dlg::MsgBox(
        QStringLiteral("Atenção! Somente use esta função se já foi efetuada a consulta da NFe e lá consta que a NFe já "
                       "esta cancelada.\rCaso contrário aborte o processo!\rDeseja Prosseguir?"),
        dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao);
    if (r != dlg::vbYes)
        return;
    ConfirmacaoForcada = QStringLiteral("S");
    Command6->setEnabled(true);
    // The focus leaves the number box on the way: that is no time for its question.
    const bool antes = perguntando_;
    perguntando_ = true;
    Command6->setFocus();
    perguntando_ = antes;
    Command6_Click();
}

void frmnfcancela::mostraEspera(const QStringList& linhas)
{
    Frame2->setVisible(true);
    List1->clear();
    List1->addItems(linhas);
    File1->Refresh();
    repaint();
}

void frmnfcancela::adicionaArquivo(const QString& caminho)
{
    // A report may be of any size: the list shows its start, cut, as every wait shows one.
    List1->addItems(nfe::estado::LinhasDoRelatorio(caminho));
}

void frmnfcancela::Command9_Click()
{
    if (Aguardando())
        return;
    // The invoice's state read afresh, and the company's own manifests that carry it.
    const QString serie = nfe::SerieDaNotaDigitada(txtSerie->text());
    if (nfe::AcaoRecusada(dados_, serie, txtnfnr->text(), nfe::AcaoNota::Cancelar))
        return;
    // What an earlier request left under the key, its wait ended, is read before the hand-over
    // removes anything of it: its registration is the invoice cancelled, and nothing more is sent.
    bool fora = true;
    try {
        fora = nfe::estado::EntregaAberta(*dados_, nfe::estado::Pedido::Cancelamento, serie, txtnfnr->text())
                   .has_value();
        if (!fora && canc::LeRespostasNaEntrega(*dados_, serie, txtnfnr->text(), txtchave->text(), true).gravadas > 0) {
            cancelamentoAnteriorGravado(QStringLiteral("NENHUM NOVO PEDIDO FOI ENVIADO."));
            return;
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, kATENCAO);
        return;
    }
    // Past the authority's limit the request would only be refused: not even asked.
    const QString autorizada = nfe::ArquivoDaAutorizacao(canc::AnoMes(txtdte->date()), txtchave->text());
    if (const auto fora = canc::CancelamentoForaDoPrazo(QStringLiteral("da NF-e"), canc::kHorasCancelamentoNfe,
                                                        canc::AutorizadoEm(autorizada, Var.HorarioVerao),
                                                        txtdte->date(), clk::Now())) {
        dlg::MsgBox(*fora, dlg::vbCritical, kATENCAO);
        return;
    }
    if (dlg::MsgBox(QStringLiteral("Confirma Cancelamento da NFe ?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    kATENCAO)
        != dlg::vbYes)
        return;
    // The entries first: stale answers are removed only for a key that names this invoice.
    const QString chave = txtchave->text();
    if (const auto falha = canc::ConfereEntradas(
            {txtMotivo->text(), txtnproc->text(), chave, txthr->text(), txthrm->text()})) {
        dlg::MsgBox(falha->mensagem, dlg::vbExclamation, falha->titulo);
        return;
    }
    // An earlier request's duplicate lying under the key, no request of it out: it names no reason
    // nor day, so the status query lists the cancellation the authority holds and records it, and
    // nothing is sent (the new request would only be a duplicate too).
    if (!fora) {
        const QString resposta = canc::ArquivoResposta(chave);
        const auto r = nfe::ChaveValida(chave) && canc::RespostaCompleta(resposta)
                           ? canc::LeResposta(resposta)
                           : std::nullopt;
        if (r && (r->chave.isEmpty() || r->chave == chave) &&
            nfe::estado::DesfechoDoStatus(nfe::estado::Pedido::Cancelamento, r->status) ==
                nfe::estado::Desfecho::JaRegistrado) {
            List1->clear();
            List1->addItem(
                QStringLiteral("A SEFAZ JÁ TEM UM CANCELAMENTO DESTA NF-e REGISTRADO (%1).").arg(r->status));
            List1->addItem(QStringLiteral("CLIQUE EM RECUPERAR PROTOCOLO DE CANCELAMENTO: A CONSULTA GRAVA O "
                                          "CANCELAMENTO REGISTRADO."));
            List1->addItem(QStringLiteral("NENHUM NOVO PEDIDO FOI ENVIADO."));
            Command2->setEnabled(nfe::ChaveValida(chaveNota_));
            return;
        }
    }
    canc::Pedido p;
    p.chave = chave;
    p.cOrgao = cOrgao_;
    p.cnpj = cnpj_;
    p.tpAmb = Var.Ambiente;
    p.horarioVerao = Var.HorarioVerao;
    p.data = clk::Date();
    p.hora = txthr->text();
    p.minuto = txthrm->text();
    p.protocolo = txtnproc->text();
    p.justificativa = txtMotivo->text();
    const QString caminho = canc::ArquivoPedido(chave);
    // What an earlier request left under the key is charged to it before it goes, whatever stops
    // this hand-over after.
    if (!nfe::PostasDeLadoNaJanela(
            [&] { return canc::PoeDeLadoNaEntrega(dados_, serie, txtnfnr->text(), chave); }, kATENCAO))
        return;
    // Asked again now that the clerk answered: while the question stood open another workstation
    // may have recorded this cancellation, or the authorisation of a manifest that carries the
    // NF-e. The request is written under the same lock as that answer.
    bool gravado = false;
    QString erro;
    if (!nfe::EntregaNaJanela(
            dados_, serie, txtnfnr->text(), nfe::AcaoNota::Cancelar,
            [&] {
                // An earlier request the monitor took and did not answer yet is answered first,
                // under the same key: what lies under it now is read by this request's wait.
                const nfe::estado::NaEntrega na = nfe::estado::PastasNaEntrega(caminho, {});
                const QStringList linhas = canc::LinhasPedido(p);
                gravado = nfe::GravaEvento(caminho, linhas, &erro);
                // Out from now on, whatever the monitor does with the file, until it is answered; its
                // digest tells the event the authority registers from it.
                if (gravado)
                    nfe::estado::RegistraPedidoEntregue(*dados_, nfe::estado::Pedido::Cancelamento, serie,
                                                        txtnfnr->text(), chave, 0, 0, nullptr, na,
                                                        nfe::DigestoEvento(nfe::BytesEvento(linhas)));
            },
            kATENCAO))
        return;
    Command9->setEnabled(false);
    mostraEspera({QStringLiteral("Enviando Solicitação de Cancelamento...."), QStringLiteral("Aguarde..."), QString()});
    Var.CaminhoArquivo = caminho;
    if (!gravado) {
        List1->addItem(QStringLiteral("ERRO AO GRAVAR A SOLICITAÇÃO!"));
        List1->addItem(erro);
        dlg::MsgBox("--- ERRO --- " + erro, dlg::vbCritical, kATENCAO);
        Command9->setEnabled(true);
        return;
    }
    aguardaResposta(chave);
}

void frmnfcancela::aguardaResposta(const QString& chave)
{
    const QString resposta = canc::ArquivoResposta(chave);
    const QString erroResposta = canc::ArquivoErroResposta(chave);
    // The monitor writes in place: an answer is read once complete, an error report once it stood
    // unchanged longer than the monitor pauses between its passes.
    nfe::estado::RespostaParada completo;
    // What the hand-over read and gave to neither request of the key.
    try {
        mostraRespostasIncertas();
    } catch (const db::DbError&) {
    }
    auto erroPedido = [&] {
        const QStringList relatorios = canc::RelatoriosDoPedido(chave);
        return std::any_of(relatorios.begin(), relatorios.end(), [&](const QString& c) { return completo(c); });
    };
    // An earlier request's answer that registered the cancellation ends the wait: the invoice is
    // cancelled, and this request can only be answered as a duplicate of it.
    bool anteriorGravado = false;
    // The answer's line ends in a line break, but the monitor may write a line in passes: it is
    // whole once it also stood as long as the monitor pauses between them.
    auto respostaInteira = [&] { return canc::RespostaCompleta(resposta) && completo(resposta); };
    auto chegou = [&] {
        if (!(respostaInteira() || erroPedido() || completo(erroResposta)))
            return false;
        // What an earlier request of the key left is no answer of this one; it is read all the same.
        try {
            const canc::Anteriores a = canc::DescartaRespostasAnteriores(
                *dados_, nfe::SerieDaNotaDigitada(txtSerie->text()), txtnfnr->text(), chave,
                [&](const QString& c) { return completo(c); });
            mostraRespostasIncertas();
            anteriorGravado = anteriorGravado || a.gravado;
            return anteriorGravado || !a.anterior;
        } catch (const db::DbError&) {
            return false;  // read again on the next turn
        }
    };

    const bool botao2 = Command2->isEnabled();
    const bool botao1 = Command1->isEnabled();
    Command2->setEnabled(false);
    Command1->setEnabled(false);
    ++aguardando_;
    lbltempo->setVisible(true);
    const bool respondeu = clk::WaitWithCountdown(
        chegou,
        [] {
            return dlg::MsgBox(QStringLiteral("Tempo limite esgotado! Deseja Aguardar...."),
                               dlg::vbYesNo + dlg::vbQuestion, kAtencao)
                   == dlg::vbYes;
        },
        lbltempo);
    --aguardando_;
    lbltempo->setVisible(false);
    Command2->setEnabled(botao2);
    Command1->setEnabled(botao1);
    File1->Refresh();

    if (anteriorGravado) {
        // Read in this request's wait while an earlier one was owed: the registration names no
        // request of the name, and either may have earned it.
        cancelamentoAnteriorGravado(QStringLiteral("O OUTRO PEDIDO DESTA NF-e SERÁ RESPONDIDO PELA SEFAZ COMO "
                                                   "DUPLICIDADE: NADA MAIS A AGUARDAR."),
                                    true);
        return;
    }
    if (!respondeu) {
        // A second request is refused while this one is out: the status query is the way out,
        // recording what the authority registered or ending the wait of what never reached it.
        List1->addItem(QStringLiteral("SEM RESPOSTA DO MONITOR DE NFe!"));
        List1->addItem(QStringLiteral("USE RECUPERAR PROTOCOLO DE CANCELAMENTO: A CONSULTA GRAVA O CANCELAMENTO "
                                      "REGISTRADO NA SEFAZ OU LIBERA UM NOVO PEDIDO."));
        Command2->setEnabled(nfe::ChaveValida(chaveNota_));
        return;
    }
    if (respostaInteira()) {
        List1->addItem(QStringLiteral("Solicitação Enviada Com Sucesso...."));
        List1->addItem(QString());
        const auto r = canc::LeResposta(resposta);
        if (r)
            List1->addItems(r->campos);
        List1->addItem(QString());
        if (r && r->registrado && semDiaDoRegistro(r->dia, resposta)) {
            Command6->setEnabled(false);
            Command2->setEnabled(nfe::ChaveValida(chaveNota_));
        } else if (r && r->registrado) {
            // Registered by the authority: recorded at once, on the day it registered it. Should
            // the recording fail, the confirmation button tries again.
            Command6->setEnabled(true);
            List1->addItem(QStringLiteral("CANCELAMENTO REGISTRADO PELA SEFAZ! GRAVANDO..."));
            if (registraCancelamento(r->dia)) {
                // The monitor may file no archive of it: the owner keeps the answer's word.
                canc::GuardaResposta(chave, resposta);
                List1->addItem(QStringLiteral("CANCELAMENTO GRAVADO!"));
                encerraCancelamento();
                return;
            }
            List1->addItem(QStringLiteral("CANCELAMENTO NÃO GRAVADO!"));
            List1->addItem(QStringLiteral("CLIQUE NO BOTÃO CONFIRMAR CANCELAMENTO!"));
        } else if (r && nfe::estado::DesfechoDoStatus(nfe::estado::Pedido::Cancelamento, r->status) ==
                                nfe::estado::Desfecho::JaRegistrado) {
            // The authority holds an earlier request of this cancellation: the status query lists
            // it, with its own reason and day, and records it.
            Command6->setEnabled(false);
            List1->addItem(QStringLiteral("A SEFAZ JÁ TEM UM CANCELAMENTO DESTA NF-e REGISTRADO (%1).").arg(r->status));
            List1->addItem(QStringLiteral("CLIQUE EM RECUPERAR PROTOCOLO DE CANCELAMENTO: A CONSULTA GRAVA O "
                                          "CANCELAMENTO REGISTRADO."));
            Command2->setEnabled(nfe::ChaveValida(chaveNota_));
        } else {
            List1->addItem(QStringLiteral("CANCELAMENTO NAO AUTORIZADO"));
            Command6->setEnabled(false);
            if (r && nfe::estado::DesfechoDoStatus(nfe::estado::Pedido::Cancelamento, r->status) ==
                         nfe::estado::Desfecho::Encerra)
                encerraPedido(QStringLiteral("rejeição ") + r->status);
        }
        return;
    }
    encerraPedido(QStringLiteral("erro do monitor"));
    if (!canc::RelatoriosDoPedido(chave).isEmpty()) {
        List1->addItems({QStringLiteral("ERRO!"), QStringLiteral("POSSIVEIS CAUSAS"), QStringLiteral("FALHA NA INTERNET"),
                         QStringLiteral("FALHA COM O CERTIFICADO DIGITAL"), QStringLiteral("SEFAZ FORA DO AR"),
                         QStringLiteral("CARACTERE INVALIDO NA JUSTIFICATIVA OU NO PROTOCOLO")});
        adicionaArquivo(canc::ArquivoErroPedido(chave));
        return;
    }
    adicionaArquivo(erroResposta);
}

void frmnfcancela::cancelamentoAnteriorGravado(const QString& fim, bool talvezEste)
{
    SituacaoNota = QStringLiteral("C");
    Data12.Refresh();
    for (QPushButton* b : {Command9, Command6, Command2})
        b->setEnabled(false);
    List1->addItem(talvezEste ? QStringLiteral("CANCELAMENTO REGISTRADO PELA SEFAZ NESTE PEDIDO OU NUM ANTERIOR DESTA "
                                               "NF-e: CANCELAMENTO GRAVADO!")
                              : QStringLiteral("CANCELAMENTO REGISTRADO PELA SEFAZ NUM PEDIDO ANTERIOR DESTA NF-e: "
                                               "CANCELAMENTO GRAVADO!"));
    List1->addItem(fim);
    try {
        nfe::AvisaLiberacoesPendentes(dados_);
    } catch (const db::DbError& e) {
        List1->addItem(e.message());
    }
    encerraCancelamento();
}

void frmnfcancela::mostraRespostasIncertas()
{
    for (const auto& r : nfe::estado::MostraRespostasIncertas(*dados_, nfe::estado::Pedido::Cancelamento,
                                                              nfe::SerieDaNotaDigitada(txtSerie->text()),
                                                              txtnfnr->text()))
        List1->addItems(nfe::estado::LinhasRespostaGuardada(r));
}

void frmnfcancela::encerraPedido(const QString& desfecho)
{
    try {
        db::Repete(dados_, [&] {
            nfe::estado::EncerraEntregas(*dados_, nfe::estado::Pedido::Cancelamento,
                                         nfe::SerieDaNotaDigitada(txtSerie->text()), txtnfnr->text(), desfecho);
        });
    } catch (const db::DbError& e) {
        List1->addItem(e.message());
    }
}

void frmnfcancela::Command6_Click()
{
    if (Aguardando())
        return;
    const QString chave = txtchave->text();
    const bool nfeLayout = LayoutNota == QLatin1String("00");

    // The day recorded is the one the authority registered the event on: its archive's, else its
    // answer's. Only where no authority answers (a printed model, a confirmation the company forces)
    // is the clerk's word, given now, the movement.
    QDate dia;
    QString registro;
    if (nfeLayout && nfe::ChaveValida(chave)) {
        const QString arquivado = eventoArquivado();
        const auto a = arquivado.isEmpty() ? std::nullopt : canc::LeEventoArquivado(arquivado);
        const QString resposta = canc::ArquivoResposta(chave);
        const auto r = a || !canc::RespostaCompleta(resposta) ? std::nullopt : canc::LeResposta(resposta);
        if (a && a->chave == chave) {
            registro = arquivado;
            dia = a->dia;
        } else if (r && r->registrado && (r->chave.isEmpty() || r->chave == chave)) {
            registro = resposta;
            dia = r->dia;
        }
    }
    if (ConfirmacaoForcada == QLatin1String("N") && nfeLayout) {
        // A cancellation made in a later month than the emission is filed under its own month.
        const QString evento = eventoArquivado();
        Var.AnoMesNota = evento.isEmpty() ? canc::AnoMes(txtdte->date()) : QFileInfo(evento).dir().dirName();
        if (evento.isEmpty()) {
            dlg::MsgBox(QStringLiteral("A SEFAZ NÃO AUTORIZOU O CANCELAMENTO DA NFe!"), dlg::vbCritical, kATENCAO);
            Unload();
            return;
        }
    }
    if (!nfeLayout
        && dlg::MsgBox(QStringLiteral("Confirma ?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kATENCAO)
               != dlg::vbYes)
        return;
    if (registro.isEmpty())
        dia = clk::Date();
    else if (semDiaDoRegistro(dia, registro))
        return;

    if (registraCancelamento(dia))
        encerraCancelamento();
}

bool frmnfcancela::semDiaDoRegistro(const QDate& dia, const QString& caminho)
{
    if (dia.isValid())
        return false;
    const QString serie = nfe::SerieDaNotaDigitada(txtSerie->text());
    List1->addItem(QStringLiteral("A RESPOSTA DA SEFAZ (%1) NÃO TRAZ O DIA DO REGISTRO DO CANCELAMENTO: NADA FOI "
                                  "GRAVADO POR ELA.")
                       .arg(QFileInfo(caminho).fileName()));
    List1->addItem(QStringLiteral("CLIQUE EM RECUPERAR PROTOCOLO DE CANCELAMENTO: A CONSULTA GRAVA O CANCELAMENTO "
                                  "REGISTRADO."));
    try {
        if (!dados_)
            dados_ = db::OpenDatabase(settings::CaminhoDados());
        nfe::estado::AvisaRespostaSemDia(*dados_, QStringLiteral("NF-e"), QStringLiteral("cancelamento"), serie,
                                         txtnfnr->text(), txtchave->text(), caminho);
    } catch (const db::DbError& e) {
        List1->addItem(e.message());
    }
    return true;
}

bool frmnfcancela::registraCancelamento(const QDate& dia)
{
    const QString serie = nfe::SerieDaNotaDigitada(txtSerie->text());
    const QString numero = txtnfnr->text();
    const QString falhaGravar = QStringLiteral("Não foi possivel salvar os dados!");
    const QString jaCancelada = QStringLiteral("Cancelamento desta NFe já registrado! Nada foi alterado.");
    canc::Gravacao g;
    try {
        if (!dados_)
            dados_ = db::OpenDatabase(settings::CaminhoDados());
        canc::CopiaNota c;
        c.serie = serie;
        c.nfnr = numero;
        c.motivo = txtMotivo->text();
        c.dte = txtdte->date();
        c.cdcli = txtCdCli->text();
        c.nmcli = txtNmCli->text();
        c.cpf = txtcpfcli->text();
        c.rg = txtrgcli->text();
        c.rua = txtruacli->text();
        c.nr = txtnrcli->text();
        c.bairro = txtbairrocli->text();
        c.cidade = txtcidadecli->text();
        c.uf = txtufcli->text();
        c.cep = txtcepcli->text();
        c.fone = txtfonecli->text();
        // The stock goes back to the register the items' save took it from.
        g = canc::Grava(*dados_, saida::CadastroProdutos::Atual(), c, dia);
    } catch (const db::DbError& e) {
        dlg::MsgBox(falhaGravar + "\r\n" + e.message() + "\r\nNada foi gravado: confirme novamente.", dlg::vbCritical,
                    kATENCAO);
        return false;
    }
    // Told once the files are written: no message waits inside the transaction.
    for (int i = 0; i < g.semProduto.size(); ++i)
        dlg::MsgBox(QStringLiteral("Não foi possivel atualizar o estoque!"), dlg::vbCritical, kATENCAO);
    if (g.registro == canc::Registro::NaoEncontrada) {
        dlg::MsgBox(falhaGravar, dlg::vbCritical, kATENCAO);
        return false;
    }
    if (g.registro == canc::Registro::JaCancelada) {
        dlg::MsgBox(jaCancelada, dlg::vbExclamation, kATENCAO);
        return false;
    }
    SituacaoNota = QStringLiteral("C");
    Data12.Refresh();
    nfe::AvisaLiberacoesPendentes(dados_);
    return true;
}

void frmnfcancela::encerraCancelamento()
{
    if (dlg::MsgBox(QStringLiteral("Deseja imprimir?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao)
        == dlg::vbYes)
        ImprimeCancelamento();
    if (!isUnloaded())
        Unload();
}

void frmnfcancela::Command2_Click()
{
    if (Aguardando())
        return;
    const QString chave = chaveNota_;
    if (!nfe::ChaveValida(chave)) {
        dlg::MsgBox(QStringLiteral("Chave de acesso incorreta!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    const QString caminho = canc::ArquivoPedidoEmProcessamento(chave);
    Var.CaminhoArquivo = caminho;
    // A request the monitor still holds there may still reach the authority: the copy put in
    // its place is that request, not the program's own.
    const bool doMonitor = canc::LiberaLugarDaRecuperacao(chave);
    const QString pasta = caminho.left(caminho.lastIndexOf(u'/') + 1);
    if (!fs::FolderExists(pasta))
        fs::CreateFolder(fs::Resolve(pasta), true);

    canc::Pedido p;
    p.chave = chave;
    p.cOrgao = cOrgao_;
    p.cnpj = cnpj_;
    p.tpAmb = Var.Ambiente;
    p.horarioVerao = Var.HorarioVerao;
    p.data = clk::Date();
    p.hora = txthr->text();
    p.minuto = txthrm->text();
    p.protocolo = txtnproc->text();
    p.justificativa = txtMotivo->text();
    QString erro;
    // Written even with empty boxes: the monitor's recovery reads it for the key to query, and it
    // is deleted once the query is answered. The authority never receives it.
    if (!nfe::GravaEvento(caminho, canc::LinhasPedido(p), &erro, false)) {
        dlg::MsgBox("--- ERRO --- " + erro, dlg::vbCritical, kATENCAO);
        return;
    }
    ++aguardando_;
    {
        std::optional<canc::CopiaDeRecuperacao> copia;
        if (!doMonitor)
            copia.emplace(caminho);
        if (const auto& consulta = nfe::Ganchos().consultarNfe)
            consulta(chave, {});
    }
    --aguardando_;
    canc::LiberaLugarDaRecuperacao(chave);
    Command6->setEnabled(true);
    // What the query recorded: the cancellation registered, or the request out no longer.
    try {
        const auto s = nfe::estado::LeSituacao(dados_, nfe::SerieDaNotaDigitada(txtSerie->text()), txtnfnr->text());
        if (s.estado == nfe::estado::Estado::Cancelada && SituacaoNota != QLatin1String("C")) {
            SituacaoNota = QStringLiteral("C");
            Data12.Refresh();
            Command9->setEnabled(false);
            Command6->setEnabled(false);
            mostraEspera({QStringLiteral("CANCELAMENTO REGISTRADO PELA SEFAZ: CANCELAMENTO GRAVADO!")});
            nfe::AvisaLiberacoesPendentes(dados_);
            encerraCancelamento();
        } else if (s.estado == nfe::estado::Estado::Autorizada && !s.cancelamentoFora) {
            Command9->setEnabled(true);
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, kATENCAO);
    }
}

void frmnfcancela::ImprimeCancelamento()
{
    if (!acbr::Instalado()) {
        dlg::MsgBox(QStringLiteral("Erro! Componente Gerador não instalado! Contate o suporte!"), dlg::vbExclamation,
                    QStringLiteral("Atençãi"));
        Unload();
        return;
    }
    const QString chave = txtchave->text();
    if (Data12.Refresh()) {
        db::Recordset& rs = Data12.Recordset();
        try {
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                const QDate dtc = lerData(rs["dtc"].value());
                if (dtc.isValid())
                    Var.AnoMesNota = canc::AnoMes(dtc);
            }
        } catch (const db::DbError&) {
        }
    }
    QString evento = canc::ArquivoEvento(Var.AnoMesNota, chave);
    if (!fs::FileExists(evento) && !eventoArquivado().isEmpty())
        evento = eventoArquivado();
    const QString nota = canc::ArquivoNfe(canc::AnoMes(txtdte->date()), chave);
    for (const QString& arquivo : {evento, nota}) {
        if (!fs::FileExists(arquivo)) {
            dlg::MsgBox("--- ERRO ---\r\n" + arquivo + "\r\nARQUIVO NÃO ENCONTRADO!", dlg::vbCritical, kATENCAO);
            return;
        }
    }
    const auto comando = danfe::ComandoEventoPdf(fs::Resolve(evento), fs::Resolve(nota), true);
    QString erro;
    std::optional<acbr::Pedido> pedido;
    if (!comando || !(pedido = danfe::EnviaComando(*comando, &erro))) {
        dlg::MsgBox("--- ERRO --- " + (comando ? erro : QStringLiteral("caminho inválido: ") + evento), dlg::vbCritical,
                    kATENCAO);
        return;
    }
    const QString pdf = danfe::PdfEventoMonitor(QStringLiteral("110111"), chave, QStringLiteral("01"));
    ++aguardando_;
    const bool pronto = danfe::AguardaAteVirarMinuto([&] { return acbr::PdfCompleto(pdf); });
    --aguardando_;
    if (!pronto)
        pedido->Desiste();
    if (pronto)
        danfe::AbrePdf(fs::Resolve(pdf));
    else
        dlg::MsgBox(QStringLiteral("Erro! Falha ao imprimir protocolo! Tente a reimpressão depois!"), dlg::vbInformation,
                    kAtencao);
    Unload();
}

void frmnfcancela::Command1_Click()
{
    const QString evento = eventoArquivado();
    Var.AnoMesNota = evento.isEmpty() ? canc::AnoMes(txtdte->date()) : QFileInfo(evento).dir().dirName();
    if (evento.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! xml de cancelamento não encontrado!"), dlg::vbCritical, kAtencao);
        return;
    }
    frmenviaemail w;
    w.Load();
    w.List1->addItem(fs::Resolve(evento));
    w.txtassunto->setText(QStringLiteral("XML do protocolo de cancelamento da nf-e"));
    w.txtmsg->setPlainText("Segue xml do protocolo de cancelamento da nf-e n " + txtnfnr->text() + " Serie n "
                           + txtSerie->text() + " emitida em " + vb::Format(txtdte->date()));
    dlg::ShowModal(&w);
}
