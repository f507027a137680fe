#include "transport/frmCTE_CartaCorr.h"

#include "nfe/evento_xml.h"
#include "invoice/controle_dados.h"
#include "nfe/cartacorrecao.h"
#include "nfe/regras_transporte.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"
#include "transport/manifesto.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_xml.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using campos::Botao;
using campos::Caixa;

namespace {

QTableWidget* CartaGrade(QWidget* pai, const char* nome, const QStringList& titulos)
{
    auto* g = new QTableWidget(0, titulos.size(), pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(titulos);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

void CartaPreenche(QTableWidget* g, const QList<QStringList>& linhas)
{
    g->setRowCount(0);
    g->setRowCount(linhas.size());
    for (int l = 0; l < linhas.size(); ++l)
        for (int c = 0; c < linhas[l].size(); ++c)
            g->setItem(l, c, new QTableWidgetItem(linhas[l][c]));
}

}  // namespace

frmCTE_CartaCorr::frmCTE_CartaCorr(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmCTE_CartaCorr"));
    setWindowTitle(QStringLiteral("Cte - Carta de Correção"));
    txtNF = Caixa(this, "txtNF", 10);
    txtSerie = Caixa(this, "txtSerie", 3);
    txtnrev = Caixa(this, "txtnrev", 2);
    txtdtev = Caixa(this, "txtdtev", 60);
    txthrev = Caixa(this, "txthrev", 60);
    txtexto = Caixa(this, "txtexto", 500);
    txtexto->setEnabled(false);
    txtnri = Caixa(this, "txtnri", 2);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"dte", "Emissão", "dd/mm/yyyy", 15},
                            {"nmrem", "Cliente", {}, 45},
                            {"cpfrem", "Cpf/Cnpj", {}, 20},
                            {"vrcte", "Valor da NF", "Currency", 20}});
    DBGrid1->setMaximumHeight(80);
    DBGrid2 = CartaGrade(this, "DBGrid2", {QStringLiteral("ID Grupo"), QStringLiteral("ID Tag"),
                                           QStringLiteral("Texto de Correção")});
    DBGrid3 = CartaGrade(this, "DBGrid3", {QStringLiteral("Evento"), QStringLiteral("Grupo"), QStringLiteral("Item")});
    WEBArq = new QPlainTextEdit(this);
    WEBArq->setObjectName(QStringLiteral("WEBArq"));
    WEBArq->setReadOnly(true);
    Command8 = Botao(this, "Command8", QStringLiteral("Salvar"));
    Command1 = Botao(this, "Command1", QStringLiteral("Salvar e Transmitir"));
    Command6 = Botao(this, "Command6", QStringLiteral("Emitir Uma Nova Carta"));
    Command3 = Botao(this, "Command3", QStringLiteral("Reimprimir Carta"));
    Command2 = Botao(this, "Command2", QStringLiteral("Fechar"));
    Frame1 = new QGroupBox(QStringLiteral("Transmissão da Carta de Correção"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    List1 = new QListWidget(Frame1);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Command5 = Botao(Frame1, "Command5", QStringLiteral("Imprimir Carta"));
    Command5->setEnabled(false);
    Command7 = Botao(Frame1, "Command7", QStringLiteral("Fechar"));
    auto* lf = new QVBoxLayout(Frame1);
    lf->addWidget(List1, 1);
    auto* bf = new QHBoxLayout;
    bf->addWidget(Command5);
    bf->addStretch();
    bf->addWidget(Command7);
    lf->addLayout(bf);
    Frame1->hide();

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, QStringLiteral("Serie"), txtSerie);
    campos::Poe(g, 0, 1, QStringLiteral("CTe No"), txtNF);
    campos::Poe(g, 0, 2, QStringLiteral("No Evento"), txtnrev);
    campos::Poe(g, 2, 0, QStringLiteral("ID Grupo"), txtdtev);
    campos::Poe(g, 2, 1, QStringLiteral("ID Tag"), txthrev);
    campos::Poe(g, 2, 2, QStringLiteral("Item"), txtnri);
    campos::Poe(g, 4, 0, QStringLiteral("Correção"), txtexto, 3);
    auto* caixaItens = new QGroupBox(QStringLiteral("Item(ns) a Ser(em) Corrigido(s)"), this);
    (new QVBoxLayout(caixaItens))->addWidget(DBGrid2);
    auto* caixaOutras = new QGroupBox(QStringLiteral("Caartas Já Emitidas"), this);
    (new QVBoxLayout(caixaOutras))->addWidget(DBGrid3);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command8, Command1, Command6, Command3})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(Command2);
    auto* esquerda = new QVBoxLayout;
    esquerda->addLayout(g);
    esquerda->addWidget(DBGrid1);
    esquerda->addWidget(caixaItens, 1);
    esquerda->addWidget(caixaOutras, 1);
    esquerda->addLayout(botoes);
    auto* raiz = new QHBoxLayout(this);
    raiz->addLayout(esquerda, 3);
    raiz->addWidget(WEBArq, 2);
    raiz->addWidget(Frame1, 2);
    resize(1000, 620);
    setTabOrder(txtNF, txtSerie);

    markFocusAll();
    connect(txtNF, &QLineEdit::editingFinished, this, [this] { txtNF_LostFocus(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this](int l, int) { DBGrid2_DblClick(l); });
    connect(DBGrid3, &QTableWidget::cellDoubleClicked, this, [this](int l, int) { DBGrid3_DblClick(l); });
}

frmCTE_CartaCorr::~frmCTE_CartaCorr() = default;

void frmCTE_CartaCorr::Form_Load()
{
    txtSerie->setText(Var.SerieDocumento);
    txtNF->setText(Var.NumeroDocumento);
    const QString xml = Var.RetornoBusca2.toString();
    QFile f(fs::Resolve(xml));
    if (!xml.isEmpty() && f.open(QIODevice::ReadOnly))
        WEBArq->setPlainText(QString::fromUtf8(f.readAll()));
    // The list window hands the CT-e over: it is shown at once.
    if (!txtNF->text().isEmpty())
        txtNF_LostFocus();
    txtNF->setFocus();
}

void frmCTE_CartaCorr::Form_Unload(bool& cancel)
{
    if (aguardando_)
        cancel = true;
}

QString frmCTE_CartaCorr::serieCte() const
{
    // "001" as the list shows it, "1" as the CT-e is stored.
    const QString digitada = txtSerie->text().trimmed();
    return mdfe::SerieDigitada(digitada).value_or(digitada);
}

int frmCTE_CartaCorr::sequencia() const
{
    bool ok = false;
    const int n = txtnrev->text().trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool frmCTE_CartaCorr::leConhecimento()
{
    chave_.clear();
    dte_ = {};
    try {
        db::Recordset rs = cte::BancoCte()->OpenRecordset(
            QStringLiteral("select *, rowid as rid from cte where serie = ? and ctenr = ?"),
            {serieCte(), txtNF->text().trimmed()});
        if (!rs.Eof()) {
            chave_ = rs["Chave"].toString().trimmed();
            dte_ = rs["dte"].value().toDate();
        }
        const bool achou = !rs.Eof();
        rs.Requery();
        DBGrid1->Preenche(rs);
        return achou;
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
}

bool frmCTE_CartaCorr::permiteCarta()
{
    return transporte::Permitido([&] {
        return cte::PermiteConhecimento(*cte::BancoCte(), serieCte(), txtNF->text().trimmed(),
                                        cte::Acao::Corrigir);
    });
}

void frmCTE_CartaCorr::leItens()
{
    try {
        auto banco = cte::BancoCte();
        itens_ = cte::ItensCarta(*banco, serieCte(), txtNF->text().trimmed(), sequencia());
        outras_ = cte::OutrasCartas(*banco, serieCte(), txtNF->text().trimmed(), sequencia());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    QList<QStringList> a, b;
    for (const cte::ItemCarta& i : itens_)
        a << QStringList{i.idgrupo, i.idtag, i.texto};
    for (const cte::ItemCarta& i : outras_)
        b << QStringList{QString::number(i.nrev), i.idgrupo, i.idtag};
    CartaPreenche(DBGrid2, a);
    CartaPreenche(DBGrid3, b);
}

void frmCTE_CartaCorr::carregaCartas(bool propoe)
{
    const bool achou = leConhecimento();
    txtexto->setEnabled(achou);
    if (achou && propoe) {
        try {
            txtnrev->setText(QString::number(
                cte::ProximaCarta(*cte::BancoCte(), serieCte(), txtNF->text().trimmed(), chave_, dte_)));
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
        }
        txtdtev->clear();
        txthrev->clear();
    }
    leItens();
}

void frmCTE_CartaCorr::txtNF_LostFocus()
{
    // Leaving the box again without changing the CT-e keeps the letter being prepared.
    const QString cte = serieCte() + u'/' + txtNF->text().trimmed();
    if (cte == carregado_)
        return;
    carregado_ = cte;
    carregaCartas(true);
}

void frmCTE_CartaCorr::Command8_Click()
{
    // The letter is the event's sequence: 1 to 99 as the layout takes it.
    const int seq = sequencia();
    if (chave_.isEmpty() || seq < 1 || seq > cte::kSequenciaMaximaCarta) {
        dlg::MsgBox(QStringLiteral("Informe um CTe existente e o número do evento (1 a 99)!"), dlg::vbExclamation,
                    dlg::kAtencao);
        return;
    }
    if (!permiteCarta())
        return;
    // What the law the letter quotes forbids correcting is refused while the clerk is at it.
    if (const QString recusa = nfe::RecusaCorrecaoCte(txtdtev->text(), txthrev->text()); !recusa.isEmpty()) {
        dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
        txthrev->setFocus();
        return;
    }
    cte::ItemCarta i;
    i.nrev = seq;
    i.idgrupo = txtdtev->text();
    i.idtag = txthrev->text();
    i.texto = txtexto->text();
    i.iditem = txtnri->text();
    try {
        cte::GravaItemCarta(*cte::BancoCte(), serieCte(), txtNF->text().trimmed(), i);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    leItens();
    for (QLineEdit* c : {txtdtev, txthrev, txtexto, txtnri})
        c->clear();
    txtdtev->setFocus();
}

void frmCTE_CartaCorr::DBGrid2_DblClick(int linha)
{
    if (linha < 0 || linha >= itens_.size())
        return;
    const cte::ItemCarta item = itens_.at(linha);
    Command3->setEnabled(true);
    Command1->setEnabled(true);
    if (dlg::MsgBox(QStringLiteral("Excluir?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao)
        == dlg::vbYes) {
        try {
            cte::ApagaItemCarta(*cte::BancoCte(), item.id);
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
        }
        leItens();
        return;
    }
    txtnrev->setText(QString::number(item.nrev));
    txtdtev->setText(item.idgrupo);
    txthrev->setText(item.idtag);
    txtexto->setText(item.texto);
    txtnri->setText(item.iditem);
    txtdtev->setFocus();
}

void frmCTE_CartaCorr::DBGrid3_DblClick(int linha)
{
    if (linha < 0 || linha >= outras_.size())
        return;
    const int nrev = outras_.at(linha).nrev;
    const auto r = dlg::InputBoxEx(QStringLiteral("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 REIMPRIMIR\r\n1 EDITAR\r\n"
                                                  "2 NÃO FAZER NADA"),
                                   QStringLiteral("CARTA DE CORREÇÃO"), QStringLiteral("0"));
    if (!r)
        return;
    if (*r == QLatin1String("0")) {
        txtnrev->setText(QString::number(nrev));
        Command3_Click();
    } else if (*r == QLatin1String("1")) {
        txtnrev->setText(QString::number(nrev));
        leItens();
        Command1->setEnabled(true);
    }
}

namespace {

// What the clerk is told of letter seq of the CT-e, registered by the authority and kept with the
// items it registered: este, whether they are the request's (compared as the request writer writes
// both).
QString AvisoCartaGravada(int seq, bool este)
{
    return este ? QStringLiteral("A SEFAZ registrou a carta de correção nº %1 deste CTe com este texto: a carta foi "
                                 "gravada.")
                      .arg(seq)
                : QStringLiteral("A SEFAZ registrou a carta de correção nº %1 deste CTe com o texto de um envio "
                                 "anterior: a carta foi gravada com o texto registrado; este texto não foi registrado.")
                      .arg(seq);
}

}  // namespace

void frmCTE_CartaCorr::Command1_Click()
{
    if (aguardando_)
        return;
    if (!leConhecimento()) {
        dlg::MsgBox(QStringLiteral("Erro! NF inexistente!"), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    const int seq = sequencia();
    if (!mdfe::ChaveEvento(chave_) || seq < 1 || seq > cte::kSequenciaMaximaCarta) {
        // The key and the sequence name the request and its answers.
        dlg::MsgBox(QStringLiteral("Erro! CTe sem chave de acesso válida ou número do evento inválido!"),
                    dlg::vbCritical, dlg::kAtencao);
        return;
    }
    // What an earlier sending of the sequence left, its wait ended, is read before the hand-over
    // removes anything of it: a registration is that letter, kept with its own text, and this one
    // is not sent.
    try {
        // The items typed for this letter, before a registration read now keeps the registered ones.
        const QList<cte::ItemCarta> digitados =
            cte::ItensCarta(*cte::BancoCte(), serieCte(), txtNF->text().trimmed(), seq);
        if (cte::LeRespostasNaEntrega(*cte::BancoCte(), chave_, transporte::kPedidoCarta, seq, true).gravadas > 0) {
            const bool este = cte::MesmosItens(
                digitados, cte::ItensCarta(*cte::BancoCte(), serieCte(), txtNF->text().trimmed(), seq));
            const QString aviso = AvisoCartaGravada(seq, este);
            List1->clear();
            Frame1->show();
            Frame1->raise();
            List1->addItem(aviso);
            List1->addItem(QStringLiteral("Nenhum novo envio foi feito."));
            dlg::MsgBox(aviso, este ? dlg::vbInformation : dlg::vbExclamation, dlg::kAtencao);
            leItens();
            return;
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    // Sending it again would be refused as the letter the authority holds under this number.
    if (cte::CartaEnviada(chave_, seq, dte_)) {
        dlg::MsgBox(QStringLiteral("Erro! A carta de correção nº %1 deste CTe já foi registrada ou ainda aguarda o "
                                   "retorno da SEFAZ! Emita uma nova carta.")
                        .arg(seq),
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    // A letter is only for a CT-e the authority holds authorised (a cancelled one takes none), and
    // not while another of its events is out.
    if (!permiteCarta())
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma a emissão da carta de correção?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao) != dlg::vbYes)
        return;
    leItens();
    if (itens_.isEmpty()) {
        // The layout refuses a letter that corrects nothing.
        dlg::MsgBox(QStringLiteral("Erro! Informe ao menos um item a ser corrigido!"), dlg::vbExclamation,
                    dlg::kAtencao);
        return;
    }
    // Items saved before the letter refused them go no further either.
    for (const cte::ItemCarta& i : itens_) {
        if (const QString recusa = nfe::RecusaCorrecaoCte(i.idgrupo, i.idtag); !recusa.isEmpty()) {
            dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
            return;
        }
    }
    mdfe::CabecalhoEvento c;
    c.chave = chave_;
    c.tpAmb = Var.Ambiente;
    c.dhEvento = mdfe::DataHoraEventoMdf(clk::Now(), Var.HorarioVerao);
    QString erro;
    try {
        const mdfe::EmissorEvento emp = mdfe::LeEmissorEvento(*saida::BancoDados());
        c.cOrgao = emp.cdUF;
        c.cnpj = emp.cpf;
    } catch (const db::DbError& e) {
        erro = e.message();
    }
    QByteArray pedido;
    try {
        if (erro.isEmpty())
            pedido = cte::PedidoCarta(c, seq, itens_);
    } catch (const nfe::FormaRecusada& e) {
        erro = e.mensagem;
    }
    // Asked again now that the clerk answered: while the question stood open another workstation
    // may have recorded the CT-e's cancellation. The request is written under the same lock as
    // that answer.
    if (erro.isEmpty() && !transporte::Permitido([&] {
            return cte::EntregaSePermitida(serieCte(), txtNF->text().trimmed(), cte::Acao::Corrigir,
                                           transporte::EntregaDe(chave_, transporte::kPedidoCarta, seq, nfe::DigestoEvento(pedido)), [&] {
                // Only this letter's earlier answers could be taken for the new one: the owner reads
                // them under the lock (cte::EntregaSePermitida), and the key's other answers belong
                // to other requests.
                try {
                    return mdfe::GravaPedidoEvento(fs::Join(Var.PastaEnvio, cte::ArquivoPedidoCarta(chave_, seq)),
                                                   pedido, &erro);
                } catch (const nfe::FormaRecusada& e) {
                    erro = e.mensagem;
                }
                return false;
            });
        }))
        return;
    if (!erro.isEmpty()) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- ") + erro, dlg::vbCritical, dlg::kAtencao);
        return;
    }
    List1->clear();
    Frame1->show();
    Frame1->raise();
    List1->setFocus();
    List1->addItem(QStringLiteral("Aguarde.......Transmitindo......."));
    aguardaRetorno(seq);
}

void frmCTE_CartaCorr::aguardaRetorno(int seq)
{
    for (QPushButton* b : {Command1, Command2, Command3, Command5})
        b->setEnabled(false);
    QCoreApplication::processEvents();
    aguardando_ = true;
    // The sequence registered meanwhile, by this request or an earlier one: the letter is kept with
    // the text the authority registered (the monitor's archive, or the status query, which alone
    // says it without the archive), and the clerk told whether it is this one's.
    cte::CartaAnterior anterior = cte::CartaAnterior::Nenhuma;
    const QList<cte::ItemCarta> pedidos = itens_;
    const QString naoRegistrado = QStringLiteral("A SEFAZ registrou a carta de correção nº %1 deste CTe, com o texto "
                                                 "deste envio ou de um anterior: só a consulta da situação diz qual.")
                                      .arg(seq);
    const mdfe::EsperaEvento e = mdfe::AguardaArquivos(
        fs::Join(Var.PastaRetorno, cte::ArquivoRespostaCarta(chave_, seq)),
        fs::Join(Var.PastaRetorno, cte::ArquivoErroCarta(chave_, seq)), QString(),
        [] {
            return dlg::MsgBox(QStringLiteral("Tempo esgotado! Deseja Abortar?"),
                               dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao) != dlg::vbYes;
        },
        [](int) {}, false, [&] {
            return transporte::RespostaDeOutroPedido([&] {
                cte::CartaAnterior lida = cte::CartaAnterior::Nenhuma;
                const bool foi = cte::DescartaRespostaAnterior(*cte::BancoCte(), chave_, transporte::kPedidoCarta, &lida);
                // Recorded with the authority's text, it ends every request of the sequence: this
                // wait too.
                if (lida == cte::CartaAnterior::Gravada && anterior == cte::CartaAnterior::Nenhuma) {
                    anterior = lida;
                    try {
                        List1->addItem(AvisoCartaGravada(
                            seq, cte::MesmosItens(pedidos, cte::ItensCarta(*cte::BancoCte(), serieCte(),
                                                                           txtNF->text().trimmed(), seq))));
                    } catch (const db::DbError& e) {
                        List1->addItem(e.message());
                    }
                    return false;
                }
                // Without the archive the registration ends the wait, unread as this request's.
                if (lida == cte::CartaAnterior::Fica) {
                    anterior = lida;
                    return false;
                }
                transporte::MostraRespostasIncertas(*cte::BancoCte(), List1, chave_, transporte::kPedidoCarta, seq);
                return foi;
            });
        });
    aguardando_ = false;
    if (anterior == cte::CartaAnterior::Fica && e.desfecho == mdfe::Desfecho::Resposta) {
        // The registration stays for the status query, which keeps the letter with the text the
        // authority registered; this request is still out.
        List1->addItem(QStringLiteral("Erro! Carta de Correção Não Homologada"));
        List1->addItem(naoRegistrado);
        List1->addItem(QStringLiteral("Consulte a situação do CTe para gravar a carta registrada."));
        dlg::MsgBox(naoRegistrado + QStringLiteral("\r\nConsulte a situação do CTe para gravar a carta registrada."),
                    dlg::vbExclamation, dlg::kAtencao);
        List1->addItem(QStringLiteral("Termino da transmissão"));
        Command2->setEnabled(true);
        Command5->setEnabled(true);
        leItens();
        return;
    }
    if (anterior == cte::CartaAnterior::Gravada) {
        leItens();
        List1->addItem(QStringLiteral("Termino da transmissão"));
        Command2->setEnabled(true);
        Command5->setEnabled(true);
        return;
    }
    // Answered (registered, refused or reported in error), the letter waits no more; given up, it
    // is still out.
    if (e.desfecho != mdfe::Desfecho::Desistiu)
        transporte::AnotaNoDono([&] {
            if (e.desfecho == mdfe::Desfecho::Erro)
                cte::RegistraRespostaCarta(*cte::BancoCte(), chave_, QString());
            else
                cte::RegistraRespostaEvento(*cte::BancoCte(), chave_, transporte::kPedidoCarta, e.texto);
        });
    switch (e.desfecho) {
    case mdfe::Desfecho::Desistiu:
        List1->addItem(QStringLiteral("Processo Abortado Pelo Usuário"));
        List1->addItem(QStringLiteral("Termino"));
        break;
    case mdfe::Desfecho::Erro:
        List1->addItem(QStringLiteral("Erro! Carta de Correção Não Homologada"));
        List1->addItems(e.linhasErro);
        break;
    case mdfe::Desfecho::Arquivado:
    case mdfe::Desfecho::Resposta: {
        // The event's status decides, as for the invoice's letter: a refusal is no success.
        const QString status = cte::StatusRespostaCarta(e.texto);
        List1->addItem(nfe::cce::Registrada(status) ? QStringLiteral("Retorno Obtido Com Sucesso....")
                                                    : QStringLiteral("Erro! Carta de Correção Não Homologada"));
        List1->addItems(cte::LinhasRespostaCarta(e.texto));
        if (status.isEmpty())
            List1->addItem(QStringLiteral("Resposta ilegível: ") + cte::ArquivoRespostaCarta(chave_, seq));
        break;
    }
    }
    List1->addItem(QStringLiteral("Termino da transmissão"));
    Command2->setEnabled(true);
    Command5->setEnabled(true);
}

bool frmCTE_CartaCorr::imprimeCarta()
{
    const int seq = sequencia();
    leConhecimento();
    // Filed in the month of the CT-e, or of the letter's sending when the monitor files it so.
    const QString nome = QFileInfo(cte::EventoCartaCorrecao(dte_, chave_, seq)).fileName();
    const auto evento = chave_.isEmpty() || seq < 1 ? std::nullopt : mdfe::ProcuraEventoArquivado(chave_, nome, dte_);
    if (!evento) {
        dlg::MsgBox(QStringLiteral("Erro! Carta de Correção Não Homologada!"), dlg::vbCritical, dlg::kAtencao);
        return false;
    }
    const auto comando = cte::LinhaImprimeEvento(*evento, Var.RetornoBusca2.toString());
    QString erro = QStringLiteral("O caminho do XML não pode ser passado ao monitor: ") + *evento;
    if (!comando || !cte::EnviaComando(*comando, &erro))
        dlg::MsgBox(erro, dlg::vbExclamation, dlg::kAtencao);
    return true;
}

void frmCTE_CartaCorr::Command5_Click()
{
    if (imprimeCarta())
        Command6_Click();
}

void frmCTE_CartaCorr::Command3_Click()
{
    Command5_Click();
    Command6_Click();
}

void frmCTE_CartaCorr::Command6_Click()
{
    Command1->setEnabled(false);
    Command3->setEnabled(false);
    for (QLineEdit* c : {txtnrev, txtdtev, txthrev, txtexto})
        c->clear();
    carregaCartas(true);
}

void frmCTE_CartaCorr::Command7_Click()
{
    Command6_Click();
    Frame1->hide();
}

void frmCTE_CartaCorr::Command2_Click() { Unload(); }
