#include "orders/frmfaturapedido3.h"

#include "invoice/frmsaida.h"
#include "orders/gravador_itens.h"
#include "orders/importa_box.h"
#include "orders/importa_inventario.h"
#include "orders/pedido_trabalho.h"
#include "orders/regras_cfop.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int PerguntaNao = dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2;

QLineEdit* CaixaTravada(QWidget* pai, const char* nome)
{
    QLineEdit* c = campos::Caixa(pai, nome);
    c->setReadOnly(true);
    return c;
}

QDate DataDoTexto(const QString& t) { return QDate::fromString(vb::Trim(t), QStringLiteral("dd/MM/yyyy")); }

// "ERRO NO CFOP!" with the line that stopped the writer; nothing of the order reached the
// invoice.
void AvisaGravacao(const pedidos::ResultadoGravacao& r)
{
    dlg::MsgBox(pedidos::TextoFalhaGravacao(r), dlg::vbCritical, pedidos::kAtencao);
}

}  // namespace

frmfaturapedido3::frmfaturapedido3(QWidget* parent) : QuadroFaturaPedido(parent)
{
    setWindowTitle(QStringLiteral("Pedido de Venda"));
    txtnrped = campos::Caixa(this, "txtnrped");
    txtserienf = CaixaTravada(this, "txtserienf");
    txtnfnr = CaixaTravada(this, "txtnfnr");
    txtdte = CaixaTravada(this, "txtdte");
    txtufemite = CaixaTravada(this, "txtufemite");
    txtufemite->hide();
    txticmsn = campos::Caixa(this, "txticmsn");
    txticmsn->setText(QStringLiteral("0"));
    txtcpf = CaixaTravada(this, "txtcpf");
    txtNmCli = CaixaTravada(this, "txtNmCli");
    txtrg = CaixaTravada(this, "txtrg");
    txtRua = CaixaTravada(this, "txtRua");
    txtNr = CaixaTravada(this, "txtNr");
    txtcomplemento = CaixaTravada(this, "txtcomplemento");
    txtBairro = CaixaTravada(this, "txtBairro");
    txtCEP = CaixaTravada(this, "txtCEP");
    txtCidade = CaixaTravada(this, "txtCidade");
    txtUF = CaixaTravada(this, "txtUF");
    txtcdcid = CaixaTravada(this, "txtcdcid");
    txtcduf = CaixaTravada(this, "txtcduf");
    txtcdpais = CaixaTravada(this, "txtcdpais");
    txtcfop = campos::Caixa(this, "txtcfop");
    txtcfop->hide();

    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(courier);
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setFont(courier);
    List2->hide();
    DBGrid2 = new produtos::GradeLista(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->defineColunas({{"dtvct", "Vencto", "dd/mm/yyyy"}, {"deve", "Valor", "Currency"}, {"nrdoc", "No Doc"}});
    Command6 = campos::Botao(this, "Command6", QStringLiteral("Importa Arquivo do Inventário"));
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    Command7 = campos::Botao(this, "Command7", QStringLiteral("Importa Controle Envio BOX"));
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    onLostFocus(txtnrped, [this] { txtnrped_LostFocus(); });

    auto* topo = new QGridLayout;
    campos::Poe(topo, 0, 0, QStringLiteral("Pedido No"), txtnrped);
    campos::Poe(topo, 0, 1, QStringLiteral("Serie Nf"), txtserienf);
    campos::Poe(topo, 0, 2, QStringLiteral("NF No"), txtnfnr);
    campos::Poe(topo, 0, 3, QStringLiteral("Dt Emissão"), txtdte);
    campos::Poe(topo, 0, 4, QStringLiteral("% Cred.SN"), txticmsn);
    campos::Poe(topo, 1, 0, QStringLiteral("Cpf/Cnpj"), txtcpf);
    campos::Poe(topo, 1, 1, QStringLiteral("Nome"), txtNmCli, 3);
    campos::Poe(topo, 1, 4, QStringLiteral("IE"), txtrg);
    campos::Poe(topo, 2, 0, QStringLiteral("Rua"), txtRua, 2);
    campos::Poe(topo, 2, 2, QStringLiteral("No"), txtNr);
    campos::Poe(topo, 2, 3, QStringLiteral("Complemento"), txtcomplemento, 2);
    campos::Poe(topo, 3, 0, QStringLiteral("Bairro"), txtBairro);
    campos::Poe(topo, 3, 1, QStringLiteral("CEP"), txtCEP);
    campos::Poe(topo, 3, 2, QStringLiteral("Cidade"), txtCidade);
    campos::Poe(topo, 3, 3, QStringLiteral("UF"), txtUF);
    campos::Poe(topo, 3, 4, QStringLiteral("Codigo IBGE"), txtcdcid);
    topo->addWidget(txtcduf, 8, 0);
    topo->addWidget(txtcdpais, 8, 1);
    txtcduf->hide();
    txtcdpais->hide();

    auto* aviso = new QLabel(QStringLiteral("* IMPORTANTE - SO E PERMITIDO FATURAR PEDIDO QUE NÃO POSSUA PRESTAÇÃO DE "
                                            "SERVIÇOS E LANÇAMENTOS AVULSOS!"),
                             this);
    auto* meio = new QHBoxLayout;
    meio->addWidget(List1, 2);
    meio->addWidget(DBGrid2, 1);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command2, Command5, Command4, Command1, Command3, Command6, Command7})
        botoes->addWidget(b);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(aviso);
    principal->addWidget(DBGrid1, 3);
    principal->addWidget(lblst);
    principal->addLayout(meio, 1);
    principal->addWidget(List2, 1);
    principal->addLayout(botoes);
    principal->addWidget(cmdST);
    resize(1100, 700);
}

frmfaturapedido3::~frmfaturapedido3() = default;

frmsaida* frmfaturapedido3::nota() const { return Forms::find<frmsaida>(); }

db::DatabasePtr frmfaturapedido3::papel() const
{
    return db::OpenSource(fs::Join(PastaVendas, QStringLiteral("papel.mdb")));
}

void frmfaturapedido3::Form_Load()
{
    if (!AbreTrabalho())
        return;
    Chk_Nped();
    CriaTabelaNfPedido();
}

bool frmfaturapedido3::AbreTrabalho()
{
    frmsaida* w = nota();
    if (!w) {
        dlg::MsgBox(QStringLiteral("Abra a nota fiscal antes de faturar um pedido."), dlg::vbExclamation, pedidos::kAtencao);
        Unload();
        return false;
    }
    try {
        trabalho_ = pedidos::BancoTrabalho();
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("abrir a tabela de trabalho"));
        Unload();
        return false;
    }
    MostraItens();  // lines left from an earlier opening show at once
    txtserienf->setText(w->txtSerie->text());
    txtnfnr->setText(w->txtnfnr->text());
    txtdte->setText(w->txtdte->date().toString(QStringLiteral("dd/MM/yyyy")));
    txtufemite->setText(w->txtufemite->text());
    PastaVendas = settings::FirstLine(Var.PastaPrograma, QStringLiteral("caminho.txt")).value_or(QString());
    PastaVendas = fs::FromWindowsPath(vb::Trim(PastaVendas));
    return true;
}

void frmfaturapedido3::Chk_Nped()
{
    try {
        TemPedidoCliente = pedidos::TemPedidoCliente(*papel()) ? QStringLiteral("S") : QStringLiteral("N");
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("Erro ao acessar o banco de dados: ") + QString::fromUtf8(e.what()),
                    dlg::vbCritical, QStringLiteral("Erro"));
    }
}

void frmfaturapedido3::txtnrped_LostFocus()
{
    txtnrped->setText(pedidos::NumeroPedido(txtnrped->text()));
}

void frmfaturapedido3::MostraCarteira()
{
    try {
        // No receivables when they were not imported: the grid and the invoice get none.
        auto rs = papel()->OpenRecordset(QStringLiteral("select * from contas where refdoc = ? order by dtvct"),
                                         {carteira_ ? pedidoCarregado_ : QStringLiteral("X")});
        DBGrid2->Preenche(rs);
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("ler as contas do pedido"));
    }
}

void frmfaturapedido3::Command2_Click()
{
    if (!Command2->isEnabled())
        return;
    LimpaItens();
    frmsaida* w = nota();
    if (!w || !CreditoSNAceito(*w))
        return;
    const QString pedido = pedidos::NumeroPedido(txtnrped->text());
    txtnrped->setText(pedido);
    try {
        auto dados = pedidos::BancoDados();
        // Earlier billings of this order, one question each.
        if (!ConfirmaJaFaturado(*dados, pedido)) {
            txtnrped->clear();
            txtnrped->setFocus();
            return;
        }

        MostraStatus(QStringLiteral("Aguarde... buscando pedido"));
        auto vendas = papel();
        auto linhas = vendas->OpenRecordset(
            QStringLiteral("select * from vendas where nrv = ? and fecha = 'S' and tipo = 'P'"), {pedido});
        carteira_ = dlg::MsgBox(QStringLiteral("Importar a carteira?"), dlg::vbYesNo + dlg::vbQuestion, pedidos::kAtencao) ==
                    dlg::vbYes;
        pedidoCarregado_ = pedido;
        MostraCarteira();

        QString vendedor, obs;
        List1->clear();
        CodCliVenda.clear();
        MostraStatus(QStringLiteral("Capturando pedido... aguarde..."));
        const bool simples = rotinas::SimplesNacional(w->txtform->text());
        for (; !linhas.Eof(); linhas.MoveNext()) {
            CodCliVenda = linhas["codcli"].toString();
            CodigoCliente = CodCliVenda.toLongLong();
            const QString codigo = linhas["codpro"].toString();
            const bool comPedido = TemPedidoCliente == QLatin1String("S");
            auto produto = pedidos::ProdutoPorCodigo(*dados, codigo);
            if (produto.Eof()) {
                AvisaProdutoIgnorado(codigo + u' ' + linhas["descr"].toString());
            } else {
                pedidos::OrigemLinha o;
                o.codigo = codigo;
                if (!DescricaoDoCadastro())
                    o.descricao = linhas["descr"].toString();
                o.cfop = QStringLiteral("5102");
                o.qtde = linhas["qtde"].toDouble();
                o.vrun = linhas["vru"].toDouble() - linhas["vrt"].toDouble();
                o.vrtl = o.qtde * linhas["vru"].toDouble();
                o.xNPed = comPedido ? linhas["nped"].toString() : QString();
                o.xnitped = comPedido ? linhas["xped"].toString() : QString();
                pedidos::AcrescentaLinha(*trabalho_, *dados, produto, simples, o);
            }
            vendedor = rotinas::TiraAcentos(linhas["nomeven"].toString());
            obs = rotinas::TiraAcentos(linhas["obs"].toString());
        }
        linhas.Close();
        MostraItens();
        EscondeStatus();

        BuscaCliente();
        DefineCfopPorCst();
        List1->addItems(pedidos::LinhasObservacao(pedidos::RotuloVendedor(PastaVendas), vendedor, obs));
        TotalizaItens();
        if (pedidos::ListaCarteiraLigada())
            ListaCarteiraAberta();
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("carregar o pedido"));
        // Nothing of an order that did not load whole stays to be billed.
        pedidoCarregado_.clear();
        LimpaItens();
        MostraItens();
    }
}

bool frmfaturapedido3::CreditoSNAceito(frmsaida&)
{
    if (vb::IsNumeroDigitado(txticmsn->text()))
        return true;
    dlg::MsgBox(QStringLiteral("Informe o percentual de crédito do Simples Nacional (% Cred.SN)!"), dlg::vbExclamation,
                pedidos::kAtencao);
    txticmsn->setFocus();
    return false;
}

bool frmfaturapedido3::ConfirmaJaFaturado(db::Database& dados, const QString& pedido)
{
    auto fat = dados.OpenRecordset(QStringLiteral("select  * from nf_pedido where nrv = ?"), {pedido});
    for (; !fat.Eof(); fat.MoveNext()) {
        const QString pergunta = QStringLiteral("ATENÇÃO!!!\rPEDIDO JÁ FATURADO COM A NOTA FISCAL DE NUMERO:") +
                                 fat["nfnr"].toString() + QStringLiteral(" SERIE:") + fat["serie"].toString() +
                                 QStringLiteral("\rDESEJA PROSSEGUIR ASSIM MESMO?");
        if (dlg::MsgBox(pergunta, PerguntaNao, pedidos::kAtencao) == dlg::vbNo)
            return false;
    }
    return true;
}

void frmfaturapedido3::AvisaProdutoIgnorado(const QString& linha)
{
    dlg::MsgBox(QStringLiteral("ATENÇÃO!!!\rPRODUTO NÃO POSSUI OS DADOS FISCAIS! ELE SERÁ IGNORADO\r") + linha,
                dlg::vbCritical, pedidos::kAtencao);
}

void frmfaturapedido3::BuscaCliente()
{
    MostraStatus(QStringLiteral("Aguarde... buscando cliente"));
    try {
        // The order's own code in the sales system: after F4 the local code would not be it.
        auto vendas = baseClientes()->OpenRecordset(QStringLiteral("select * from clientes where codcli = ? limit 1"),
                                             {vb::Format(QVariant(CodCliVenda), QStringLiteral("#####0"))});
        if (!ClienteDaVenda(vendas))
            return;
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("buscar o cliente"));
    }
    EscondeStatus();
}

bool frmfaturapedido3::ClienteDaVenda(db::Recordset& vendas)
{
    if (vendas.Eof()) {
        EscondeStatus();
        dlg::MsgBox(QStringLiteral("CLIENTE NÃO ENCONTRADO!"), dlg::vbCritical, pedidos::kAtencao);
        LimpaItens();
        return false;
    }
    CpfCliente = pedidos::DocumentoVendas(vendas["cpf"].toString());
    PreencheClienteLocal();
    return true;
}

void frmfaturapedido3::PreencheClienteLocal()
{
    const QString digitos = rotinas::DigitosDocumento(CpfCliente);
    auto local = pedidos::BancoDados()->OpenRecordset(
        QStringLiteral("select * from clientes where tipo = 'C' and ? <> '' and digitos(cpf) = ? "
                       "order by cpf, cdcli limit 1"),
        {digitos, digitos});
    const std::vector<std::pair<QLineEdit*, const char*>> caixas{
        {txtcpf, "cpf"},       {txtNmCli, "nmcli"}, {txtrg, "RG"},         {txtRua, "rua"},
        {txtNr, "nr"},         {txtcomplemento, "complemento"},            {txtBairro, "bairro"},
        {txtCEP, "cep"},       {txtCidade, "cidade"}, {txtUF, "uf"},       {txtcdcid, "CDcid"},
        {txtcduf, "cdUF"},     {txtcdpais, "CDpais"}};
    if (!local.Eof()) {
        CodigoCliente = local["cdcli"].toLongLong();
        for (const auto& [caixa, campo] : caixas)
            caixa->setText(caixa == txtcpf ? rotinas::DocumentoMostrado(local[campo].toString())
                                           : local[campo].toString());
    } else {
        CodigoCliente = 0;
        for (const auto& [caixa, campo] : caixas)
            caixa->clear();
        txtcpf->setText(CpfCliente);
    }
}

void frmfaturapedido3::DefineCfopPorCst()
{
    MostraStatus(QStringLiteral("Aplicando CFOP... aguarde..."));
    try {
        auto dados = pedidos::BancoDados();
        const QString uf = dados->Scalar(QStringLiteral("select uf from empresa limit 1")).toString();
        pedidos::AplicaCfopPorCst(*trabalho_, uf, txtUF->text(), Familia());
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("aplicar o CFOP"));
    }
    MostraItens();
    EscondeStatus();
}

void frmfaturapedido3::ValidaCfop()
{
    MostraStatus(QStringLiteral("Aguarde... checando CFOP"));
    try {
        auto dados = pedidos::BancoDados();
        const auto v = pedidos::ValidaCfop(*trabalho_, *dados, txtufemite->text(), txtUF->text());
        if (!v.chaves.isEmpty())
            txtcfop->setText(v.chaves);
        if (!v.ok) {
            PodeFaturar = QStringLiteral("N");
            dlg::MsgBox(v.mensagem, dlg::vbCritical, pedidos::kAtencao);
        }
    } catch (const std::exception& e) {
        PodeFaturar = QStringLiteral("N");
        MostraErro(e, QStringLiteral("checar o CFOP"));
    }
    EscondeStatus();
}

void frmfaturapedido3::ListaCarteiraAberta()
{
    if (CodCliVenda.isEmpty() || !vb::IsNumeric(CodCliVenda))
        return;
    List2->show();
    List2->clear();
    List2->addItems({QStringLiteral("PEDIDOS EM CARTEIRA ABERTOS QUE AINDA NÃO FOI FATURADO"), QString(88, u'-'),
                     QStringLiteral("PEDIDO | VALOR"), QString(24, u'-')});
    try {
        auto dados = pedidos::BancoDados();
        auto contas = papel()->OpenRecordset(
            QStringLiteral("select * from contas where destino = ? and pago = 'N' and refdoc <> ?"),
            {vb::Format(QVariant(CodCliVenda), QStringLiteral("000000")), txtnrped->text()});
        for (; !contas.Eof(); contas.MoveNext()) {
            const QString refdoc = contas["refdoc"].toString();
            const bool faturado =
                !dados->OpenRecordset(QStringLiteral("select nrv from Nf_Pedido where nrv = ? limit 1"), {refdoc}).Eof();
            if (faturado)
                dlg::Beep();
            else
                List2->addItem(refdoc + QStringLiteral(" | ") +
                               vb::Format(contas["vrdoc"].value(), QStringLiteral("Currency")));
        }
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("ler a carteira do cliente"));
    }
}

void frmfaturapedido3::Command4_Click()
{
    if (!Command4->isEnabled())
        return;
    if (!janelas::Abre(QStringLiteral("frmimpclivelmorafilial"))) {
        dlg::MsgBox(QStringLiteral("Importação de clientes não disponível nesta instalação."), dlg::vbInformation,
                    pedidos::kAtencao);
        return;
    }
    if (!CodCliVenda.isEmpty())
        BuscaCliente();
}

void frmfaturapedido3::Command1_Click()
{
    if (!Command1->isEnabled())
        return;
    LimpaItens();
    MostraStatus(QStringLiteral("Aguarde.. encerrando..."));
    // The links to invoices that were issued stay; one to an invoice never issued (abandoned)
    // is removed when the clerk confirms, so that the order can be billed again.
    LiberaPedidoAbandonado();
    EscondeStatus();
    Unload();
}

void frmfaturapedido3::LiberaPedidoAbandonado()
{
    const QString pedido = pedidos::NumeroPedido(txtnrped->text());
    if (vb::Trim(pedido).isEmpty())
        return;
    try {
        auto dados = pedidos::BancoDados();
        const QStringList notas = pedidos::NotasNaoEmitidasDoPedido(*dados, pedido);
        if (notas.isEmpty())
            return;
        if (dlg::MsgBox(QStringLiteral("O pedido %1 está vinculado a nota não emitida: %2.\r"
                                       "Deseja liberar o pedido para um novo faturamento?")
                            .arg(pedido, notas.join(QStringLiteral(", "))),
                        PerguntaNao, pedidos::kAtencao) == dlg::vbYes)
            pedidos::LiberaPedidoNaoEmitido(*dados, pedido);
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("liberar o pedido"));
    }
}

void frmfaturapedido3::Command3_Click()
{
    if (!Command3->isEnabled())
        return;
    // A cell refused (said, naming it) bills nothing: the clerk types it again.
    if (!DBGrid1->GravaPendente())
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma o faturamento?"), PerguntaNao, pedidos::kAtencao) == dlg::vbNo)
        return;
    PodeFaturar = QStringLiteral("S");
    frmsaida* w = nota();
    int linhas = 0;
    try {
        linhas = trabalho_->Scalar(QStringLiteral("select count(*) from corponf")).toInt();
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("ler os itens"));
        return;
    }
    const QDate dte = DataDoTexto(txtdte->text());
    if (!w || !dte.isValid() || !vb::IsNumeric(txtnfnr->text()) || !vb::IsNumeric(txtserienf->text()) ||
        txtnrped->text().isEmpty() || !vb::IsNumeric(txtcdcid->text()) || linhas == 0 || pedidoCarregado_.isEmpty()) {
        dlg::MsgBox(QStringLiteral("PEDIDO NÃO PODE SER FATURADO!"), dlg::vbExclamation, pedidos::kAtencao);
        return;
    }
    HabilitaAcoes(false);
    TotalizaItens();
    ValidaCfop();
    if (PodeFaturar == QLatin1String("N")) {
        HabilitaAcoes(true);
        return;
    }

    pedidos::Faturamento f;
    f.nota.serie = txtserienf->text();
    f.nota.nfnr = txtnfnr->text();
    f.nota.dte = dte;
    f.nota.dts = w->txtdts->date();
    f.nota.ufEmitente = w->txtufemite->text();
    f.nota.ufDestino = w->txtufcli->text();
    f.nota.creditoSN = vb::NumeroDigitado(txticmsn->text()).value_or(0.0);
    f.config = Configuracao();
    f.pedido = pedidoCarregado_;
    pedidos::ResultadoGravacao r;
    MostraStatus(QStringLiteral("Aguarde... incluindo itens na NF-e"));
    try {
        f.parcelas = ParcelasDoPedido();
        r = pedidos::FaturaTrabalho(*trabalho_, f);
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("faturar o pedido (nada foi gravado na nota)"));
        HabilitaAcoes(true);
        return;
    }
    EscondeStatus();
    if (!r.ok()) {
        AvisaGravacao(r);
        HabilitaAcoes(true);
        return;
    }
    pedidos::AvisaSemEstoque(r);

    w->txtCdCli->setText(vb::Trim(vb::Format(QVariant(CodigoCliente), QStringLiteral("#####0"))));
    // With no notes to hand over, the remarks the clerk typed in the invoice stay.
    if (List1->count() > 0) {
        QStringList notas;
        for (int i = 0; i < List1->count(); ++i)
            notas << List1->item(i)->text();
        w->txtmsg2->setPlainText(vb::Trim(notas.join(u' ')));
    }
    w->Data7.Refresh();
    w->Data9.Refresh();
    LimpaItens();
    Unload();
}

std::optional<QList<pedidos::Parcela>> frmfaturapedido3::ParcelasDoPedido()
{
    if (!carteira_)
        return QList<pedidos::Parcela>{};
    return pedidos::ParcelasContas(*papel(), pedidoCarregado_);
}

void frmfaturapedido3::Command7_Click()
{
    frmsaida* w = nota();
    if (!w)
        return;
    auto caminho = pedidos::CaminhoBox();
    if (!caminho) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- CAMINHO DA BASE DE DADOS DO BOX NÃO ENCONTRADA!"), dlg::vbExclamation,
                    pedidos::kAtencao);
        const QString escolhido = vb::Trim(dlg::GetOpenFileName(QString()));
        if (escolhido.isEmpty() || !fs::FileExists(escolhido))
            return;
        if (!pedidos::GravaCaminhoBox(escolhido)) {
            dlg::MsgBox(QStringLiteral("Não foi possível gravar PathBOX.ini!"), dlg::vbCritical, pedidos::kAtencao);
            return;
        }
        caminho = escolhido;
    }
    const auto controle = dlg::InputBoxEx(QStringLiteral("DIGITE O NÚMERO DO CONTROLE"),
                                          QStringLiteral("IMPORTAÇÃO DE PRODUTOS ENVIADO AO BOX"));
    if (!controle)
        return;
    const auto cfop = dlg::InputBoxEx(QStringLiteral("INFORME O CFOP"), QStringLiteral("CFOP"));
    if (!cfop)
        return;

    MostraStatus(QStringLiteral("Aguarde... Importando controle -> ") + *controle);
    try {
        const QList<pedidos::ProdutoBox> enviados = pedidos::LeControleBox(*caminho, *controle);
        auto dados = pedidos::BancoDados();
        const bool simples = rotinas::SimplesNacional(w->txtform->text());
        for (const pedidos::ProdutoBox& b : enviados) {
            MostraStatus(QStringLiteral("Aguarde... importando ref. -> ") + b.cdpro);
            auto produto = pedidos::ProdutoPorCodigo(*dados, b.cdpro);
            if (produto.Eof()) {
                EscondeStatus();
                AvisaProdutoIgnorado(b.cdpro);
                continue;
            }
            pedidos::OrigemLinha o;
            o.codigo = b.cdpro;
            o.cfop = *cfop;
            o.qtde = b.qtde;
            o.vrun = produto["venda"].toDouble();
            o.vrtl = o.qtde * o.vrun;
            pedidos::AcrescentaLinha(*trabalho_, *dados, produto, simples, o);
        }
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("importar o controle do BOX"));
        MostraItens();
        return;
    }
    MostraStatus(QStringLiteral("Totalizando importação..."));
    TotalizaItens();

    MostraStatus(QStringLiteral("Lançando itens na NF-e"));
    pedidos::Faturamento f;
    f.nota.serie = txtserienf->text();
    f.nota.nfnr = txtnfnr->text();
    f.nota.dte = DataDoTexto(txtdte->text());
    f.nota.dts = w->txtdts->date();
    f.nota.ufEmitente = w->txtufemite->text();
    f.nota.ufDestino = w->txtufcli->text();
    f.nota.creditoSN = vb::NumeroDigitado(txticmsn->text()).value_or(0.0);
    f.config = pedidos::ConfigGravador::Layout2();
    pedidos::ResultadoGravacao r;
    try {
        r = pedidos::FaturaTrabalho(*trabalho_, f);
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("lançar os itens (nada foi gravado na nota)"));
        return;
    }
    EscondeStatus();
    if (!r.ok()) {
        // The lines stay in the work table, so that nothing imported is lost.
        AvisaGravacao(r);
        return;
    }
    pedidos::AvisaSemEstoque(r);
    MostraStatus(QStringLiteral("Finalizando"));
    w->Data7.Refresh();
    LimpaItens();
    Unload();
}

void frmfaturapedido3::Command6_Click()
{
    frmsaida* w = nota();
    if (!w)
        return;
    const bool importado =
        pedidos::ImportaArquivoInventario(*w, txtcfop, [this](const QString& texto) { MostraStatus(texto); });
    EscondeStatus();
    if (importado)
        Unload();
}
