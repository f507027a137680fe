// Item entry of the products tab: the product lookup and its defaults, the NCM values, the
// CFOP flags, the code and GTIN events and the choice of the unit of sale.
//
// Every lookup here runs on each change of its field (a code typed key by key is looked up
// once per prefix), so each is one indexed query on the code, never a read of the register.
#include "platform/db_erros.h"
#include "invoice/frmsaida.h"

#include "invoice/estoque_item.h"
#include "invoice/impostos_item.h"
#include "invoice/vigencia_tributos.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/janelas.h"
#include "stock/precos_cliente.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using dlg::kATENCAO;

// A column as the text boxes show it: texts as they are, numbers with the decimal comma; a
// column without a value gives an empty text, so that nothing of the previous product stays
// in the field and is saved with this one.
QString Texto(db::Recordset& rs, const char* coluna)
{
    const QVariant v = rs[coluna].value();
    if (!v.isValid() || v.isNull())
        return {};
    return vb::CStr(v);
}

QString PrimeiroCaractere(const QVariant& v)
{
    const QString s = (!v.isValid() || v.isNull()) ? QString() : vb::CStr(v);
    return s.isEmpty() ? QStringLiteral(" ") : s.left(1);
}

// The cfops row of a code, through its index; Eof() when the code is not registered.
db::Recordset LinhaCfop(const QString& cfop)
{
    return saida::BancoDados()->OpenRecordset(
        QStringLiteral("select * from cfops where cfop = ? order by cfop"), {cfop});
}

// Enter on the unit grid chooses the unit; it must reach the grid before the window turns
// it into a Tab, so the filter watches the application's keys (installed after the window's,
// it runs first).
class EnterNaGrade : public QObject {
public:
    EnterNaGrade(QWidget* grade, std::function<void()> escolhe)
        : QObject(grade), grade_(grade), escolhe_(std::move(escolhe))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || (alvo != grade_ && alvo != grade_->focusProxy()))
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        escolhe_();
        return true;
    }

private:
    QWidget* grade_;
    std::function<void()> escolhe_;
};

}  // namespace

void frmsaida::ligaEventosItens()
{
    onChange(txtCdPro, [this] { txtCdPro_Change(); });
    onChange(txtncm, [this] { txtncm_Change(); });
    onChange(txtcfop, [this] { txtcfop_Change(); });
    onChange(txtcfopsrv, [this] { txtcfopsrv_Change(); });

    onGotFocus(txtCdPro, [this] { txtCdPro_GotFocus(); });
    onLostFocus(txtCdPro, [this] { txtCdPro_LostFocus(); });
    onLostFocus(txtcdgtin, [this] { txtcdgtin_LostFocus(); });
    onLostFocus(txtcfop, [this] { txtcfop_LostFocus(); });
    onLostFocus(txtcfopsrv, [this] { txtcfopsrv_LostFocus(); });
    for (QWidget* c : {static_cast<QWidget*>(txtncm), static_cast<QWidget*>(txtcfop),
                       static_cast<QWidget*>(txtcfopsrv), static_cast<QWidget*>(txtcofins),
                       static_cast<QWidget*>(txtcomplprod), static_cast<QWidget*>(txtipi),
                       static_cast<QWidget*>(txtiss), static_cast<QWidget*>(txtiva)}) {
        onGotFocus(c, [c] { SetFocusColour(c); });
        if (c != txtcfop && c != txtcfopsrv)
            onLostFocus(c, [c] { SetWindowColour(c); });
    }
    onGotFocus(txticms, [this] {
        SetFocusColour(txticms);
        // Typing replaces the rate when the caret stands at the start.
        txticms->setSelection(txticms->cursorPosition(), txticms->text().size());
    });
    onLostFocus(txticms, [this] { SetWindowColour(txticms); });

    // The unit grid shows the units of sale: price first, as the clerk chooses by price.
    DBGrid5->defineColunas({{"vr", "Valor", "Currency", 45}, {"nmun", "UN", {}, 30},
                            {"qtum", "QTDE", "#,##0.###", 25}});
    connect(DBGrid5, &QAbstractItemView::doubleClicked, this, [this] { DBGrid5_Escolhe(); });
    new EnterNaGrade(DBGrid5, [this] { DBGrid5_Escolhe(); });
    connect(Command16, &QPushButton::clicked, this, [this] { Command16_Click(); });
    connect(cmdHstProduto, &QPushButton::clicked, this, [this] { cmdHstProduto_Click(); });
}

void frmsaida::cmdHstProduto_Click()
{
    if (txtCdPro->text().trimmed().isEmpty())
        return;
    precocli::Abre({txtCdCli->text(), txtNmCli->text(), txtCdPro->text(), txtDsPro->text()});
}

void frmsaida::Command16_Click()
{
    const auto codigo = janelas::Escolhe(QStringLiteral("frmbuscaproduto"));
    if (!codigo)
        return;
    // The code as if typed: its lookup fills the item, and leaving the box goes on as usual.
    txtCdPro->setText(*codigo);
    txtCdPro->setFocus();
}

bool frmsaida::EmissorSimples() const
{
    return rotinas::SimplesNacional(txtform->text());
}

// ---- Product lookup ------------------------------------------------------------------------

void frmsaida::txtCdPro_Change()
{
    Var.InfAdicionalItem.clear();
    const QString codigo = txtCdPro->text();
    const auto cadastro = saida::CadastroProdutos::Atual();
    try {
        // No register to search (external database with an unknown layout), or no code:
        // nothing is found.
        if (!cadastro.valido() || codigo.isEmpty()) {
            LimpaProduto();
            return;
        }
        auto rs = cadastro.Abre(codigo);
        if (rs.Eof()) {
            LimpaProduto();
            return;
        }
        PreencheProduto(rs, int(cadastro.layout));
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("ERRO NOS DADOS DO PRODUTO.") + u'\r' +
                        QString::number(db::NumeroErro(e)) + u' ' + e.message(),
                    dlg::vbCritical, kATENCAO);
    } catch (const vb::Error& e) {
        dlg::MsgBox(QStringLiteral("ERRO NOS DADOS DO PRODUTO.") + u'\r' +
                        QString::number(e.number()) + u' ' + e.description(),
                    dlg::vbCritical, kATENCAO);
    }
}

void frmsaida::PreencheProduto(db::Recordset& rs, int layoutNumero)
{
    const auto layout = saida::LayoutProdutos(layoutNumero);
    const bool externo00 = layout == saida::LayoutProdutos::Externo00;
    const bool simples = EmissorSimples();

    Command29->setEnabled(true);
    PercCreditoSN = 0;
    ValorCreditoSN = 0;
    PisCofinsAntesDoDia.clear();

    txtunpro->setText(rotinas::TiraAcentos(Texto(rs, "un")));
    txtunpro->setText(rotinas::TiraAcentos(txtunpro->text()));
    const QVariant gtin = rs["cdgtin"].value();
    if (Var.SemGtin == QLatin1String("1") && !vb::IsNumeric(gtin))
        txtcdgtin->setText(QStringLiteral("SEM GTIN"));
    else
        txtcdgtin->setText(Texto(rs, "cdgtin"));
    txtcdanp->setText(Texto(rs, "cdanp"));
    txtufanp->setText(Texto(rs, "ufanp"));

    if (externo00) {
        txtrbcicms->setText(Texto(rs, "rbc"));
        CdProItem = QStringLiteral("0");
        CdBarraItem = Texto(rs, "ref");
        l_Genero->setText(QString());
        txtDsPro->setText(rotinas::TiraAcentos(Texto(rs, "produto")));
        PesoBrutoItem = 0;
        PesoLiquidoItem = 0;
    } else {
        l_Genero->setText(Texto(rs, "genero"));
        txtDsPro->setText(rotinas::TiraAcentos(Texto(rs, "dspro")));
        txtrbcicms->setText(Texto(rs, "rbcicms"));
        CdProItem = Texto(rs, "cdpro");
        CdBarraItem = Texto(rs, "cdbarra");
        PesoBrutoItem = rs["pesob"].toDouble();
        PesoLiquidoItem = rs["pesol"].toDouble();
    }

    txtpFCP->setText(Texto(rs, "pfcp"));
    txtipi->setText(Texto(rs, "ipi"));
    txtiva->setText(Texto(rs, "iva"));
    IvaCadastroItem = rs["iva"].toDouble();
    IvaMostrado = txtiva->text();
    txtperibt->setText(Texto(rs, "peribt"));
    txtcstpis->setText(Texto(rs, "cstpis"));
    txtpis->setText(Texto(rs, "pis"));
    txtcstcf->setText(Texto(rs, "cstcf"));
    txtcofins->setText(Texto(rs, "cofins"));

    // The ICMS situation code follows the issuer's regime.
    QString st;
    if (externo00)
        st = Texto(rs, simples ? "csosn" : "Cst");
    else if (layout == saida::LayoutProdutos::Externo01 || !simples)
        st = Texto(rs, "st");
    else
        st = Texto(rs, "st") == QLatin1String("10") ? QStringLiteral("202") : Texto(rs, "cfop");
    txtST->setText(st);

    if (externo00) {
        txtvru->setText(QString());
    } else {
        const QVariant venda = rs["venda"].value();
        txtvru->setText(venda.isNull() ? QString() : vb::Format(venda, QStringLiteral("Currency")));
    }

    // The origin goes in before the NCM: the NCM handler reads it.
    const QVariant origem = rs["origem"].value();
    const int indice = vb::CInt(origem.isNull() ? QVariant() : origem);
    if (indice < 0 || indice >= Combo2->count())
        throw vb::Error(380, QStringLiteral("Valor de propriedade inválido"));
    Combo2->setCurrentIndex(indice);

    txtncm->setText(Texto(rs, "ncm"));

    const QString situacao = txtST->text();
    static const QStringList semCestSimples = {"101", "102", "103", "400"};
    static const QStringList semCestNormal = {"00", "20", "40", "41"};
    if (Var.UsaCest == QLatin1String("0") || (simples && semCestSimples.contains(situacao)) ||
        (!simples && semCestNormal.contains(situacao)))
        txtcest->setText(QString());
    else
        txtcest->setText(Texto(rs, "cest"));

    if (!saida::MantemAliquotaIcms(simples, situacao))
        txticms->setText(QStringLiteral("0"));
    else
        txticms->setText(Texto(rs, "Icms"));
    MostraMargemSt();
    MostraPisCofinsDoDia();
}

void frmsaida::MostraPisCofinsDoDia()
{
    // What a box shows is what the row keeps and the NF-e sends: from 01/01/2027 no PIS or
    // COFINS is charged (EC 132/2023, ADCT art. 126 II; LC 214/2025), whatever the register says.
    const QStringList caixas = {txtcstpis->text(), txtpis->text(), txtcstcf->text(), txtcofins->text()};
    const QString semContribuicao = QString::fromLatin1(saida::kCstSemContribuicao);
    if (caixas != QStringList{semContribuicao, QStringLiteral("0"), semContribuicao, QStringLiteral("0")})
        PisCofinsAntesDoDia = caixas;
    if (saida::PisCofinsEmVigor(txtdte->date()))
        return;
    for (QLineEdit* c : {txtcstpis, txtcstcf})
        c->setText(QString::fromLatin1(saida::kCstSemContribuicao));
    for (QLineEdit* c : {txtpis, txtcofins})
        c->setText(QStringLiteral("0"));
}

void frmsaida::MostraPisCofinsDaImportacao()
{
    if (!DeclaracaoItem || PisCofinsAntesDoDia.size() != 4 || saida::PisCofinsEmVigor(txtdte->date()) ||
        !saida::PisCofinsEmVigor(saida::DiaDasContribuicoes(txtdte->date(), txtcfop->text(), DeclaracaoItem->dtDI)))
        return;
    txtcstpis->setText(PisCofinsAntesDoDia[0]);
    txtpis->setText(PisCofinsAntesDoDia[1]);
    txtcstcf->setText(PisCofinsAntesDoDia[2]);
    txtcofins->setText(PisCofinsAntesDoDia[3]);
}

void frmsaida::LimpaProduto()
{
    l_Genero->setText(QString());
    txtpFCP->setText(QString());
    PesoBrutoItem = 0;
    PesoLiquidoItem = 0;
    txtcest->setText(QString());
    PercCreditoSN = 0;
    ValorCreditoSN = 0;
    PisCofinsAntesDoDia.clear();
    txtpis->setText(QStringLiteral("0"));
    txtcofins->setText(QStringLiteral("0"));
    txtperibt->setText(QString());
    CdProItem.clear();
    CdBarraItem.clear();
    Combo2->setCurrentIndex(0);
    txtcstpis->setText(QString());
    txtcstcf->setText(QString());
    txtDsPro->setText(QString());
    txtcdgtin->setText(QString());
    txtunpro->setText(QString());
    txtncm->setText(QString());
    txtST->setText(QString());
    txtcomplprod->setText(QString());
    txtrbcicms->setText(QString());
    txtiva->setText(QString());
    IvaCadastroItem = 0;
    IvaMostrado.clear();
    txticms->setText(QString());
    txtipi->setText(QString());
    txtvru->setText(QString());
    // The requisitions import needs a product; the calling program's re-import does not.
    if (Command29->text() != QLatin1String("REIMPORTAR PEDIDO"))
        Command29->setEnabled(false);
}

// ---- NCM ----------------------------------------------------------------------------------

void frmsaida::txtncm_Change()
{
    const QString ncm = txtncm->text();
    const QString origem = Combo2->currentText().left(1);
    const bool nacional = !origem.isEmpty() && QStringLiteral("0345").contains(origem);
    try {
        auto d = saida::BancoDados();
        // An item without an NCM has no rate and no single-phase regime.
        const bool semNcm = rotinas::NcmSemChave(ncm);
        auto rs = d->OpenRecordset(QStringLiteral("select * from indibt where ? = 0 and ncm = ? order by ncm"),
                                   {semNcm ? 1 : 0, ncm});
        if (!rs.Eof()) {
            const QVariant total = rs[nacional ? "tribnac" : "tribimp"].value();
            // A row without the total keeps the percentage the product brought.
            if (!total.isNull())
                txtperibt->setText(vb::Format(total, QStringLiteral("##0.00")));
            PercIbptEstado = rs["pestado"].toDouble();
            PercIbptFederal = rs[nacional ? "pfederal" : "pimportado"].toDouble();
            PercIbptMunicipal = rs["pmun"].toDouble();
        } else {
            // The shares of an NCM found earlier do not belong to this one.
            PercIbptEstado = 0;
            PercIbptFederal = 0;
            PercIbptMunicipal = 0;
        }

        if (Var.LeiMonofasica == QLatin1String("1") && !semNcm) {
            bool monofasico = false;
            for (int n = ncm.size(); n >= 1 && !monofasico; --n)
                monofasico = d->Scalar(QStringLiteral("select 1 from ncmmono where ncm = ? limit 1"),
                                       {ncm.left(n)})
                                 .isValid();
            if (monofasico) {
                txtcstpis->setText(Var.CstPisMono);
                txtpis->setText(Var.PPisMono);
                txtcstcf->setText(Var.CstCofinsMono);
                txtcofins->setText(Var.PCofinsMono);
                MostraPisCofinsDoDia();
            }
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao consultar o NCM: ") + e.message(), dlg::vbCritical,
                    kATENCAO);
    }
}

// ---- CFOP ---------------------------------------------------------------------------------

bool frmsaida::CarregaFlagsCfop(const QString& cfop)
{
    auto rs = LinhaCfop(cfop);
    if (cfop.isEmpty() || rs.Eof()) {
        CfopTipo = CfopEstado = CfopVenda = CfopRetrem = CfopRement = QStringLiteral(" ");
        CfopDiferimento = 0;
        return false;
    }
    CfopDiferimento = saida::DiferimentoDoCfop(*saida::BancoDados(), cfop);
    CfopTipo = PrimeiroCaractere(rs["tipo"].value());
    CfopEstado = PrimeiroCaractere(rs["estado"].value());
    CfopVenda = PrimeiroCaractere(rs["venda"].value());
    CfopRetrem = PrimeiroCaractere(rs["retrem"].value());
    CfopRement = PrimeiroCaractere(rs["rement"].value());
    return true;
}

void frmsaida::txtcfop_Change()
{
    const QString cfop = txtcfop->text();
    try {
        if (CarregaFlagsCfop(cfop)) {
            auto rs = LinhaCfop(cfop);
            txtcalc->setText(saida::CalculoDoCfop(*saida::BancoDados(), cfop));
            txtmovimenta->setText(Texto(rs, "movimenta"));
            txtNatOp->setText(vb::Trim(Texto(rs, "natop")));
        } else {
            txtcalc->setText(QString());
            txtmovimenta->setText(QString());
        }
        MostraMargemSt();
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao consultar o CFOP: ") + e.message(), dlg::vbCritical,
                    kATENCAO);
    }
}

void frmsaida::txtcfopsrv_Change()
{
    const QString cfop = txtcfopsrv->text();
    try {
        if (CarregaFlagsCfop(cfop)) {
            auto rs = LinhaCfop(cfop);
            txtcalcimp->setText(Texto(rs, "iss"));
        } else {
            txtcalcimp->setText(QString());
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao consultar o CFOP: ") + e.message(), dlg::vbCritical,
                    kATENCAO);
    }
}

namespace {

// Each CFOP field warns about its own code: the flags are shared by both fields, and a
// service CFOP typed meanwhile says nothing about the product CFOP.
void AvisaCfopNaoCadastrado(const QString& cfop)
{
    bool cadastrado = false;
    try {
        auto rs = LinhaCfop(cfop);
        cadastrado = !cfop.isEmpty() && !rs.Eof() && vb::IsNumeric(PrimeiroCaractere(rs["tipo"].value()));
    } catch (const db::DbError&) {
    }
    if (!cadastrado)
        dlg::MsgBox(QStringLiteral("CFOP não cadastrado!"), dlg::vbExclamation, kATENCAO);
}

}  // namespace

void frmsaida::txtcfop_LostFocus()
{
    SetWindowColour(txtcfop);
    AvisaCfopNaoCadastrado(txtcfop->text());
}

void frmsaida::txtcfopsrv_LostFocus()
{
    SetWindowColour(txtcfopsrv);
    AvisaCfopNaoCadastrado(txtcfopsrv->text());
}

// ---- Code and GTIN events -----------------------------------------------------------------

void frmsaida::txtCdPro_GotFocus() { SetFocusColour(txtCdPro); }

void frmsaida::txtCdPro_LostFocus()
{
    const QString codigo = txtCdPro->text();
    // A code that names nothing ("0", blanks) is no product's: the searches below find nothing
    // for it, least of all the products or items kept without a code.
    const bool semChave = rotinas::SemChave(codigo);
    if (Var.LayoutNota == QLatin1String("00")) {
        // Only an empty box skips the rest: the situation codes are still proposed for a code
        // of zeros, so that its item can be saved.
        if (codigo.isEmpty()) {
            SetWindowColour(txtCdPro);
            return;
        }
        if (!vb::IsNumeroDigitado(txtpFCP->text()))
            txtpFCP->setText(QStringLiteral("0"));
    }
    if (Var.LayoutNota == QLatin1String("00") && !semChave) {
        try {
            auto d = saida::BancoDados();
            const QVariant jaLancado = d->Scalar(
                QStringLiteral("select 1 from nf_corpo where nfnr = ? and serie = ? and tipoprod = 'P' "
                               "and cdbarra = ? limit 1"),
                {txtnfnr->text(), txtSerie->text(), codigo});
            if (jaLancado.isValid())
                dlg::MsgBox(QStringLiteral("ATENÇÃO\r\nCódigo já lançado na NF!"), dlg::vbExclamation,
                            QStringLiteral("Atenção"));

            Data16.Define(QStringLiteral("select * from produtos where cdbarra = ?"), {codigo});
            List1->clear();
            int linhas = 0;
            if (Data16.Refresh())
                for (auto& rs = Data16.Recordset(); !rs.Eof(); rs.MoveNext(), ++linhas)
                    List1->addItem(rs["dspro"].toString());
            if (linhas > 1) {
                Frame2->setVisible(true);
                List1->setCurrentRow(0);
                List1->setFocus();
            }

            // The quantity shown is what one unit of sale holds, as the item save moves it.
            Data17.Define(QStringLiteral("select vr, nmun, %1 as qtum from unidades where cdbarra = ? order by nmun")
                              .arg(saida::SqlFatorUnidade()),
                          {codigo});
            if (Data17.Refresh() && Data17.Recordset().RecordCount() > 0) {
                frmun->setVisible(true);
                DBGrid5->setFocus();
                if (DBGrid5->rowCount() > 0 && DBGrid5->currentRow() < 0)
                    DBGrid5->setCurrentCell(0, 0);
            }
        } catch (const db::DbError& e) {
            dlg::MsgBox(QStringLiteral("Erro ao consultar o produto: ") + e.message(), dlg::vbCritical,
                        kATENCAO);
        }
    }

    // Situation codes proposed from the rates.
    auto propoe = [](QLineEdit* aliquota, QLineEdit* codigoSituacao) {
        if (vb::IsNumeroDigitado(aliquota->text()) && !vb::IsNumeric(codigoSituacao->text()))
            codigoSituacao->setText(vb::CNumeroDigitado(aliquota->text()) != 0 ? QStringLiteral("1")
                                                                    : QStringLiteral("6"));
    };
    propoe(txtpis, txtcstpis);
    propoe(txtcofins, txtcstcf);
    MostraPisCofinsDoDia();

    if (Var.ModuloReceituario == QLatin1String("1")) {
        try {
            auto rs = saida::BancoDados()->OpenRecordset(
                QStringLiteral("select concen from receitas where ? = 0 and codigo = ? order by codigo"),
                {semChave ? 1 : 0, codigo});
            Var.InfAdicionalItem = rs.Eof() ? QString() : vb::Trim(rs["concen"].toString());
        } catch (const db::DbError&) {
            Var.InfAdicionalItem.clear();
        }
    }
    SetWindowColour(txtCdPro);
}

void frmsaida::txtcdgtin_LostFocus()
{
    const QString gtin = txtcdgtin->text();
    if (vb::Trim(gtin) == QLatin1String("SEM GTIN") || gtin.isEmpty())
        return;
    if (!vb::IsNumeric(gtin))
        dlg::MsgBox(QStringLiteral("Erro! Código GTIN incorreto!"), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
}

// ---- Unit of sale -------------------------------------------------------------------------

void frmsaida::DBGrid5_Escolhe()
{
    if (DBGrid5->rowCount() == 0)
        return;
    const int linha = DBGrid5->currentRow() < 0 ? 0 : DBGrid5->currentRow();
    txtunpro->setText(DBGrid5->valor(linha, QStringLiteral("nmun")).toString());
    txtvru->setText(vb::Format(DBGrid5->valor(linha, QStringLiteral("vr")), QStringLiteral("Currency")));
    frmun->setVisible(false);
}
