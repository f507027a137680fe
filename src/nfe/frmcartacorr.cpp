#include "nfe/frmcartacorr.h"

#include "nfe/entregas_nfe.h"

#include "nfe/acoes_nfe.h"
#include "nfe/cancelamento.h"
#include "nfe/cartacorrecao.h"
#include "nfe/danfe.h"
#include "nfe/evento_xml.h"
#include "nfe/frmnfe.h"
#include "nfe/monitor_pastas.h"
#include "output/email_comum.h"
#include "output/frmenviaemail.h"
#include "output/frmenviaemailacbr.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using dlg::kAtencao;

QString mesDe(const QVariant& data)
{
    if (!data.isValid() || data.isNull() || !vb::IsDate(data.toString()))
        return {};
    return nfe::cancelamento::AnoMes(vb::CDate(data));
}

// The month of the letter's date as the box holds it; none while it holds no date.
QString MesDaCarta(const QString& digitado)
{
    const auto d = vb::DataDigitada(digitado, clk::Date());
    return d ? nfe::cancelamento::AnoMes(*d) : QString();
}

}  // namespace

frmcartacorr::frmcartacorr(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmcartacorr"));
    setWindowTitle(QStringLiteral("Carta de Correção Eletrônica (CCE)"));

    txtSerie = new QLineEdit(this);
    txtNF = new QLineEdit(this);
    txtnrev = new QLineEdit(this);
    txtdtev = new QLineEdit(this);
    txthrev = new QLineEdit(this);
    txtexto = new QPlainTextEdit(this);
    txtexto->setEnabled(false);
    Command1 = new QPushButton(QStringLiteral("Salvar e Transmitir"), this);
    Command2 = new QPushButton(QStringLiteral("Fechar"), this);
    Command3 = new QPushButton(QStringLiteral("Reimprimir Carta"), this);
    Command4 = new QPushButton(QStringLiteral("Enviar Por E-mail"), this);
    Command6 = new QPushButton(QStringLiteral("Emitir Uma Nova Carta"), this);
    for (QPushButton* b : {Command1, Command3, Command4})
        b->setEnabled(false);

    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->defineColunas({{"dte", "Emissão", "dd/mm/yyyy", 15},
                            {"nmcli", "Cliente", {}, 45},
                            {"cpf", "Cpf/Cnpj", {}, 20},
                            {"vrnf", "Valor da NF", "Currency", 20}});
    DBGrid2 = new produtos::GradeLista(this);
    DBGrid2->defineColunas({{"nrev", "No", "#0", 8},
                            {"dtev", "Data", "dd/mm/yyyy", 14},
                            {"hrev", "Hora", {}, 12},
                            {"texto", "Texto de Correção", {}, 66}});
    Label7 = new QLabel(nfe::cce::TextoCondicoesUso(), this);
    Label7->setWordWrap(true);

    Frame1 = new QGroupBox(QStringLiteral("Transmissão da Carta de Correção"), this);
    List1 = new QListWidget(Frame1);
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    File1 = new ListaArquivos(Frame1);
    File1->hide();
    Command5 = new QPushButton(QStringLiteral("Imprmir Carta"), Frame1);
    Command5->setEnabled(false);
    Command7 = new QPushButton(QStringLiteral("Fechar"), Frame1);
    auto* painel = new QVBoxLayout(Frame1);
    painel->addWidget(List1);
    auto* botoesPainel = new QHBoxLayout;
    botoesPainel->addWidget(Command5);
    botoesPainel->addWidget(Command7);
    painel->addLayout(botoesPainel);
    Frame1->hide();

    auto* campos = new QGridLayout;
    int c = 0;
    for (auto [rotulo, w] : {std::pair<const char*, QWidget*>{"Serie", txtSerie}, {"NF No", txtNF},
                             {"No Evento", txtnrev}, {"Data", txtdtev}, {"Hora", txthrev}}) {
        campos->addWidget(new QLabel(QString::fromUtf8(rotulo), this), 0, c);
        campos->addWidget(w, 1, c++);
    }
    auto* grade2 = new QVBoxLayout;
    grade2->addWidget(new QLabel(QStringLiteral("Cartas Já Emitidas Para a NF Informada"), this));
    grade2->addWidget(DBGrid2);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command3, Command4, Command6, Command2})
        botoes->addWidget(b);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(campos);
    raiz->addWidget(DBGrid1);
    raiz->addLayout(grade2);
    raiz->addWidget(new QLabel(QStringLiteral("Texto de Correção"), this));
    raiz->addWidget(txtexto);
    raiz->addWidget(Label7);
    raiz->addLayout(botoes);
    raiz->addWidget(Frame1);
    resize(820, 680);

    setTabOrder(txtSerie, txtNF);
    setTabOrder(txtNF, txtnrev);
    setTabOrder(txtnrev, txtdtev);
    setTabOrder(txtdtev, txthrev);
    setTabOrder(txthrev, txtexto);
    setTabOrder(txtexto, Command1);

    setEnterAsTab(true);
    setUpperCaseAll(true);
    markFocusAll();

    onLostFocus(txtNF, [this] { txtNF_LostFocus(); });
    onChange(txtexto, [this] { txtexto_Change(); });
    onLostFocus(txtexto, [this] { txtexto_LostFocus(); });
    connect(DBGrid2, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior, int) {
        if (!preenchendo_ && linha >= 0 && linha != anterior)
            DBGrid2_RowColChange();
    });
    connect(DBGrid2, &QTableWidget::cellClicked, this, [this](int, int) { DBGrid2_RowColChange(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
}

frmcartacorr::~frmcartacorr() = default;

void frmcartacorr::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        nfe::cce::CriaTabelaCartaCorr(*db_);
        Data3 = db_->OpenRecordset(QStringLiteral("select * from empresa"));
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao abrir a tabela de cartas de correção!\r\n") + e.message(),
                    dlg::vbCritical, kAtencao);
        requestUnloadAfterLoad();
    }
}

void frmcartacorr::Form_Unload(bool& cancel)
{
    // The wait for the monitor's answer runs inside this window; it ends by itself or through
    // its own question.
    if (esperando_)
        cancel = true;
}

void frmcartacorr::Form_KeyDown(QKeyEvent* e)
{
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                       (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && txtexto->hasFocus()) {
        // Enter breaks the line of the correction and moves on, as in every field.
        txtexto->insertPlainText(QStringLiteral("\n"));
        SendKeysToFocus(QStringLiteral("{TAB}"));
        e->accept();
    }
}

QString frmcartacorr::chaveNota()
{
    return notaCarregada() && !Data1.Eof() ? Data1["Chave"].toString().trimmed() : QString();
}

QString frmcartacorr::anoMesNota()
{
    if (!notaCarregada() || Data1.Eof())
        return {};
    return mesDe(Data1["dte"].value());
}

QDate frmcartacorr::emissaoNota()
{
    const QString mes = anoMesNota();
    return QDate::fromString(QStringLiteral("01") + mes, QStringLiteral("ddMMyyyy"));
}

QString frmcartacorr::serieNota() const { return nfe::SerieDaNotaDigitada(txtSerie->text()); }

bool frmcartacorr::notaCarregada()
{
    return db_ && notaAberta_ && !(Data1.Bof() && Data1.Eof());
}

void frmcartacorr::LeCartas()
{
    Data2 = db_->OpenRecordset(QStringLiteral("select * from cartacorr where  serie = ? and nf = ? order by nrev"),
                               {serieNota(), txtNF->text()});
    preenchendo_ = true;
    DBGrid2->Preenche(Data2);
    preenchendo_ = false;
}

void frmcartacorr::CarregaNota()
{
    if (!db_)
        return;
    Data1 = db_->OpenRecordset(QStringLiteral("select * from nf_dados where serie = ? and nfnr = ?"),
                               {serieNota(), txtNF->text()});
    notaAberta_ = true;
    DBGrid1->Preenche(Data1);
    if (!(Data1.Bof() && Data1.Eof()))
        Data1.MoveFirst();
    // Letters the authority registered after their wait was given up are recorded first.
    if (notaCarregada()) {
        try {
            nfe::cce::RegistraCartasArquivadas(*db_, serieNota(), txtNF->text(), chaveNota());
        } catch (const db::DbError& e) {
            dlg::MsgBox(QStringLiteral("Erro ao gravar as cartas de correção registradas!\r\n") + e.message(),
                        dlg::vbCritical, kAtencao);
        }
    }
    LeCartas();
    if (!notaCarregada()) {
        txtexto->setEnabled(false);
        return;
    }
    txtexto->setEnabled(true);
    txtnrev->setText(
        QString::number(nfe::cce::ProximaSequencia(*db_, serieNota(), txtNF->text(), chaveNota())));
    txtdtev->setText(clk::Date().toString(QStringLiteral("dd/MM/yyyy")));
    txthrev->setText(clk::Time().toString(QStringLiteral("HH:mm:ss")));
}

void frmcartacorr::txtNF_LostFocus() { CarregaNota(); }

void frmcartacorr::txtexto_Change() { Command1->setEnabled(txtexto->toPlainText().size() > nfe::cce::kTextoMinimo); }

void frmcartacorr::txtexto_LostFocus()
{
    const QString normal = nfe::cce::TextoDoPedido(txtexto->toPlainText());
    if (normal != txtexto->toPlainText())
        txtexto->setPlainText(normal);
}

int frmcartacorr::sequenciaAtual() const
{
    const int linha = DBGrid2->linhaAtual();
    return linha < 0 ? 0 : static_cast<int>(vb::Int(DBGrid2->valor(linha, QStringLiteral("nrev")).toDouble()));
}

void frmcartacorr::DBGrid2_RowColChange()
{
    const int linha = DBGrid2->linhaAtual();
    if (linha < 0)
        return;
    Command3->setEnabled(true);
    Command4->setEnabled(true);
    Command1->setEnabled(true);
    txtnrev->setText(QString::number(sequenciaAtual()));
    const QVariant data = DBGrid2->valor(linha, QStringLiteral("dtev"));
    txtdtev->setText(vb::IsDate(data.toString()) ? vb::CDate(data).toString(QStringLiteral("dd/MM/yyyy"))
                                                 : data.toString());
    txthrev->setText(DBGrid2->valor(linha, QStringLiteral("hrev")).toString());
    txtexto->setPlainText(DBGrid2->valor(linha, QStringLiteral("texto")).toString());
}

namespace {

// What the clerk is told of letter nSeq of the invoice, registered by the authority and recorded
// with the text it registered, read where a request of the sequence with texto went or waited:
// whether the text registered is texto (compared as the request writer writes both), and the
// message saying so.
std::pair<QString, bool> AvisoCartaGravada(db::Database& db, const QString& serie, const QString& nf, int nSeq,
                                           const QString& texto)
{
    const auto registrado = nfe::cce::TextoGravado(db, serie, nf, nSeq);
    if (registrado && nfe::cce::MesmoTexto(*registrado, texto))
        return {QStringLiteral("A SEFAZ registrou a carta de correção nº %1 desta NF com este texto: a carta foi "
                               "gravada.")
                    .arg(nSeq),
                true};
    return {QStringLiteral("A SEFAZ registrou a carta de correção nº %1 desta NF com o texto de um envio anterior: a "
                           "carta foi gravada com o texto registrado; este texto não foi registrado.")
                .arg(nSeq),
            false};
}

}  // namespace

void frmcartacorr::Command1_Click()
{
    if (!db_)
        return;
    if (notaAberta_)
        Data1.Requery();
    if (!notaCarregada()) {
        dlg::MsgBox(QStringLiteral("Erro! NF inexistente!"), dlg::vbCritical, kAtencao);
        return;
    }
    Data1.MoveFirst();
    const QString chave = chaveNota();
    if (!nfe::ChaveValida(chave)) {
        dlg::MsgBox(QStringLiteral("Erro! Chave de acesso da NF inválida!"), dlg::vbCritical, kAtencao);
        return;
    }
    // Only an NF-e the authority authorised takes a letter: asked before anything is written.
    if (nfe::AcaoRecusada(db_, serieNota(), txtNF->text(), nfe::AcaoNota::CartaCorrecao))
        return;
    const QString texto = nfe::cce::TextoDoPedido(txtexto->toPlainText());
    if (const auto falha = nfe::cce::ConfereEntradas({txtnrev->text(), txtdtev->text(), txthrev->text(), texto})) {
        dlg::MsgBox(falha->mensagem, falha->icone, kAtencao);
        return;
    }
    const int nSeq = static_cast<int>(vb::CNumeroDigitado(txtnrev->text()));
    // The authority takes a sequence once: a letter already registered is not sent again.
    try {
        if (nfe::cce::CartaGravada(*db_, serieNota(), txtNF->text(), nSeq)) {
            dlg::MsgBox(QStringLiteral("Erro! A carta de correção nº %1 desta NF já foi registrada! "
                                       "Emita uma nova carta.")
                            .arg(nSeq),
                        dlg::vbExclamation, kAtencao);
            return;
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao ler as cartas de correção!\r\n") + e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    // What an earlier sending of the sequence left, its wait ended, is read before the hand-over
    // removes anything of it: a registration is that letter, with its own text, and this one is
    // not sent.
    try {
        if (!nfe::estado::EntregaAberta(*db_, nfe::estado::Pedido::CartaCorrecao, serieNota(), txtNF->text(), nSeq)) {
            const auto lidas = nfe::cce::LeRespostasNaEntrega(*db_, serieNota(), txtNF->text(), chave, nSeq, true);
            const QString resposta = fs::Join(Var.PastaRetorno, nfe::cce::NomeResposta(chave, nSeq));
            const QString status = lidas.ficam > 0 && nfe::cce::RespostaCompleta(resposta)
                                       ? nfe::cce::StatusResposta(resposta)
                                       : QString();
            const auto d = nfe::estado::DesfechoDoStatus(nfe::estado::Pedido::CartaCorrecao, status);
            if (lidas.gravadas > 0 || d == nfe::estado::Desfecho::Registra || d == nfe::estado::Desfecho::JaRegistrado) {
                List1->clear();
                Frame1->show();
                Carta c;
                c.chave = chave;
                c.serie = serieNota();
                c.nf = txtNF->text();
                c.nSeq = nSeq;
                c.texto = texto;
                if (lidas.gravadas > 0) {
                    const auto aviso = AvisoCartaGravada(*db_, c.serie, c.nf, c.nSeq, c.texto);
                    List1->addItem(aviso.first);
                    dlg::MsgBox(aviso.first, aviso.second ? dlg::vbInformation : dlg::vbExclamation, kAtencao);
                    LeCartas();
                } else {
                    cartaJaRegistrada(c, status);
                }
                return;
            }
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao ler as cartas de correção!\r\n") + e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    // Nor one the authority may still register: sending it again would delete its answer, or be
    // refused as a duplicate (573) once the monitor has taken it.
    bool fora = false;
    try {
        fora = nfe::cce::SequenciaFora(*db_, serieNota(), txtNF->text(), chave, nSeq);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao ler as cartas de correção!\r\n") + e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    if (fora || nfe::cce::AguardandoRetorno(chave, nSeq)) {
        dlg::MsgBox(QStringLiteral("Erro! A carta de correção nº %1 desta NF ainda aguarda o retorno da SEFAZ! "
                                   "Emita uma nova carta.")
                        .arg(nSeq),
                    dlg::vbExclamation, kAtencao);
        return;
    }

    if (dlg::MsgBox(QStringLiteral("Confirma a emissão da carta de correção?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao) != dlg::vbYes)
        return;
    if (texto != txtexto->toPlainText())
        txtexto->setPlainText(texto);

    Carta c;
    c.chave = chave;
    c.serie = serieNota();
    c.nf = txtNF->text();
    c.nSeq = nSeq;
    c.data = *vb::DataDigitada(txtdtev->text(), clk::Date());
    c.hora = vb::HoraDigitada(txthrev->text())->toString(QStringLiteral("HH:mm:ss"));
    c.texto = texto;
    nfe::cce::Pedido p;
    p.chave = chave;
    p.nSeq = c.nSeq;
    if (!(Data3.Bof() && Data3.Eof())) {
        Data3.MoveFirst();
        p.cOrgao = Data3["cdUF"].toString().trimmed();
        p.cnpj = nfe::DocumentoEvento(Data3["cpf"].toString());
    }
    p.tpAmb = Var.Ambiente;
    p.horarioVerao = Var.HorarioVerao;
    p.data = c.data;
    p.hora = c.hora;
    p.texto = texto;
    const QString caminho = nfe::cce::ArquivoPedido(chave, c.nSeq);
    // What an earlier sending of the sequence left is charged to it before it goes, whatever stops
    // this hand-over after.
    if (!nfe::PostasDeLadoNaJanela([&] { return nfe::cce::PoeDeLadoNaEntrega(db_, c.serie, c.nf, chave, c.nSeq); },
                                   kAtencao))
        return;
    // Asked again now that the clerk answered: while the question stood open another workstation
    // may have recorded the NF-e's cancellation. The request is written under the same lock as
    // that answer.
    bool gravado = false;
    QString erro;
    if (!nfe::EntregaNaJanela(
            db_, c.serie, c.nf, nfe::AcaoNota::CartaCorrecao,
            [&] {
                // Asked again under the lock: another workstation may have sent this sequence.
                if (nfe::cce::SequenciaFora(*db_, c.serie, c.nf, chave, c.nSeq)) {
                    erro = QStringLiteral("Erro! A carta de correção nº %1 desta NF ainda aguarda o retorno da SEFAZ! "
                                          "Emita uma nova carta.")
                               .arg(c.nSeq);
                    return;
                }
                // The sequence sent again after its wait ended: the earlier request the monitor took
                // and did not answer yet is answered first, under the same name: what lies under it
                // now is read by this request's wait.
                const nfe::estado::NaEntrega na = nfe::estado::PastasNaEntrega(caminho, {});
                const QStringList linhas = nfe::cce::LinhasPedido(p);
                gravado = nfe::GravaEvento(caminho, linhas, &erro);
                // Out from now on, whatever the monitor does with the file, until it is answered; its
                // digest tells the event the authority registers from it.
                if (gravado)
                    nfe::estado::RegistraPedidoEntregue(*db_, nfe::estado::Pedido::CartaCorrecao, c.serie, c.nf,
                                                        chave, c.nSeq, 0, nullptr, na,
                                                        nfe::DigestoEvento(nfe::BytesEvento(linhas)));
            },
            kAtencao))
        return;
    Var.CaminhoArquivo = caminho;
    if (!gravado) {
        dlg::MsgBox(erro, dlg::vbCritical, kAtencao);
        return;
    }

    List1->clear();
    Frame1->show();
    List1->setFocus();
    List1->addItem(QStringLiteral("Aguarde.......Transmitindo......."));
    AguardaRetornoCce(c);
}

void frmcartacorr::AguardaRetornoCce(const Carta& c)
{
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5})
        b->setEnabled(false);
    QCoreApplication::processEvents();
    const QString resposta = nfe::cce::NomeResposta(c.chave, c.nSeq);
    const QString erro = nfe::cce::NomeErro(c.chave, c.nSeq);
    const QString pasta = fs::Resolve(Var.PastaRetorno);
    // The monitor writes in place: an answer is read once complete, an error report once it stood
    // unchanged longer than the monitor pauses between its passes.
    nfe::estado::RespostaParada erroCompleto;
    // What the hand-over read and gave to neither request of the sequence.
    try {
        for (const auto& r :
             nfe::estado::MostraRespostasIncertas(*db_, nfe::estado::Pedido::CartaCorrecao, c.serie, c.nf, c.nSeq))
            List1->addItems(nfe::estado::LinhasRespostaGuardada(r));
    } catch (const db::DbError&) {
    }
    QString achado;
    // An earlier request's registration of the sequence, read in the wait: recorded with the text
    // it registered, or left for the status query.
    std::optional<nfe::estado::Lida> anterior;
    esperando_ = true;
    const bool chegou = acbr::EsperaAteVirarMinuto(
        [&] {
            // Only this request's two names are looked at (the report first, as a listing sorts
            // them): the folder is never listed, whatever it holds.
            for (const QString& nome : {erro, resposta}) {
                const QString caminho = fs::Join(pasta, nome);
                if (!fs::FileExists(caminho))
                    continue;
                if ((nome == resposta && nfe::cce::RespostaCompleta(caminho)) ||
                    (nome == erro && erroCompleto(caminho))) {
                    // An answer owed to an earlier request of the sequence is no answer of this one,
                    // but it is read: one that registered the sequence ends this wait, as this
                    // request can only be answered as its duplicate.
                    try {
                        const auto lida = nfe::cce::DescartaRespostaAnterior(
                            *db_, c.serie, c.nf, c.chave, c.nSeq, [&](const QString& r) {
                                return QFileInfo(r).fileName().compare(resposta, Qt::CaseInsensitive) == 0
                                           ? nfe::cce::RespostaCompleta(r)
                                           : erroCompleto(r);
                            });
                        for (const auto& r : nfe::estado::MostraRespostasIncertas(
                                 *db_, nfe::estado::Pedido::CartaCorrecao, c.serie, c.nf, c.nSeq))
                            List1->addItems(nfe::estado::LinhasRespostaGuardada(r));
                        if (lida == nfe::estado::Lida::Gravada || lida == nfe::estado::Lida::Fica) {
                            anterior = lida;
                            return true;
                        }
                        if (lida)
                            return false;
                    } catch (const db::DbError&) {
                        return false;  // read again on the next turn
                    }
                    achado = nome;
                    return true;
                }
            }
            return false;
        },
        [] {
            return dlg::MsgBox(QStringLiteral("Tempo esgotado! Deseja Abortar?"),
                               dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao) != dlg::vbYes;
        });
    esperando_ = false;
    const QString caminho = fs::Join(pasta, achado);
    if (anterior) {
        const QString status = nfe::cce::StatusResposta(fs::Join(pasta, resposta));
        if (*anterior == nfe::estado::Lida::Fica) {
            List1->addItem(QStringLiteral("Erro! Carta de Correção Não Homologada"));
            cartaJaRegistrada(c, status);
        } else {
            try {
                List1->addItem(AvisoCartaGravada(*db_, c.serie, c.nf, c.nSeq, c.texto).first);
            } catch (const db::DbError& e) {
                List1->addItem(e.message());
            }
            LeCartas();
        }
    } else if (!chegou) {
        List1->addItem(QStringLiteral("Processo Abortado Pelo Usuário"));
        List1->addItem(QStringLiteral("Termino"));
    } else if (achado.compare(resposta, Qt::CaseInsensitive) == 0) {
        const QString status = nfe::cce::StatusResposta(caminho);
        if (nfe::cce::Registrada(status)) {
            List1->addItem(QStringLiteral("Retorno Obtido Com Sucesso...."));
            List1->addItems(nfe::cce::LinhasResposta(caminho));
            try {
                nfe::cce::GravaCarta(*db_, c.serie, c.nf, c.nSeq, c.data, c.hora, c.texto);
            } catch (const db::DbError& e) {
                List1->addItem(QStringLiteral("ERRO AO GRAVAR A CARTA DE CORREÇÃO!"));
                dlg::MsgBox(QStringLiteral("A carta de correção foi registrada pela SEFAZ, mas não pôde ser gravada!\r\n") +
                                e.message(),
                            dlg::vbCritical, kAtencao);
            }
            LeCartas();
        } else if (nfe::estado::DesfechoDoStatus(nfe::estado::Pedido::CartaCorrecao, status) ==
                   nfe::estado::Desfecho::JaRegistrado) {
            List1->addItem(QStringLiteral("Erro! Carta de Correção Não Homologada"));
            List1->addItems(nfe::cce::LinhasResposta(caminho));
            cartaJaRegistrada(c, status);
        } else {
            List1->addItem(QStringLiteral("Erro! Carta de Correção Não Homologada"));
            List1->addItems(nfe::cce::LinhasResposta(caminho));
            if (status.isEmpty())
                List1->addItem(QStringLiteral("Resposta ilegível: ") + achado);
            else
                encerraPedido(c, QStringLiteral("rejeição ") + status);
        }
    } else {
        List1->addItem(QStringLiteral("Erro! Carta de Correção Não Homologada"));
        List1->addItems(nfe::cce::LinhasErro(caminho));
        encerraPedido(c, QStringLiteral("erro do monitor"));
    }
    List1->addItem(QStringLiteral("Termino da transmissão"));
    Command2->setEnabled(true);
    Command5->setEnabled(true);
}

void frmcartacorr::cartaJaRegistrada(const Carta& c, const QString& status)
{
    // The authority holds this sequence, with this request's text or an earlier one's: only the
    // status query lists the text, and records it; the clerk is told which once it is recorded.
    const QString aviso = QStringLiteral("A SEFAZ já tem a carta de correção nº %1 desta NF registrada (retorno %2).")
                              .arg(c.nSeq)
                              .arg(status);
    List1->addItem(aviso);
    if (dlg::MsgBox(aviso + QStringLiteral("\r\nDeseja consultar agora a situação da NF-e? A consulta grava a carta "
                                           "com o texto registrado na SEFAZ."),
                    dlg::vbYesNo + dlg::vbQuestion, kAtencao) != dlg::vbYes) {
        List1->addItem(QStringLiteral("Consulte a situação da NF-e para gravar a carta registrada."));
        return;
    }
    if (const auto& consulta = nfe::Ganchos().consultarNfe)
        consulta(c.chave, {});
    LeCartas();
    try {
        const auto registrado = nfe::cce::TextoGravado(*db_, c.serie, c.nf, c.nSeq);
        if (!registrado)
            List1->addItem(QStringLiteral("Consulte a situação da NF-e para gravar a carta registrada."));
        else if (nfe::cce::MesmoTexto(*registrado, c.texto))
            List1->addItem(QStringLiteral("A carta de correção nº %1 desta NF foi gravada: a SEFAZ registrou este texto.")
                               .arg(c.nSeq));
        else
            List1->addItem(QStringLiteral("A carta de correção nº %1 desta NF foi gravada com o texto registrado na "
                                          "SEFAZ, de um envio anterior: este texto não foi registrado.")
                               .arg(c.nSeq));
    } catch (const db::DbError& e) {
        List1->addItem(e.message());
    }
}

void frmcartacorr::encerraPedido(const Carta& c, const QString& desfecho)
{
    try {
        db::Repete(db_, [&] {
            nfe::estado::EncerraEntregas(*db_, nfe::estado::Pedido::CartaCorrecao, c.serie, c.nf, desfecho, c.nSeq);
        });
    } catch (const db::DbError& e) {
        List1->addItem(e.message());
    }
}

void frmcartacorr::ImprimeCce()
{
    PdfGerado = QStringLiteral("N");
    if (!notaCarregada())
        return;
    const QString chave = chaveNota();
    const int nSeq = sequenciaAtual();
    if (!nfe::ChaveValida(chave) || nSeq < 1)
        return;
    const QString mesCarta = MesDaCarta(txtdtev->text());
    const QString mesNota = anoMesNota();
    CaminhoEventoXml = nfe::cce::ProcuraEvento(mesCarta, chave, nSeq, emissaoNota());
    if (CaminhoEventoXml.isEmpty())
        return;
    PdfGerado = QStringLiteral("S");

    if (!acbr::Instalado()) {
        dlg::MsgBox(QStringLiteral("Erro! Componente gerador do PDF não encontrado!"), dlg::vbCritical, kAtencao);
        PdfGerado = QStringLiteral("N");
        return;
    }
    CaminhoEventoPdf = nfe::cce::PdfEvento(mesCarta, chave, nSeq);
    if (fs::FileExists(CaminhoEventoPdf))
        return;
    CaminhoEventoPdf = nfe::cce::PdfEvento(mesNota, chave, nSeq);
    if (fs::FileExists(CaminhoEventoPdf))
        return;

    auto falha = [this](const QString& texto) {
        dlg::MsgBox(texto, dlg::vbExclamation, kAtencao);
        PdfGerado = QStringLiteral("N");
    };
    const auto comando = danfe::ComandoEventoPdf(CaminhoEventoXml, nfe::cce::ArquivoNfe(mesNota, chave), false);
    if (!comando)
        return falha(QStringLiteral("Erro! O caminho do XML não pode ser passado ao gerador do PDF: ") + CaminhoEventoXml);
    QString erro;
    auto pedido = danfe::EnviaComando(*comando, &erro);
    if (!pedido)
        return falha(erro);
    const QString sequencia = nfe::cce::Sequencia(nSeq);
    const bool pronto = danfe::AguardaAteVirarMinuto(
        [&] { return acbr::PdfCompleto(danfe::PdfEventoMonitor(QStringLiteral("110110"), chave, sequencia)); });
    if (!pronto) {
        pedido->Desiste();
        return falha(QStringLiteral("Erro! Tente Novamente!"));
    }
    // The new copy is filed under the letter's month, whose folder the monitor may not have
    // made yet (a letter archived under the invoice's month).
    const QString destino = nfe::cce::PdfEvento(mesCarta, chave, nSeq);
    const QString pasta = destino.left(destino.lastIndexOf(u'/') + 1);
    if (!fs::CreateFolder(pasta, true) ||
        !fs::MoveFile(danfe::PdfEventoMonitor(QStringLiteral("110110"), chave, sequencia), destino))
        return falha(QStringLiteral("Erro! Não foi possível mover o PDF para ") + destino);
    CaminhoEventoPdf = destino;
    PdfGerado = QStringLiteral("S");
}

void frmcartacorr::Command3_Click()
{
    ImprimeCce();
    if (PdfGerado == QLatin1String("S"))
        danfe::AbrePdf(CaminhoEventoPdf);
    Command6_Click();
}

void frmcartacorr::Command5_Click()
{
    LeCartas();
    if (DBGrid2->rowCount() > 0) {
        preenchendo_ = true;
        DBGrid2->setCurrentCell(DBGrid2->rowCount() - 1, 0);
        preenchendo_ = false;
    }
    Command3_Click();
}

void frmcartacorr::Command4_Click()
{
    if (!notaCarregada() || !vb::IsNumeroDigitado(txtnrev->text()))
        return;
    const QString chave = chaveNota();
    const int nSeq = static_cast<int>(vb::CNumeroDigitado(txtnrev->text()));
    if (!nfe::ChaveValida(chave) || nSeq < 1)
        return;
    const QString numero = txtNF->text();
    const QString mesCarta = MesDaCarta(txtdtev->text());
    const QString pdf = nfe::cce::PdfEvento(mesCarta, chave, nSeq);

    if (Var.TipoEnvioEmail == QLatin1String("2")) {
        Var.DocValido = QStringLiteral("CCE_") + numero;
        frmEnviaEmailACBR w;
        w.Load();
        // The copies are made by "Enviar", once the mail has the monitor's channel.
        if (fs::FileExists(pdf)) {
            const QString falha =
                QStringLiteral("Erro! Não foi possível copiar a carta de correção para ") + acbr::Pasta() + "anexos/";
            w.AnexaCopia(nfe::cce::ProcuraEvento(mesCarta, chave, nSeq, emissaoNota()), nfe::cce::CopiaEmailXml(numero),
                         falha);
            w.AnexaCopia(pdf, nfe::cce::CopiaEmailPdf(numero), falha);
        } else {
            w.List1->addItem(nfe::cce::CopiaEmailXml(numero));
            w.List1->addItem(nfe::cce::CopiaEmailPdf(numero));
        }
        dlg::ShowModal(&w);
        return;
    }

    // The letter's own archive, wherever the monitor filed it.
    const QString xml = nfe::cce::ProcuraEvento(mesCarta, chave, nSeq, emissaoNota());
    CaminhoEventoXml = xml.isEmpty() ? nfe::cce::ArquivoEvento(mesCarta, chave, nSeq) : xml;
    frmenviaemail w;
    w.Load();
    w.File1->setNomes([pasta = Var.PastaAutorizados + mesCarta + "/"](const QString& padrao) {
        return nfe::NomesParaMostrar(pasta, padrao);
    });
    w.File1->setPattern(chave + "_" + nfe::cce::Sequencia(nSeq) + "-procEventoNfe.*");
    w.File1->Refresh();
    w.List1->addItem(CaminhoEventoXml);
    w.List1->addItem(pdf);
    dlg::ShowModal(&w);
    Command6_Click();
}

void frmcartacorr::Command6_Click()
{
    for (QPushButton* b : {Command1, Command3, Command4})
        b->setEnabled(false);
    txtnrev->clear();
    txtdtev->clear();
    txthrev->clear();
    txtexto->clear();
    CarregaNota();
}

void frmcartacorr::Command7_Click()
{
    Command6_Click();
    Frame1->hide();
}

void frmcartacorr::Command2_Click() { Unload(); }
