#include "orders/frmSaidaImportaPedido.h"

#include "invoice/frmsaida.h"
#include "invoice/totais_nota.h"
#include "orders/pedido_trabalho.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using importacoes::Chamador;

frmSaidaImportaPedido::frmSaidaImportaPedido(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmSaidaImportaPedido"));
    setWindowTitle(QStringLiteral("Itens do Pedido de Venda"));
    txtNrPedido = campos::Caixa(this, "txtNrPedido");
    txtNrPedido->setReadOnly(true);
    Label1 = new QLabel(QStringLiteral("Pedido No"), this);
    Label2 = new QLabel(QStringLiteral("Aguarde... Importando..."), this);
    Label2->setFont(QFont(QStringLiteral("Courier New"), 14, QFont::Bold));
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    DBGrid1 = new QTableWidget(0, 4, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("Produto"), QStringLiteral("Qtde"), QStringLiteral("Vr.Unit."), QStringLiteral("Desc.%")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* topo = new QHBoxLayout;
    topo->addWidget(Label1);
    topo->addWidget(txtNrPedido);
    topo->addWidget(Label2, 1);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(DBGrid1, 1);
    resize(640, 360);
}

frmSaidaImportaPedido::~frmSaidaImportaPedido() = default;

void frmSaidaImportaPedido::Timer1_Timer() { Label2->setVisible(!Label2->isVisible()); }

void frmSaidaImportaPedido::Form_Load()
{
    txtNrPedido->setText(Var.IdRequisicao);
    const QString caminho = settings::PathIn(Var.PastaPrograma, QStringLiteral("Caminho.txt"));
    const auto linhas = text::ReadAllLines(caminho);
    PastaChamador = linhas && !linhas->isEmpty() ? fs::FromWindowsPath(vb::Trim(linhas->first())) : QString();
    Timer1->start();
}

void frmSaidaImportaPedido::Form_Activate() { Importa(); }

void frmSaidaImportaPedido::Aborta(const QString& motivo, const QString& produto)
{
    dlg::MsgBox(motivo + QStringLiteral("\r\nPRODUTO -> ") + produto +
                    QStringLiteral("\r\nPROCESSO DE IMPORTAÇÃO SERÁ ABORTADO! VÁ NO CADASTRO DO PRODUTO E CONFIRA"),
                dlg::vbExclamation, QStringLiteral("Atenção"));
}

bool frmSaidaImportaPedido::PreparaItem(frmsaida& nota, Chamador c, const importacoes::LinhaChamador& l,
                                        importacoes::ItemChamador& item)
{
    if (l.codigo.isEmpty()) {
        Aborta(QStringLiteral("Produto não encontrado no cadastro do sistema de vendas."), l.original);
        return false;
    }
    // The invoice window's lookups fill the item's fiscal data, as when the clerk keys the code.
    nota.txtCdPro->setText(QString());
    nota.txtCdPro->setText(l.codigo);
    if (vb::Trim(nota.txtDsPro->text()).isEmpty()) {
        Aborta(QStringLiteral("Produto não cadastrado."), l.original);
        return false;
    }
    const bool outroEstado = nota.txtufcli->text() != nota.txtufemite->text();
    const bool producao = nota.l_Genero->text().startsWith(QLatin1Char('5'));
    const bool modo1 = Var.NrDocOrigem == QLatin1String("1") && c == Chamador::MSE;
    const auto r = importacoes::AplicaRegra(c, l, PercentualClasse, outroEstado, nota.txtST->text(), producao, modo1);
    nota.txtcfop->setText(r.cfop);
    nota.txtQtde->setText(vb::CStr(QVariant(l.qtde)));
    nota.txtvru->setText(vb::Format(QVariant(r.vru), QStringLiteral("Currency")));
    nota.txtvrt->setText(vb::Format(QVariant(r.vrt), QStringLiteral("Currency")));

    // Every rate must be a number, as the item save requires.
    const std::initializer_list<std::pair<QLineEdit*, double*>> taxas = {
        {nota.txticms, &item.icms}, {nota.txtrbcicms, &item.rbc}, {nota.txtiva, &item.iva},
        {nota.txtipi, &item.ipi},   {nota.txtpis, &item.pis},     {nota.txtcofins, &item.cofins},
        {nota.txtperibt, &item.peribt}};
    for (const auto& [caixa, valor] : taxas) {
        const QString t = vb::Trim(caixa->text());
        if (!vb::IsNumeroDigitado(t)) {
            Aborta(QStringLiteral("Dado fiscal inválido (") + caixa->objectName() + QStringLiteral(")."), l.codigo);
            return false;
        }
        *valor = vb::CNumeroDigitado(t);
    }
    item.ivaCadastro = nota.MargemDoCadastro();
    item.pfcp = vb::NumeroDigitado(nota.txtpFCP->text()).value_or(0);
    item.codigo = l.codigo;
    item.dspro = vb::Trim(nota.txtDsPro->text().left(40)) + QLatin1Char(' ') + vb::Trim(nota.txtcomplprod->text());
    item.un = nota.txtunpro->text();
    item.cdgtin = nota.txtcdgtin->text();
    item.ncm = nota.txtncm->text();
    item.origem = nota.Combo2->currentText().left(1);
    item.cfop = r.cfop;
    item.st = nota.txtST->text();
    item.cstpis = nota.txtcstpis->text();
    item.cstcf = nota.txtcstcf->text();
    item.infocompl = c == Chamador::MSC ? l.grade : QString();
    item.qtde = l.qtde;
    item.vru = r.vru;
    item.vrt = r.vrt;
    item.descontoUnitario = r.descontoUnitario;
    item.bonificado = r.bonificado;
    return true;
}

void frmSaidaImportaPedido::Importa()
{
    frmsaida* nota = Forms::find<frmsaida>();
    const Chamador c = importacoes::ChamadorDe(Var.SistemaChamador);
    PercentualClasse = 100;
    if (c == Chamador::MS || c == Chamador::MSE) {
        const QString modo = c == Chamador::MSE ? Var.NrDocOrigem : QStringLiteral("0");
        std::optional<double> p;
        while (!p)
            p = importacoes::PercentualClasse(
                dlg::InputBoxEx(importacoes::PerguntaClasse(modo), QStringLiteral("FATURAMENTO")).value_or(QString()));
        PercentualClasse = *p;
    }
    if (!nota) {
        Unload();
        return;
    }

    QList<importacoes::LinhaChamador> linhas;
    try {
        linhas = importacoes::LeOrdemChamador(c, PastaChamador, txtNrPedido->text());
    } catch (const db::DbError& e) {
        Aborta(e.message(), QString());
        Unload();
        return;
    }
    DBGrid1->setRowCount(int(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i) {
        const auto& l = linhas[i];
        const QStringList celulas = {l.original, vb::CStr(QVariant(l.qtde)), vb::CStr(QVariant(l.vru)),
                                     vb::CStr(QVariant(l.pdesc))};
        for (int k = 0; k < celulas.size(); ++k)
            DBGrid1->setItem(i, k, new QTableWidgetItem(celulas[k]));
    }

    QList<importacoes::ItemChamador> itens;
    bool ok = true;
    for (const auto& l : linhas) {
        importacoes::ItemChamador item;
        if (!PreparaItem(*nota, c, l, item)) {
            ok = false;
            break;
        }
        itens << item;
    }

    std::optional<double> frete;
    if (c == Chamador::MS || (c == Chamador::MSE && Var.VrDocOrigem > 0))
        frete = Var.VrDocOrigem;
    // An order without lines changes nothing in the invoice.
    bool recusado = false;
    if (ok && !itens.isEmpty()) {
        pedidos::NotaAberta aberta;
        // The invoice's items are kept under the number and series as the window shows them.
        aberta.serie = nota->txtSerie->text();
        aberta.nfnr = nota->txtnfnr->text();
        aberta.dte = nota->txtdte->date();
        aberta.dts = nota->txtdts->date();
        aberta.ufEmitente = nota->txtufemite->text();
        aberta.ufDestino = nota->txtufcli->text();
        try {
            const auto r = importacoes::GravaPedidoChamador(aberta, txtNrPedido->text(), itens, frete);
            if (!r.recusa.isEmpty()) {
                recusado = true;
                dlg::MsgBox(r.recusa, dlg::vbExclamation, QStringLiteral("Atenção"));
            }
            if (r.frete)
                nota->txtvrfrete->setText(vb::Format(QVariant(*r.frete), QStringLiteral("Currency")));
            if (!r.avisos.isEmpty())
                dlg::MsgBox(r.avisos.join(QStringLiteral("\n\n")), dlg::vbInformation, QStringLiteral("Atenção"));
        } catch (const db::DbError& e) {
            Aborta(e.message(), QString());
        } catch (const vb::Overflow&) {
            Aborta(QStringLiteral("Valor do frete do documento de origem incorreto!"), QString());
        } catch (const vb::Error& e) {
            // A line the item routine refuses (an ST rate the register lacks, a deferral without
            // its share): nothing was written, and the clerk reads why.
            Aborta(e.description(), QString());
        }
    }
    // The sales system that passes 0 in the command line's seventh field hands its order's
    // receivables over as the invoice's instalments.
    if (!recusado && c == Chamador::QRVL && vb::Trim(Var.CamposLinhaComando.value(6)) == QLatin1String("0")) {
        try {
            pedidos::NotaAberta aberta;
            aberta.serie = nota->txtSerie->text();
            aberta.nfnr = nota->txtnfnr->text();
            aberta.dte = nota->txtdte->date();
            auto papel = db::OpenSource(fs::Resolve(fs::Join(PastaChamador, QStringLiteral("Papel.mdb"))));
            pedidos::GravaParcelas(*pedidos::BancoDados(), aberta,
                                   pedidos::ParcelasContas(*papel, pedidos::NumeroPedido(txtNrPedido->text())));
            nota->Data9.Refresh();
        } catch (const db::DbError& e) {
            dlg::MsgBox(QStringLiteral("Erro ao importar as parcelas do pedido: ") + e.message(), dlg::vbCritical,
                        QStringLiteral("Atenção"));
        }
    }
    nota->txtCdPro->setText(QString());
    nota->txtcfop->setText(QString());
    nota->txtQtde->setText(QString());
    nota->txtvru->setText(QString());
    nota->txtvrt->setText(QString());
    nota->Data7.Refresh();
    Timer1->stop();
    Unload();
}
