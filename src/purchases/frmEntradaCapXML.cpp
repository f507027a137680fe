#include "purchases/frmEntradaCapXML.h"

#include "invoice/controle_dados.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/memoria.h"
#include "platform/vb.h"
#include "purchases/andamento_captura.h"
#include "purchases/captura_entrada.h"
#include "purchases/captura_xml.h"
#include "purchases/entrada_nota.h"
#include "purchases/estoque_vendas_xml.h"
#include "purchases/linhas_arquivo.h"
#include "purchases/frmBuscaFornecedorXml.h"
#include "purchases/frmentrada.h"
#include "registers/fiscal_comum.h"
#include "registers/frmcadproduto.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>
#include <vector>

namespace {

constexpr int kPerguntaCaptura = dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2;
constexpr int kTeclaF3Captura = 114;

QLineEdit* CaixaCaptura(QWidget* pai, const char* nome)
{
    QLineEdit* c = campos::Caixa(pai, nome);
    c->setReadOnly(true);
    return c;
}

QString DinheiroCaptura(double v) { return vb::Format(v, QStringLiteral("Currency")); }

}  // namespace

frmEntradaCapXML::frmEntradaCapXML(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmEntradaCapXML"));
    setWindowTitle(QStringLiteral("Captura do XML Nfe"));

    Command1 = campos::Botao(this, "Command1", QStringLiteral("Importar XML"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Confirmar"));
    Command3 = campos::Botao(this, "Command3", QStringLiteral("Cancelar"));
    Command4 = campos::Botao(this, "Command4", QStringLiteral("CADASTRAR PRODUTO"));
    Command5 = campos::Botao(this, "Command5", QStringLiteral("Continuar Depois"));
    Command6 = campos::Botao(this, "Command6", QStringLiteral("Cadastra Todos"));
    // The capture runs when the window is first activated; the two last buttons are kept
    // out of the clerk's reach.
    Command1->setEnabled(false);
    Command5->setVisible(false);
    Command6->setVisible(false);

    List1 = new QListView(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setModel(new compras::LinhasArquivo(List1));
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    fixa.setFixedPitch(true);
    List1->setFont(fixa);
    // A file of 20,000 items has more than a million rows: rows of one height are laid out at
    // once, where each row measured on its own kept the window still for seconds.
    List1->setUniformItemSizes(true);

    Text2 = CaixaCaptura(this, "Text2");
    txtmodelo = CaixaCaptura(this, "txtmodelo");
    txtSerie = CaixaCaptura(this, "txtSerie");
    txtNF = CaixaCaptura(this, "txtNF");
    txtdte = CaixaCaptura(this, "txtdte");
    txtCnpj = CaixaCaptura(this, "txtCnpj");
    txtcdfor = CaixaCaptura(this, "txtcdfor");
    txtnmfor = CaixaCaptura(this, "txtnmfor");
    txtsCodFor = CaixaCaptura(this, "txtsCodFor");
    txtverxml = CaixaCaptura(this, "txtverxml");
    lblcpf = new QLabel(QStringLiteral("."), this);
    lblcpf->setObjectName(QStringLiteral("lblcpf"));
    lblproduto = new QLabel(QStringLiteral("......."), this);
    lblproduto->setObjectName(QStringLiteral("lblproduto"));

    txtbcicm = CaixaCaptura(this, "txtbcicm");
    txtvricm = CaixaCaptura(this, "txtvricm");
    txtbcicmst = CaixaCaptura(this, "txtbcicmst");
    txtvricmst = CaixaCaptura(this, "txtvricmst");
    txtvripi = CaixaCaptura(this, "txtvripi");
    txtvrfrete = CaixaCaptura(this, "txtvrfrete");
    txtvrseg = CaixaCaptura(this, "txtvrseg");
    txtvroutro = CaixaCaptura(this, "txtvroutro");
    txtvrprod = CaixaCaptura(this, "txtvrprod");
    txtvrdesc = CaixaCaptura(this, "txtvrdesc");
    txtVrNF = CaixaCaptura(this, "txtVrNF");

    DBGrid2 = new produtos::GradeLista(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->defineColunas(ColunasDosItens());
    DBGrid2->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                             QAbstractItemView::SelectedClicked);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid2->installEventFilter(this);

    lblAndamento = new QLabel(this);
    lblAndamento->setObjectName(QStringLiteral("lblAndamento"));
    pbCaptura = new QProgressBar(this);
    pbCaptura->setObjectName(QStringLiteral("pbCaptura"));
    lblAndamento->setVisible(false);
    pbCaptura->setVisible(false);

    // Header.
    auto* cab = new QGroupBox(this);
    auto* gc = new QGridLayout(cab);
    fiscal::PoeCampo(gc, 0, 0, QStringLiteral("Chave Acesso"), Text2, 3);
    fiscal::PoeCampo(gc, 0, 3, QStringLiteral("Modelo"), txtmodelo);
    fiscal::PoeCampo(gc, 0, 4, QStringLiteral("Serie"), txtSerie);
    fiscal::PoeCampo(gc, 0, 5, QStringLiteral("No N.Fiscal"), txtNF);
    fiscal::PoeCampo(gc, 0, 6, QStringLiteral("Dt.Emissão"), txtdte);
    fiscal::PoeCampo(gc, 0, 7, QStringLiteral("Xml Versão"), txtverxml);
    fiscal::PoeCampo(gc, 1, 0, QStringLiteral("Cnpj Emitente"), txtCnpj);
    fiscal::PoeCampo(gc, 1, 1, QStringLiteral("Fornecedor"), txtcdfor);
    gc->addWidget(txtnmfor, 3, 2, 1, 3);
    gc->addWidget(txtsCodFor, 3, 5);
    auto* receptor = new QHBoxLayout;
    receptor->addWidget(new QLabel(QStringLiteral("Cnpj Receptor:"), this));
    receptor->addWidget(lblcpf);
    receptor->addStretch();
    gc->addLayout(receptor, 3, 6, 1, 2);

    // Totals.
    auto* tot = new QGroupBox(this);
    auto* gt = new QGridLayout(tot);
    const std::pair<const char*, QLineEdit*> totais[] = {
        {"BC ICMS", txtbcicm},       {"VR ICMS", txtvricm},     {"BC ICMS ST", txtbcicmst},
        {"VR ICMS ST", txtvricmst},  {"VR IPI", txtvripi},      {"VR FRETE", txtvrfrete},
        {"VR SEGURO", txtvrseg},     {"VR OUTRAS DE", txtvroutro}, {"VR PRODUTOS", txtvrprod},
        {"VR DESCONTO", txtvrdesc},  {"TL N.FISCAL", txtVrNF}};
    int coluna = 0;
    for (const auto& [rotulo, caixa] : totais) {
        caixa->setAlignment(Qt::AlignRight);
        fiscal::PoeCampo(gt, 0, coluna++, QString::fromUtf8(rotulo), caixa);
    }

    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command4, Command6, Command5})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(Command2);
    botoes->addWidget(Command3);

    auto* v = new QVBoxLayout(this);
    v->addWidget(cab);
    v->addWidget(DBGrid2, 3);
    v->addWidget(lblproduto);
    v->addWidget(tot);
    v->addWidget(List1, 1);
    v->addWidget(lblAndamento);
    v->addWidget(pbCaptura);
    v->addLayout(botoes);
    resize(1100, 700);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2_DblClick(); });
    connect(DBGrid2, &QTableWidget::currentCellChanged, this, [this] { DBGrid2_RowColChange(); });
    connect(DBGrid2, &QTableWidget::cellChanged, this, [this](int l, int c) { CelulaEditada(l, c); });
    txtsCodFor->installEventFilter(this);
}

// ---- Opening -----------------------------------------------------------------------------

void frmEntradaCapXML::Form_Load()
{
    PedeArquivo = QStringLiteral("S");
    Command2->setEnabled(false);
    Command4->setEnabled(false);
    try {
        tmp_ = compras::AbreBancoXml();
        dados_ = saida::BancoDados();
        if (compras::CapturaEmAndamento(*tmp_) &&
            compras::DonoDaCaptura(*tmp_) == compras::DonoCaptura::Importacao) {
            // The product import's reading of a file is no purchase: its items carry the
            // product's situation and no cost.
            dlg::MsgBox(QStringLiteral("--- ATENÇÃO --- EXISTE UMA IMPORTAÇÃO DE PRODUTOS EM PROCESSAMENTO "
                                       "(IMPORTAR XML)!\r\nConclua-a ou saia dela limpando os XML capturados antes "
                                       "de capturar uma nota de compra; ela foi mantida."),
                        dlg::vbExclamation, dlg::kAtencao);
            requestUnloadAfterLoad();
            return;
        }
        if (compras::CapturaEmAndamento(*tmp_)) {
            const QString pergunta = QStringLiteral(
                "ATENÇÃO!!!\r\nEXISTE UMA NOTA FISCAL EM PROCESSAMENTO!\r\nESCOLHA UMA OPÇÃO ABAIXO:\r\n"
                "0 - CONTINUAR A ATUAL NOTA FISCAL\r\n1 - CANCELAR A ATUAL NOTA FISCAL E CAPTURAR OUTRA");
            std::optional<QString> opcao;
            while (opcao != QStringLiteral("0") && opcao != QStringLiteral("1"))
                opcao = dlg::InputBoxEx(pergunta, QStringLiteral("CAPTURA DO XML"));
            if (*opcao == u'0') {
                PedeArquivo = QStringLiteral("N");
                auto h = tmp_->OpenRecordset(QStringLiteral("select Chave, nf, serie from nfdados order by rowid limit 1"));
                Text2->setText(h["Chave"].toString());
                // What the posting checks against the purchase header again.
                txtNF->setText(h["nf"].toString());
                txtSerie->setText(h["serie"].toString());
                txtCnpj->setText(compras::CnpjDaChave(Text2->text()));
                CalculaTotaisXml();
                Command2->setEnabled(true);
            } else {
                compras::LimpaCaptura(*tmp_);
            }
        }
        auto empresa = dados_->OpenRecordset(QStringLiteral("select Crt from empresa order by rowid desc limit 1"));
        CrtEmpresa = empresa.Eof() ? QString() : empresa["Crt"].toString();
        MostraItens();
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        requestUnloadAfterLoad();
    }
}

QString PastaXmlCompras()
{
    // The suppliers' XML files have their own place in the data folder, made the first time.
    const QString pasta = compras::PastaXmlCompras(Var.PastaDados);
    if (!fs::FolderExists(pasta) && !fs::CreateFolder(pasta, true))
        return fs::Folder(Var.PastaDados);
    return pasta;
}

void frmEntradaCapXML::Form_Activate()
{
    if (PedeArquivo != u"S")
        return;
    ArquivoXml = dlg::GetOpenFileName(QStringLiteral("SELECIONE O ARQUIVO XML PARA IMPORTAÇÃO"), PastaXmlCompras());
    if (!ArquivoXml.isEmpty() && fs::FileExists(ArquivoXml)) {
        PedeArquivo = QStringLiteral("N");
        Command1_Click();
        return;
    }
    PedeArquivo = QStringLiteral("S");
    dlg::MsgBox(QStringLiteral("--- ERRO --- Arquivo --> ") + ArquivoXml + QStringLiteral(" não encontrado!"),
                dlg::vbCritical, dlg::kAtencao);
    Unload();
}

// ---- The item grid ---------------------------------------------------------------------------

std::vector<produtos::ColunaLista> frmEntradaCapXML::ColunasDosItens()
{
    // Nothing fills nfitem.cdgtin: the GTIN column shows the GTIN as the file gives it.
    const QString moeda = QStringLiteral("Currency");
    return {{"cditem", "Item"},          {"cdproi", "CodInterno"},
                            {"cean", "Cod.Barras"},      {"cdpro", "CodNF"},
                            {"dspro", "DsProNF"},        {"un", "UN"},
                            {"cfop", "CFOP"},            {"vrun", "VrUnit.", "####0.0000"},
                            {"qtde", "Qtde", "#######0.0000"}, {"vrtl", "Total Item", moeda},
                            {"vrdesc", "Vr Desc", moeda}, {"vrfrete", "Frete", moeda},
                            {"vrseg", "Seguro", moeda},  {"vroutro", "Outros", moeda},
                            {"orig", "Orig"},            {"cst", "ST"},
                            {"ipi", "Ipi %"},            {"vripi", "VrIpi", moeda},
                            {"bcicms", "BC Icms", moeda}, {"vricms", "Vr Icms", moeda},
                            {"icm", "Aliq Icms"},        {"bcicmst", "BC Icms ST", moeda},
                            {"iva", "IVA"},              {"vrst", "VR Icms ST", moeda}};
}

const QStringList& frmEntradaCapXML::CamposEditaveis()
{
    // Only our product code, the unit value and the quantity can be changed in the grid.
    static const QStringList campos = {QStringLiteral("cdproi"), QStringLiteral("vrun"), QStringLiteral("qtde")};
    return campos;
}

void frmEntradaCapXML::MostraItens()
{
    preenchendo_ = true;
    auto rs = tmp_->OpenRecordset(QStringLiteral("select *, rowid as rid from nfitem order by rowid"));
    DBGrid2->Preenche(rs, CamposEditaveis());
    preenchendo_ = false;
}

qint64 frmEntradaCapXML::LinhaAtual() const
{
    const QVariant rid = DBGrid2->chave(DBGrid2->linhaAtual());
    return rid.isValid() ? rid.toLongLong() : -1;
}

void frmEntradaCapXML::CelulaEditada(int linha, int coluna)
{
    if (preenchendo_)
        return;
    const QVariant rid = DBGrid2->chave(linha);
    QTableWidgetItem* item = DBGrid2->item(linha, coluna);
    if (!rid.isValid() || !item)
        return;
    const QString texto = item->text();
    QVariant valor;
    QString campo;
    if (coluna == DBGrid2->coluna(QStringLiteral("cdproi"))) {
        campo = QStringLiteral("cdproi");
        valor = vb::Trim(texto);
        // As F3 gives it: the code of a registered product (an empty cell is the item not linked yet).
        try {
            const QString codigo = vb::Trim(texto);
            if (!codigo.isEmpty() && dados_ &&
                !dados_->Scalar(QStringLiteral("select count(*) from produtos where cdbarra = ?"), {codigo}).toInt()) {
                dlg::MsgBox(fiscal::TextoCelulaRecusada(DBGrid2->horizontalHeaderItem(coluna)->text(), linha + 1, texto,
                                                        QStringLiteral("Produto não cadastrado.")),
                            dlg::vbExclamation, dlg::kAtencao);
                celulaRecusada_ = true;
                valor = QVariant();
            }
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
            valor = QVariant();
        }
    } else if (coluna == DBGrid2->coluna(QStringLiteral("vrun")) || coluna == DBGrid2->coluna(QStringLiteral("qtde"))) {
        campo = coluna == DBGrid2->coluna(QStringLiteral("vrun")) ? QStringLiteral("vrun") : QStringLiteral("qtde");
        // A value that is no number is refused naming its column and row.
        if (const auto v = campos::NumeroDaCelula(DBGrid2->horizontalHeaderItem(coluna)->text(), linha + 1, texto))
            valor = *v;
        else
            celulaRecusada_ = true;
    }
    try {
        if (!campo.isEmpty() && valor.isValid())
            tmp_->Execute(QStringLiteral("update nfitem set %1 = ? where rowid = ?").arg(campo), {valor, rid});
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    // The grid shows what is stored: a value that is no number comes back as it was.
    QMetaObject::invokeMethod(this, [this] { MostraItens(); }, Qt::QueuedConnection);
}

bool frmEntradaCapXML::TomaGrade()
{
    celulaRecusada_ = false;
    campos::FechaEdicao(DBGrid2);
    return !celulaRecusada_;
}

void frmEntradaCapXML::CalculaTotaisXml()
{
    const compras::TotaisXml t = compras::CalculaTotaisXml(*tmp_);
    txtbcicm->setText(DinheiroCaptura(t.bcicms));
    txtvricm->setText(DinheiroCaptura(t.vricms));
    txtbcicmst->setText(DinheiroCaptura(t.bcicmst));
    txtvricmst->setText(DinheiroCaptura(t.vrst));
    txtvripi->setText(DinheiroCaptura(t.vripi));
    txtvrfrete->setText(DinheiroCaptura(t.frete));
    txtvrseg->setText(DinheiroCaptura(t.seguro));
    txtvroutro->setText(DinheiroCaptura(t.outros));
    txtvrprod->setText(DinheiroCaptura(t.vrprod));
    txtvrdesc->setText(DinheiroCaptura(t.desconto));
    txtVrNF->setText(DinheiroCaptura(t.vrnf));
}

// ---- The capture ---------------------------------------------------------------------------

namespace {

// The purchase header as the capture compares it; empty texts when the purchase entry is not
// open.
QString ConfereComEntrada(const QString& documento, const QString& serie, const QString& nf)
{
    const frmentrada* e = Forms::find<frmentrada>();
    if (!e)
        return compras::ConfereCabecalho({}, {}, {}, documento, serie, nf);
    return compras::ConfereCabecalho(compras::DocumentoDaLinha(e->lbldadosfor->text()), e->txtSerie->text(),
                                     e->txtnfnr->text(), documento, serie, nf);
}

}  // namespace

void frmEntradaCapXML::MostraAndamento(const QString& etapa, qint64 feitos, qint64 total)
{
    compras::MostraAndamento(lblAndamento, pbCaptura, etapa, feitos, total);
}

void frmEntradaCapXML::ComecaCaptura()
{
    capturando_ = true;
    // Command5 and Command6 stay out of the clerk's reach as they are.
    for (QPushButton* b : {Command1, Command2, Command3, Command4})
        b->setEnabled(false);
    DBGrid2->setEnabled(false);
    lblAndamento->setVisible(true);
    pbCaptura->setVisible(true);
}

void frmEntradaCapXML::TerminaCaptura()
{
    capturando_ = false;
    lblAndamento->setVisible(false);
    pbCaptura->setVisible(false);
}

void frmEntradaCapXML::Form_Unload(bool& cancel)
{
    if (!capturando_)
        return;
    // The capture writes the scratch tables while the window repaints: it ends first.
    cancel = true;
    dlg::MsgBox(QStringLiteral("Aguarde o fim da captura do XML (") + lblAndamento->text() +
                    QStringLiteral(").\r\nA janela não pode ser fechada enquanto os itens são lidos e gravados."),
                dlg::vbExclamation, dlg::kAtencao);
}

void frmEntradaCapXML::Command1_Click()
{
    // The capture lets the window repaint while it goes: a second one never starts inside it.
    if (capturando_)
        return;
    static_cast<compras::LinhasArquivo*>(List1->model())->Limpa();
    ComecaCaptura();
    const compras::AndamentoCaptura andamento = [this](const QString& etapa, qint64 feitos, qint64 total) {
        MostraAndamento(etapa, feitos, total);
    };
    // The tree of a large file, its items and the grid are millions of small blocks, made in
    // memory readied for them at once.
    const memoria::ReservaDeLote reserva(QFileInfo(ArquivoXml).size());
    QString erro;
    try {
        QString motivo;
        MostraAndamento(QStringLiteral("Lendo o arquivo"), 0, 0);
        auto nota = compras::NotaXml::DoArquivo(ArquivoXml, &motivo);
        if (!nota) {
            TerminaCaptura();
            // A file that is there says why it was not read (too large, cut short, not XML).
            const bool existe = !ArquivoXml.isEmpty() && QFileInfo(ArquivoXml).isFile();
            dlg::MsgBox(QStringLiteral("--- ERRO --- Arquivo --> ") + ArquivoXml +
                            (existe ? QStringLiteral(" não foi lido: ") + motivo : QStringLiteral(" não encontrado!")),
                        dlg::vbCritical, dlg::kAtencao);
            Unload();
            return;
        }
        // Another kind of document, or a rejected or denied invoice (or one whose protocol is
        // another note's), is no purchase: the capture in progress stays as it was.
        const QString naoAutorizada = compras::RecusaArquivoNfe(*nota);
        if (!naoAutorizada.isEmpty()) {
            TerminaCaptura();
            dlg::MsgBox(QStringLiteral("--- ERRO --- ") + naoAutorizada + QStringLiteral("\r\nArquivo --> ") + ArquivoXml,
                        dlg::vbCritical, dlg::kAtencao);
            Unload();
            return;
        }
        // Only a file read whole takes the place of the capture in progress.
        compras::LimpaCaptura(*tmp_);
        MostraAndamento(QStringLiteral("Mostrando o arquivo"), 0, 0);
        static_cast<compras::LinhasArquivo*>(List1->model())->Define(nota->texto());

        const compras::VersaoLayout versao = compras::VersaoXml(*nota);
        if (!versao.versao.isEmpty())
            txtverxml->setText(versao.versao);
        const bool v3 = versao.codigo == u"3";
        const compras::CabecalhoXml cab = v3 ? compras::LeCabecalhoV3(*nota) : compras::LeCabecalhoV2(*nota);
        compras::GravaCabecalho(*tmp_, cab, ArquivoXml);
        Text2->setText(cab.chave);
        txtmodelo->setText(cab.modelo);
        txtSerie->setText(cab.serie);
        txtNF->setText(cab.numero);
        txtdte->setText(cab.data.isValid() ? cab.data.toString(QStringLiteral("dd/MM/yyyy")) : cab.dataTexto);

        const compras::EmitenteXml emitente = compras::LeEmitenteXml(*nota);
        CrtFornecedor = emitente.crt;
        txtCnpj->setText(emitente.documento);
        txtnmfor->setText(emitente.nome);
        const auto fornecedor = emitente.documento.isEmpty()
                                    ? std::nullopt
                                    : compras::FornecedorDoDocumento(*dados_, emitente.documento);
        txtcdfor->setText(fornecedor.value_or(QStringLiteral("0")));

        compras::CapturaItens(v3 ? compras::LeitorItens::LeItensV3 : compras::LeitorItens::LeItensV2, *nota,
                              CrtFornecedor, dados_, *tmp_, andamento);
        CalculaTotaisXml();

        erro = ConfereComEntrada(txtCnpj->text(), txtSerie->text(), txtNF->text());
        if (erro.isEmpty())
            compras::LigaItensPorGtin(*tmp_, dados_, [&andamento](qint64 feitos, qint64 total) {
                andamento(QStringLiteral("Ligando os itens aos produtos"), feitos, total);
            });
        MostraAndamento(QStringLiteral("Mostrando os itens"), 0, 0);
        MostraItens();
    } catch (const db::DbError& e) {
        TerminaCaptura();
        fiscal::MostraErro(e);
        Command3_Click();
        return;
    }
    TerminaCaptura();
    if (!erro.isEmpty()) {
        dlg::MsgBox(erro, dlg::vbCritical, dlg::kAtencao);
        Command3_Click();
        return;
    }
    Command2->setEnabled(DBGrid2->rowCount() > 0);
    Command3->setEnabled(true);
    DBGrid2->setEnabled(true);
}

// ---- Posting -----------------------------------------------------------------------------

void frmEntradaCapXML::Command2_Click()
{
    if (!TomaGrade())
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma?"), kPerguntaCaptura, dlg::kAtencao) != dlg::vbYes)
        return;
    frmentrada* entrada = Forms::find<frmentrada>();
    // A capture taken up again is checked against the purchase header as a new one is.
    const QString erro = ConfereComEntrada(txtCnpj->text(), txtSerie->text(), txtNF->text());
    if (!entrada || !erro.isEmpty()) {
        dlg::MsgBox(erro, dlg::vbCritical, dlg::kAtencao);
        return;
    }
    compras::NotaEntrada nota;
    try {
        // The rows take the date the supplier issued the invoice on, or none is written: the
        // clerk who keeps the typed one corrects the header first.
        const QDate dataXml = compras::DataEmissaoCapturada(*tmp_);
        if (const QString pergunta = compras::PerguntaDataEmissao(dataXml, entrada->txtdte->date());
            !pergunta.isEmpty()) {
            if (dlg::MsgBox(pergunta, kPerguntaCaptura, dlg::kAtencao) != dlg::vbYes)
                return;
            entrada->txtdte->setDate(dataXml);
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao lançar os itens: ") + e.message(), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    nota.codigoFornecedor = compras::CodigoDaEntrada(entrada->txtcdfor->currentText());
    nota.nomeFornecedor = compras::NomeDaEntrada(entrada->txtcdfor->currentText());
    nota.nrnf = entrada->txtnfnr->text();
    nota.serie = entrada->txtSerie->text();
    nota.dte = entrada->txtdte->date();
    // The rows repeat the header: they are entered on the day its "Dt.Lançamento" shows (today
    // unless the clerk typed the day the goods came in), as the items keyed by hand are, and the
    // stock counts them from it.
    nota.dtl = entrada->txtdtl->date();
    try {
        compras::LancamentoXml r = compras::LancaCapturaNaEntrada(*tmp_, nota, false);
        if (r.resultado == compras::LancamentoXml::NotaComItens) {
            if (dlg::MsgBox(QStringLiteral("--- ATENÇÃO --- Esta NF já possui itens lançados!\r\n"
                                           "Lançar também os itens do XML?"),
                            kPerguntaCaptura, dlg::kAtencao) != dlg::vbYes)
                return;
            r = compras::LancaCapturaNaEntrada(*tmp_, nota, true);
        }
        if (r.resultado == compras::LancamentoXml::ItemSemProduto) {
            dlg::MsgBox(QStringLiteral("--- ERRO --- O item selecionado não possui cadastrado!"), dlg::vbCritical,
                        dlg::kAtencao);
            return;
        }
        lblproduto->setText(r.ultimoProduto);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao lançar os itens: ") + e.message(), dlg::vbCritical, dlg::kAtencao);
        return;
    }
    Command3_Click();
}

// ---- Leaving -----------------------------------------------------------------------------

void frmEntradaCapXML::Command3_Click()
{
    compras::GravaXmlImportCancelado();
    try {
        compras::LimpaCaptura(*tmp_);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    Unload();
}

void frmEntradaCapXML::Command5_Click()
{
    compras::GravaXmlImportCancelado();
    Unload();
}

// ---- Products of the items ------------------------------------------------------------------

void frmEntradaCapXML::DBGrid2_DblClick() { Command4->setEnabled(true); }

void frmEntradaCapXML::DBGrid2_RowColChange()
{
    if (preenchendo_)
        return;
    lblproduto->clear();
    const qint64 linha = LinhaAtual();
    if (linha < 0)
        return;
    try {
        const QString cdproi =
            tmp_->Scalar(QStringLiteral("select cdproi from nfitem where rowid = ?"), {linha}).toString();
        auto p = dados_->OpenRecordset(
            QStringLiteral("select dspro, un from produtos where ? = 0 and cdbarra = ? order by cdbarra, rowid limit 1"),
            {rotinas::SemChave(cdproi) ? 1 : 0, cdproi});
        lblproduto->setText(p.Eof() ? QStringLiteral("Não encontrado.... Tecle F3 para localizar um produto já cadastrado...")
                                    : p["dspro"].toString() + QStringLiteral(" | ") + p["un"].toString());
    } catch (const db::DbError&) {
        // The product text is a help only: its lookup never stops the window.
    }
}

void frmEntradaCapXML::DBGrid2_KeyDown(int keyCode)
{
    if (keyCode != kTeclaF3Captura || capturando_)
        return;
    const qint64 linha = LinhaAtual();
    const auto codigo = janelas::Escolhe(QStringLiteral("frmbuscaproduto"));
    if (!codigo || codigo->isEmpty() || linha < 0)
        return;
    try {
        tmp_->Execute(QStringLiteral("update nfitem set cdproi = ? where rowid = ?"), {*codigo, linha});
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    MostraItens();
    DBGrid2_RowColChange();
}

void frmEntradaCapXML::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F3 && (DBGrid2->hasFocus() || DBGrid2->isAncestorOf(focusWidget()))) {
        e->accept();
        DBGrid2_KeyDown(kTeclaF3Captura);
    }
}

bool frmEntradaCapXML::eventFilter(QObject* o, QEvent* e)
{
    if (o == txtsCodFor && e->type() == QEvent::MouseButtonDblClick) {
        if (!capturando_)
            txtsCodFor_DblClick();
        return true;
    }
    return Form::eventFilter(o, e);
}

void frmEntradaCapXML::Command4_Click()
{
    if (!TomaGrade())
        return;
    Command4->setEnabled(false);
    CadastraItem(LinhaAtual());
    DBGrid2->setFocus();
}

void frmEntradaCapXML::CadastraItem(qint64 linha)
{
    if (linha < 0)
        return;
    compras::ItemCapturado item;
    try {
        auto rs = tmp_->OpenRecordset(QStringLiteral("select * from nfitem where rowid = ?"), {linha});
        if (rs.Eof() || !vb::Trim(rs["cdproi"].toString()).isEmpty())
            return;
        item.cean = rs["cean"].toString();
        item.cdpro = rs["cdpro"].toString();
        item.dspro = rs["dspro"].toString();
        item.un = rs["un"].toString();
        item.orig = rs["orig"].toString();
        item.cst = rs["Cst"].toString();
        item.ncm = rs["ncm"].toString();
        item.vrun = rs["vrun"].toDouble();
        item.icm = rs["icm"].toDouble();
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    const compras::ProdutoProposto p = compras::ProdutoDoItem(item, CrtEmpresa);
    if (!p.gtinInvalido.isEmpty())
        dlg::MsgBox(QStringLiteral("O GTIN ") + p.gtinInvalido + QStringLiteral(" do item \"") + vb::Trim(item.dspro) +
                        QStringLiteral("\", como o fornecedor o informou, é inválido (dígito verificador ou tamanho): "
                                       "o produto é proposto com ele como Cod.Produto e sem Código Barras (GTIN). "
                                       "Informe o GTIN correto, se o tiver, ou SEM GTIN."),
                    dlg::vbExclamation, dlg::kAtencao);

    // The flag tells the product window to hand the saved code back and close; it is set only
    // for this opening.
    Var.OrigemCapXml = QStringLiteral("S");
    Var.RetornoBusca = QString();
    {
        frmcadproduto w;
        if (w.Load()) {
            w.txtcdbarra->setText(p.cdbarra);
            w.txtcdgtin->setText(p.cdgtin);
            w.txtDsPro->setText(p.dspro);
            w.txtUn->setText(p.un);
            w.Combo2->setCurrentIndex(p.origem < w.Combo2->count() ? p.origem : -1);
            w.txtST->setText(p.st);
            w.txtcsosn->setText(p.csosn);
            w.txtiva->setText(p.iva);
            w.txtipi->setText(p.ipi);
            // After the origin: the NCM handling reads it.
            w.txtncm->setText(p.ncm);
            w.txtcest->setText(p.cest);
            w.txtcdanp->setText(p.cdanp);
            w.txtufanp->setText(p.ufanp);
            w.txtcusto->setText(p.custo);
            w.txtrbc->setText(p.rbc);
            w.txtmargem->setText(p.margem);
            w.txticms->setText(p.icms);
            w.txtcstcofins->setText(p.cstcofins);
            w.txtcstpis->setText(p.cstpis);
            w.txtpis->setText(p.pis);
            w.txtcofins->setText(p.cofins);
            w.cboGenero->setCurrentIndex(w.cboGenero->count() > 0 ? 0 : -1);
            w.txtpFCP->setText(p.pfcp);
            dlg::ShowModal(&w);
        }
    }
    Var.OrigemCapXml.clear();

    const QString codigo = vb::Trim(Var.RetornoBusca.toString());
    if (codigo.isEmpty()) {
        dlg::Beep();
    } else {
        try {
            tmp_->Execute(QStringLiteral("update nfitem set cdproi = ? where rowid = ?"), {codigo, linha});
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
        }
    }
    MostraItens();
    DBGrid2_RowColChange();
}

void frmEntradaCapXML::Command6_Click()
{
    if (!TomaGrade())
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma a operação de cadastrar todos os itens da nota fiscal que ainda não "
                                   "tenha cadastro?"),
                    kPerguntaCaptura, dlg::kAtencao) != dlg::vbYes)
        return;
    QList<qint64> semProduto;
    try {
        auto rs = tmp_->OpenRecordset(
            QStringLiteral("select rowid as rid from nfitem where trim(coalesce(cdproi, '')) = '' order by rowid"));
        for (; !rs.Eof(); rs.MoveNext())
            semProduto << rs["rid"].toLongLong();
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    for (qint64 linha : semProduto)
        CadastraItem(linha);
}

// ---- The sales system --------------------------------------------------------------------

void frmEntradaCapXML::txtsCodFor_DblClick()
{
    Var.RetornoBusca = QString();
    {
        frmBuscaFornecedorXml picker;
        if (picker.Load()) {
            picker.Text2->setText(txtCnpj->text());
            dlg::ShowModal(&picker);
        }
    }
    CodFornecedor = vb::Trim(Var.RetornoBusca.toString());
    txtsCodFor->setText(CodFornecedor);
}

void frmEntradaCapXML::AtualizaEstoqueXml()
{
    compras::NotaVendasXml nota;
    nota.codFornecedor = CodFornecedor;
    nota.nomeFornecedor = txtnmfor->text();
    nota.nf = txtNF->text();
    nota.serie = txtSerie->text();
    nota.modelo = txtmodelo->text();
    nota.dte = txtdte->text();
    nota.usuario = Var.UsuarioLogado;
    try {
        const QString erro = compras::AtualizaEstoqueXml(*tmp_, nota);
        if (!erro.isEmpty())
            dlg::MsgBox(erro, dlg::vbCritical, dlg::kAtencao);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
}
