#include "purchases/frmImporta.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "purchases/captura_xml.h"
#include "purchases/importa_xml.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"
#include "shell/janelas.h"
#include "shell/rotinas_sistema.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using dlg::kAtencao;

const QString kMsgCapturaDaEntrada = QStringLiteral(
    "--- ATENÇÃO --- EXISTE UMA NOTA FISCAL EM PROCESSAMENTO NA ENTRADA DE NOTAS (CAPTURA DO XML)!\r\n"
    "Conclua ou cancele essa nota na entrada de notas antes de importar produtos; ela foi mantida.");

QLineEdit* CaixaDeCabecalho(QWidget* pai, const char* nome)
{
    QLineEdit* caixa = campos::Caixa(pai, nome);
    caixa->setReadOnly(true);
    return caixa;
}

// The grid's columns: field, caption, open to the clerk's corrections, share of the width.
struct ColunaItem {
    const char* campo;
    const char* titulo;
    bool editavel;
    double parte;
};
constexpr ColunaItem kColunas[] = {
    {"cditem", "Item", false, 2},       {"cean", "Código Barras", true, 10}, {"cdpro", "Código Produto", true, 10},
    {"dspro", "Descrição", true, 30},  {"un", "UN", true, 3},               {"cfop", "CFOP", false, 3},
    {"vrun", "Vr Venda", true, 8},     {"orig", "Orig", false, 3},          {"Cst", "ST", false, 3},
    {"icm", "Aliq Icms", false, 3},    {"ncm", "NCM", false, 8},            {"cstpis", "CST Pis", false, 3},
    {"pis", "Aliq PIs", false, 3},     {"cstcf", "CST Cofins", false, 3},   {"pcf", "Aliq Cofins", false, 3},
};

// What the product register's boxes require of what the item brings in.
fiscal::RegraCelula RegraDoItem(const QString& campo)
{
    using namespace fiscal;
    if (campo == u"cean")
        return [](const GradeFiscal&, int, const QString& t) {
            return t.trimmed().isEmpty() || rotinas::GtinAceito(t.trimmed()) ? QString()
                                                                               : QStringLiteral("GTIN inválido.");
        };
    if (campo == u"cdpro")
        return RegraObrigatoria();
    if (campo == u"dspro")
        return RegraTodas({RegraObrigatoria(), RegraTamanho(120)});
    if (campo == u"un")
        return RegraTodas({RegraObrigatoria(), RegraTamanho(6)});
    return {};
}

}  // namespace

frmImporta::frmImporta(QWidget* parent)
    : JanelaImportaXml(parent, QStringLiteral("CADASTRA OS PRODUTOS"))
{
    setObjectName("frmImporta");
    setWindowTitle(QStringLiteral("Importa XML (NFe 2.0, 3.0 e CFe 0.06, 0.07)"));

    Label4 = new QLabel(QStringLiteral(
                            "NESTE MODULO TEM ÚNICA E EXCLUSIVA FUNÇÃO DE LER ARQUIVOS XMLS DE NFe LAYOUT 3.10 E/OU "
                            "CFe LAYOUT 0.07 PARA CAPTURAR OS PRODUTOS DE SEU CONTEÚDO E ADICIONA-LOS NO CADASTRO "
                            "DO ESTOQUE."),
                        this);
    Label4->setObjectName("Label4");
    Label4->setWordWrap(true);
    txtmodelo = CaixaDeCabecalho(this, "txtmodelo");
    txtSerie = CaixaDeCabecalho(this, "txtSerie");
    txtNF = CaixaDeCabecalho(this, "txtNF");
    txtdte = CaixaDeCabecalho(this, "txtdte");
    txtverxml = CaixaDeCabecalho(this, "txtverxml");
    lblcpf = new QLabel(this);
    lblcpf->setObjectName("lblcpf");

    auto* cabecalho = new QWidget(this);
    auto* g = new QGridLayout(cabecalho);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(Label4, 0, 0, 1, 6);
    campos::Poe(g, 1, 0, QStringLiteral("Modelo"), txtmodelo);
    campos::Poe(g, 1, 1, QStringLiteral("Serie"), txtSerie);
    campos::Poe(g, 1, 2, QStringLiteral("No N.Fiscal"), txtNF);
    campos::Poe(g, 1, 3, QStringLiteral("Dt.Emissão"), txtdte);
    campos::Poe(g, 1, 4, QStringLiteral("Xml Versão"), txtverxml);
    campos::Poe(g, 1, 5, QStringLiteral("Cnpj Receptor:"), lblcpf);

    cboPis = new QComboBox(this);
    cboPis->setObjectName("cboPis");
    cboPis->addItems(compras::kOpcoesPisCofins);
    cboPis->setCurrentIndex(-1);
    auto* opcoes = new QWidget(this);
    auto* o = new QGridLayout(opcoes);
    o->setContentsMargins(0, 0, 0, 0);
    campos::Poe(o, 0, 0, QStringLiteral("Como Preencher Pis e Cofins"), cboPis);

    DBGrid2 = new fiscal::GradeFiscal(this);
    std::vector<fiscal::ColunaGrade> colunas;
    std::vector<double> partes;
    for (const ColunaItem& c : kColunas) {
        const bool preco = qstrcmp(c.campo, "vrun") == 0;
        colunas.push_back({QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo), c.editavel,
                           preco ? QStringLiteral("####0.0000") : QString(), preco, false,
                           RegraDoItem(QString::fromUtf8(c.campo))});
        partes.push_back(c.parte);
    }
    DBGrid2->defineColunas(colunas);
    DBGrid2->permiteEdicao(true);
    DBGrid2->gravaLinha = [this](int linha, qint64*) { return GravaLinha(linha); };
    DefineLarguras(partes);
    Monta(cabecalho, DBGrid2, opcoes);
}

void frmImporta::Form_Load()
{
    // The capture window leaves this marker when it is cancelled or put off.
    const QString marcador = Var.PastaPrograma + QStringLiteral("xmlimport.txt");
    if (fs::FileExists(marcador))
        fs::DeleteFile(marcador);
    else
        dlg::Beep();

    if (!AbreBancoTemporario())
        return;
    try {
        if (compras::CapturaEmAndamento(*tmp_)) {
            if (compras::DonoDaCaptura(*tmp_) == compras::DonoCaptura::Entrada) {
                dlg::MsgBox(kMsgCapturaDaEntrada, dlg::vbExclamation, kAtencao);
                requestUnloadAfterLoad();
                return;
            }
            if (PerguntaCapturaPendente() == u"1") {
                compras::LimpaCaptura(*tmp_);
            } else {
                db::Recordset rs = tmp_->OpenRecordset(QStringLiteral("select * from nfdados order by rowid"));
                for (; !rs.Eof(); rs.MoveNext())
                    MostraCabecalho(rs["serie"].toString(), rs["nf"].toString(), rs["dte"].toString());
            }
        }
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
    if (!AbreBancoDados())
        return;
    AbrePastaInicial();
    Relista();
}

void frmImporta::Form_Activate()
{
    AjustaLarguras();
}

void frmImporta::MostraCabecalho(const QString& serie, const QString& nf, const QString& dte)
{
    txtmodelo->setText(QStringLiteral("55"));
    txtSerie->setText(serie);
    txtNF->setText(nf);
    const QDate data = QDate::fromString(dte, Qt::ISODate);
    txtdte->setText(data.isValid() ? vb::Format(data, QStringLiteral("dd/mm/yyyy")) : dte);
}

void frmImporta::LimpaLista()
{
    compras::LimpaCaptura(*tmp_);
}

void frmImporta::CapturaArquivo(const QString& caminho, const compras::NotaXml& nota)
{
    const compras::CapturaProdutos c = compras::CapturaProdutosXml(
        nota, caminho, dados_, *tmp_, clk::Date(),
        [this](const QString& etapa, qint64 feitos, qint64 total) { MostraAndamento(etapa, feitos, total); });
    CodLayoutXml = c.layout.codigo;
    txtverxml->setText(c.layout.versao);
    MostraCabecalho(c.cabecalho.serie.trimmed(), c.cabecalho.numero.trimmed(), db::DateIso(c.dataGravada));
}

void frmImporta::Relista()
{
    try {
        db::Recordset rs = tmp_->OpenRecordset(QStringLiteral("select rowid as rid, * from nfitem order by rowid"));
        DBGrid2->Preenche(rs);
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
    AjustaLarguras();
}

void frmImporta::ExcluiAtual()
{
    tmp_->Execute(QStringLiteral("delete from nfitem where rowid = ?"), {DBGrid2->chave(DBGrid2->currentRow())});
}

void frmImporta::Form_Unload(bool& cancel)
{
    JanelaImportaXml::Form_Unload(cancel);
    if (cancel)
        return;
    // A price typed and not yet left stays with the capture; one refused keeps the window open.
    if (!DBGrid2->GravaPendente())
        cancel = true;
}

void frmImporta::LimpaAoSair()
{
    DBGrid2->DescartaPendente();
    tmp_->Execute(QStringLiteral("delete from nfitem"));
}

bool frmImporta::GravaLinha(int linha)
{
    // The grid refuses a price typed with no number before the row comes here.
    const QString preco = DBGrid2->texto(linha, QStringLiteral("vrun"));
    try {
        tmp_->Execute(QStringLiteral("update nfitem set cean = ?, cdpro = ?, dspro = ?, un = ?, vrun = ? where rowid = ?"),
                      {DBGrid2->texto(linha, QStringLiteral("cean")).trimmed(),
                       DBGrid2->texto(linha, QStringLiteral("cdpro")), DBGrid2->texto(linha, QStringLiteral("dspro")),
                       DBGrid2->texto(linha, QStringLiteral("un")), vb::NumeroDigitado(preco).value_or(0.0),
                       DBGrid2->chave(linha)});
        return true;
    } catch (const db::DbError& e) {
        MostraErro(e);
        return false;
    }
}

void frmImporta::Form_KeyDown(QKeyEvent* e)
{
    const QWidget* foco = focusWidget();
    if (e->key() == Qt::Key_F3 && foco && (foco == DBGrid2 || DBGrid2->isAncestorOf(foco))) {
        e->accept();
        DBGrid2_F3();
    }
}

void frmImporta::DBGrid2_F3()
{
    const int linha = DBGrid2->currentRow();
    const auto codigo = janelas::Escolhe(QStringLiteral("frmbuscaproduto"));
    if (!codigo || linha < 0 || DBGrid2->linhaNova(linha))
        return;
    try {
        tmp_->Execute(QStringLiteral("update nfitem set cdproi = ? where rowid = ?"), {*codigo, DBGrid2->chave(linha)});
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
}

void frmImporta::Command4_Click()
{
    // A price refused (said, naming its row) registers nothing: the clerk types it again.
    if (!DBGrid2->GravaPendente())
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma a operação?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    kAtencao) != dlg::vbYes)
        return;
    const auto opcao = compras::OpcaoPisCofins(cboPis->currentText());
    if (!opcao) {
        dlg::MsgBox(QStringLiteral("Informe como preencher o Pis e o Cofins!"), dlg::vbInformation, kAtencao);
        cboPis->setFocus();
        return;
    }
    compras::CadastroProdutos r;
    setEnabled(false);
    try {
        r = compras::CadastraProdutos(dados_, *tmp_, *opcao, clk::Date(),
                                      [this](int feitos, int total, compras::DestinoItem destino) {
                                          if (destino == compras::DestinoItem::JaExistia)
                                              dlg::Beep();
                                          Progresso(QStringLiteral("Cadastrando %1 de %2...").arg(feitos).arg(total));
                                      });
    } catch (const std::exception& e) {
        // The items registered before the failure have left the list; the rest stay.
        setEnabled(true);
        Progresso(QString());
        Relista();
        rotinas::AtualizaTabelaPrecoTerminal();
        MostraErro(e);
        return;
    }
    setEnabled(true);
    Progresso(QString());
    Relista();
    if (r.capturaAlheia) {
        dlg::MsgBox(kMsgCapturaDaEntrada + QStringLiteral("\r\nNenhum produto foi cadastrado."), dlg::vbExclamation,
                    kAtencao);
        return;
    }
    // The new products' sale prices reach the price-check terminal.
    if (r.cadastrados > 0)
        rotinas::AtualizaTabelaPrecoTerminal();
    // What happened, counted first: nothing registered is no success.
    if (r.cadastrados > 0)
        dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, kAtencao);
    else if (r.existentes > 0 && r.semCodigo == 0 && r.ncmIncompleto == 0)
        dlg::MsgBox(QStringLiteral("Nenhum produto foi cadastrado: os %1 item(ns) já tinham cadastro.").arg(r.existentes),
                    dlg::vbExclamation, kAtencao);
    else
        dlg::MsgBox(QStringLiteral("Nenhum produto foi cadastrado."), dlg::vbExclamation, kAtencao);
    if (r.semCodigo > 0)
        dlg::MsgBox(QStringLiteral("%1 item(ns) sem código de barras nem código do produto não foram cadastrados e "
                                   "continuam na lista: informe o código na grade e cadastre de novo.")
                        .arg(r.semCodigo),
                    dlg::vbExclamation, kAtencao);
    if (r.ncmIncompleto > 0)
        dlg::MsgBox(QStringLiteral("%1 item(ns) com NCM incompleto (sem os 8 dígitos) não foram cadastrados e "
                                   "continuam na lista: cadastre-os no cadastro de produtos, com o NCM completo.")
                        .arg(r.ncmIncompleto),
                    dlg::vbExclamation, kAtencao);
    if (!r.gtinInvalido.isEmpty())
        dlg::MsgBox(QStringLiteral("Os produtos destes GTIN, inválidos como o fornecedor os informou, foram "
                                   "cadastrados sem Código Barras (GTIN): ") +
                        r.gtinInvalido.join(QStringLiteral(", ")) +
                        QStringLiteral(". Informe o GTIN correto no cadastro de produtos, se o tiver."),
                    dlg::vbExclamation, kAtencao);
}
