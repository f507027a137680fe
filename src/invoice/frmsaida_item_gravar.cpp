// The product item save ("SALVAR" of the products tab): the checks in their fixed order, the
// taxes, the row with the stock movement, and the deletion of items with the stock given back.
//
// The row, the GTIN written back to the product and the stock movement are one write: either
// all of them happen or none, and the stock moves by an increment, never by a value read
// earlier, so two workstations selling the same product never lose a movement.
#include "invoice/frmsaida.h"

#include "invoice/estoque_item.h"
#include "invoice/item_nota.h"
#include "invoice/impostos_item.h"
#include "invoice/vigencia_tributos.h"
#include "invoice/saida_quadro.h"
#include "invoice/totais_nota.h"
#include "invoice/vigencia_tributos.h"
#include "orders/vinculos_nota.h"
#include "invoice/regras_nota.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/frmpergunta.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <utility>

namespace {

const QString ATENCAO = QStringLiteral("ATENÇÃO");
const QString Atencao = QStringLiteral("Atenção");
constexpr int PerguntaSimNao = dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2;  // 292

bool Numero(const QString& s) { return vb::IsNumeroDigitado(s); }
QString Logico(bool b) { return vb::CStr(QVariant(b)); }

void Recusa(const QString& mensagem, int botoes, const QString& titulo)
{
    dlg::MsgBox(mensagem, botoes, titulo);
}

}  // namespace

void frmsaida::ligaEventosItemGravar()
{
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, [this] { DBGrid2_DblClick(); });
}

void frmsaida::Command1_Click()
{
    try {
        // The flags are shared with the service CFOP: the product item is saved with the flags
        // of its own CFOP, whichever field changed last.
        CarregaFlagsCfop(txtcfop->text());

        if (!ChecaItemAntesDaGravacao() || !ChecaItemDepoisDoGtin())
            return;
        if (notaFechada())
            return;

        // The declaration typed for an import's item is written with the item, in its
        // transaction and under the number the item takes there.
        DeclaracaoItem.reset();
        if (Var.TipoOperacaoExterior == QLatin1String("I")) {
            Var.RetornoBusca2 = ProximoItemNF;
            janelas::Abre(QStringLiteral("frmSaidaImportacao"));
            MostraPisCofinsDaImportacao();
        }

        if (!GravaLinhaItem())
            return;
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao gravar o item: ") + e.message(), dlg::vbCritical, ATENCAO);
        return;
    } catch (const vb::Error& e) {
        dlg::MsgBox(QStringLiteral("Erro ao gravar o item: ") + e.description(), dlg::vbCritical, ATENCAO);
        return;
    }

    ItemGravado = QStringLiteral("S");
    SegueItens();
    LimpaItemGravado();
}

bool frmsaida::ChecaItemAntesDaGravacao()
{
    // 1. GTIN.
    const QString gtin = txtcdgtin->text();
    if (!vb::Trim(gtin).isEmpty()) {
        if (vb::Trim(gtin) == QLatin1String("SEM GTIN")) {
            dlg::Beep();
        } else {
            QString copia = vb::Trim(gtin);
            rotinas::ValidaGtin(copia);
            if (Var.GtinValido == QLatin1String("N") &&
                dlg::MsgBox(QStringLiteral("((( ATENÇÃO )))\r\nCod. CEAN --> ") + gtin +
                                QStringLiteral("\r\nNÃO E UM EAN8 , EAN13 OU UPC-A VÁLIDO!\r\n"
                                               "PROSSEGUIR ASSIM MEMSO?"),
                            PerguntaSimNao, ATENCAO) == dlg::vbNo)
                return false;
        }
    }

    // 2. NCM in the published and approximate-tax tables.
    if (const QString pergunta = rotinas::PerguntaNcm(txtncm->text());
        !pergunta.isEmpty() && dlg::MsgBox(pergunta, PerguntaSimNao, ATENCAO) == dlg::vbNo)
        return false;

    // 3. The weights are numbers by construction (the lookup gives 0 for a missing one).

    // 4. Incomplete data.
    const QString cfop = txtcfop->text();
    const bool tipoOk = Numero(CfopTipo), estadoOk = Numero(CfopEstado), vendaOk = Numero(CfopVenda);
    const bool icmsOk = Numero(txticms->text()), ipiOk = Numero(txtipi->text());
    const bool vrtOk = Numero(txtvrt->text()), pisOk = Numero(txtpis->text());
    const bool cofinsOk = Numero(txtcofins->text());
    if (cfop.isEmpty() || !Numero(txtpFCP->text()) || txtcalc->text().isEmpty() ||
        txtmovimenta->text().isEmpty() || !tipoOk || !estadoOk || !vendaOk || !icmsOk || !ipiOk ||
        !vrtOk || !pisOk || !cofinsOk || !Numero(txtcstpis->text()) || !Numero(txtcstcf->text())) {
        const QStringList linhas = {
            QStringLiteral("Dados incompletos!"),
            QStringLiteral("CFOP---->") + QString::number(cfop.size()),
            QStringLiteral("CALC---->") + QString::number(txtcalc->text().size()),
            QStringLiteral("TpMo---->") + Logico(tipoOk),
            QStringLiteral("MovE---->") + QString::number(txtmovimenta->text().size()),
            QStringLiteral("UF------>") + Logico(estadoOk),
            QStringLiteral("Cobr---->") + Logico(vendaOk),
            QStringLiteral("ICMS---->") + Logico(icmsOk),
            QStringLiteral("IPI----->") + Logico(ipiOk),
            QStringLiteral("VR TL--->") + Logico(vrtOk),
            QStringLiteral("Cst Pis->") + txtcstpis->text(),
            QStringLiteral("PIS----->") + Logico(pisOk),
            QStringLiteral("Cst Cof->") + txtcstcf->text(),
            QStringLiteral("Cof----->") + Logico(cofinsOk),
        };
        Recusa(linhas.join(u'\r'), dlg::vbInformation, ATENCAO);
        return false;
    }
    // The base reduction, the margin and the quantity go into the row as numbers: a text that
    // is no number would be lost (an empty reduction or margin is 0).
    auto semNumero = [](const QLineEdit* c) { return !c->text().trimmed().isEmpty() && !Numero(c->text()); };
    if (semNumero(txtrbcicms) || semNumero(txtiva) || !Numero(txtQtde->text())) {
        Recusa(QStringLiteral("Quantidade, redução da base de cálculo e/ou IVA incorretos!"),
               dlg::vbExclamation, ATENCAO);
        return false;
    }

    // 5. ANP zero.
    if (txtufanp->text() == QLatin1String("0") || txtcdanp->text() == QLatin1String("0")) {
        Recusa(QStringLiteral("Atenção! COD.ANP e/ou UF incorreto!"), dlg::vbExclamation, Atencao);
        return false;
    }
    // 6. CEST.
    const QString cest = vb::Trim(txtcest->text());
    if (!cest.isEmpty() && cest.size() != 7) {
        Recusa(QStringLiteral("Atenção! CEST inválido!"), dlg::vbExclamation, Atencao);
        return false;
    }
    // 7. Unit.
    if (vb::Trim(txtunpro->text()).isEmpty()) {
        Recusa(QStringLiteral("Erro! Campo UN incorreto!"), dlg::vbExclamation, Atencao);
        return false;
    }
    // 8, 9. PIS and COFINS codes: every code of their table, "01" as "1"; kept as the rows keep
    // them. An operation that is no sale takes the code of its kind in place of the product's,
    // unless the clerk typed one.
    for (QLineEdit* c : {txtcstpis, txtcstcf})
        if (!c->isModified())
            c->setText(saida::CstPisCofinsDaOperacao(CfopVenda, cfop, c->text()));
    const bool pisDigitado = txtcstpis->isModified(), cofinsDigitado = txtcstcf->isModified();
    const auto cstPis = saida::CstPisCofins(txtcstpis->text());
    if (!cstPis) {
        Recusa(QStringLiteral("Erro! CST Pis informado incorreto!"), dlg::vbCritical, Atencao);
        return false;
    }
    txtcstpis->setText(*cstPis);
    txtcstpis->setModified(pisDigitado);
    dlg::Beep();
    const auto cstCofins = saida::CstPisCofins(txtcstcf->text());
    if (!cstCofins) {
        Recusa(QStringLiteral("Erro! CST Cofins informado incorreto!"), dlg::vbCritical, Atencao);
        return false;
    }
    txtcstcf->setText(*cstCofins);
    txtcstcf->setModified(cofinsDigitado);
    dlg::Beep();

    // 11. CFOP against the states: without a recipient there is no state to hold it to.
    const QString ufDest = vb::Trim(txtufcli->text()), ufEmit = vb::Trim(txtufemite->text());
    if (ufDest.isEmpty() && !ConfereDestinatarioTela(QStringLiteral("gravar os itens")))
        return false;
    const bool cabe = (CfopEstado == QLatin1String("0") && ufDest == ufEmit) ||
                      (CfopEstado == QLatin1String("1") && ufDest != ufEmit);
    if (!cabe) {
        if (ufDest != QLatin1String("EX")) {
            Recusa(QStringLiteral("ATENÇÃO !!! DIVERGÊNCIA DE CFOP!!!"), dlg::vbCritical, ATENCAO);
            return false;
        }
        dlg::Beep();
    }

    // 12. NCM length.
    const int tamNcm = vb::Trim(txtncm->text()).size();
    if (tamNcm != 2 && tamNcm != 8) {
        Recusa(QStringLiteral("Nomenclatura incorreta!"), dlg::vbCritical, ATENCAO);
        return false;
    }
    dlg::Beep();

    // 13. ICMS code against the regime: the authority refuses a CST from the Simples Nacional
    // and a CSOSN from any other regime.
    static const QStringList csosn = {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
    static const QStringList cst = {"10", "20", "30", "40", "41", "50", "51", "60", "61", "70", "90"};
    const QString regime = txtform->text(), situacao = txtST->text();
    if (const QString motivo = saida::CodigoForaDoRegime(regime, situacao); !motivo.isEmpty()) {
        Recusa(QStringLiteral("Erro! O item (produto ") + vb::Trim(txtCdPro->text()) + QStringLiteral(" - ") +
                   vb::Trim(txtDsPro->text()) + QStringLiteral(") ") + motivo +
                   QStringLiteral("! Corrija o código do ICMS (ST) do item."),
               dlg::vbCritical, ATENCAO);
        return false;
    }
    const bool simples = rotinas::SimplesNacional(regime);
    const bool aceitoJa = csosn.contains(situacao) || (simples && situacao == QLatin1String("61"));
    if (simples && !aceitoJa) {
        Recusa(QStringLiteral("CSOSN e/ou ST informado incorreto!"), dlg::vbCritical, ATENCAO);
        return false;
    }
    if (!aceitoJa) {
        if (!cst.contains(situacao) &&
            !(situacao == QLatin1String("00") && regime == QLatin1String("3"))) {
            Recusa(QStringLiteral("CSOSN e/ou ST informado incorreto!"), dlg::vbCritical, ATENCAO);
            return false;
        }
        if (situacao == QLatin1String("00") && vb::CNumeroDigitado(txticms->text()) == 0 &&
            dlg::MsgBox(QStringLiteral("ATENÇÃO!!!!    CST TRIBUTADA COM ALIQUOTA DE ICMS ZERO!\r"
                                       "PROSSEGUIR ASSIM MESMO?"),
                        PerguntaSimNao, Atencao) == dlg::vbNo)
            return false;
    }
    dlg::Beep();

    // 13a. A deferral with no share deferred would charge the whole ICMS without a word.
    if (const QString m = saida::RecusaDiferimento(situacao, CfopDiferimento, txtcfop->text()); !m.isEmpty()) {
        Recusa(m, dlg::vbCritical, ATENCAO);
        return false;
    }

    // 13c. The ICMS-ST of an exit to another state is taxed at the destination's internal rate,
    // which the register of the states' rates must hold.
    AliqIcmsStItem = 0;
    if (txtcalc->text().mid(1, 1) == QLatin1String("1") && saida::ValorTexto(txtiva->text()) > 0 &&
        saida::ComIcmsSt(situacao)) {
        const auto aliquota = saida::AliquotaIcmsSt(*saida::BancoDados(), ufEmit, ufDest, txtncm->text());
        if (!aliquota) {
            Recusa(saida::SemAliquotaIcmsSt(ufDest), dlg::vbCritical, ATENCAO);
            return false;
        }
        AliqIcmsStItem = *aliquota;
    }

    // 14. Simples Nacional credit: asked until a number is typed; Cancel gives the item up.
    if (simples &&
        (situacao == QLatin1String("201") || situacao == QLatin1String("101") ||
         situacao == QLatin1String("900"))) {
        for (;;) {
            const auto resposta = dlg::InputBoxEx(
                QStringLiteral("Informe o percentual do crédito do simples nacional"),
                QStringLiteral("Simples Nacional"));
            if (!resposta)
                return false;
            if (Numero(*resposta)) {
                // The credit itself is the item's taxes': on the value after its discount.
                PercCreditoSN = vb::CNumeroDigitado(*resposta);
                break;
            }
        }
    }

    // 15. Item limit of a paper invoice: the product items, this one and the service items
    // (a paper form prints them all on its item lines).
    const auto nfIni = settings::Lines(Var.PastaDados, QStringLiteral("nf.ini"));
    if (!nfIni || nfIni->size() < 2) {
        Recusa(QStringLiteral("Arquivo nf.ini ausente ou incompleto! Não é possível conferir o "
                              "limite de itens da nota."),
               dlg::vbCritical, ATENCAO);
        return false;
    }
    if (nfIni->at(1).left(2) != QLatin1String("00")) {
        auto d = saida::BancoDados();
        const auto conta = [&](const char* tipo) {
            return d->Scalar(QStringLiteral("select count(*) from nf_corpo where nfnr = ? and serie = ? "
                                            "and tipoprod = ?"),
                             {txtnfnr->text(), txtSerie->text(), QString::fromLatin1(tipo)})
                .toInt();
        };
        if (conta("P") + 1 + conta("S") > vb::Val(nfIni->at(0))) {
            Recusa(QStringLiteral("Quantidade de itens permitido na nf atingido!"), dlg::vbCritical, ATENCAO);
            return false;
        }
    }
    return true;
}

bool frmsaida::ChecaItemDepoisDoGtin()
{
    // 17. Stock: only what the save takes out can be missing. An entry (a customer's return,
    // an import, an own entry) puts its quantity in, whatever the stock holds.
    const auto variacao = txtmovimenta->text().startsWith(u'1')
                              ? saida::VariacaoEstoque(CfopTipo, vb::CNumeroDigitado(txtQtde->text()) *
                                                                     saida::FatorUnidade(txtCdPro->text(), txtunpro->text()))
                              : std::nullopt;
    if (variacao && *variacao < 0) {
        const auto cadastro = saida::CadastroProdutos::Atual();
        if (const auto estoque = cadastro.Estoque(txtCdPro->text())) {
            QString confere = QStringLiteral("S");
            if (const auto linhas = settings::Lines(Var.PastaDados, QStringLiteral("monitor.ini")))
                confere = linhas->isEmpty() ? QString() : linhas->last().left(1);
            if (confere == QLatin1String("S") && -*variacao > *estoque) {
                Recusa(QStringLiteral("Erro! Estoque insuficiente!"), dlg::vbCritical, Atencao);
                return false;
            }
        }
    }
    // 18. Approximate-tax percentage.
    if (!Numero(txtperibt->text())) {
        Recusa(QStringLiteral("Erro! Percentual de tributos não informado!"), dlg::vbExclamation, Atencao);
        return false;
    }
    // 19. ANP state without code.
    if (vb::Trim(txtcdanp->text()).isEmpty() && !vb::Trim(txtufanp->text()).isEmpty()) {
        Recusa(QStringLiteral("--- ERRO --- UF ANP PREENCHIDA INCORRETAMENTE!"), dlg::vbExclamation, ATENCAO);
        return false;
    }
    return true;
}

bool frmsaida::GravaLinhaItem()
{
    const QString codigo = txtCdPro->text();

    if (Data7.RecordSource().isEmpty())
        Data7.Define(QStringLiteral("select * from nf_corpo where serie = ? and nfnr = ? and tipoprod = ? "
                                    "order by nritemnf"),
                     {txtSerie->text(), txtnfnr->text(), QStringLiteral("P")});

    // The quantity as the NF-e carries it, four decimals; a quantity keyed with more gets its
    // value computed again from the quantity kept, as the value box computes it.
    const double digitada = vb::CNumeroDigitado(txtQtde->text());
    const double quantidade = saida::QuantidadeItem(digitada);
    const QString unitario = vb::Format(vb::CNumeroDigitado(txtvru->text()), QStringLiteral("######0.00####"));
    const double valor = quantidade == digitada ? vb::CNumeroDigitado(txtvrt->text())
                                                : saida::Centavos(vb::CDbl(unitario) * quantidade);

    // The register's margin for the operation as it stands now (the recipient or the rates may
    // have changed since the box was filled); a margin typed stays.
    MostraMargemSt();
    const double ivaCadastro = MargemDoCadastro();

    saida::EntradaImpostosItem e;
    e.valor = valor;
    e.reducao = saida::ValorTexto(txtrbcicms->text());
    e.aliqIcms = vb::CNumeroDigitado(txticms->text());
    e.aliqIcmsSt = AliqIcmsStItem;
    e.aliqFcp = vb::CNumeroDigitado(txtpFCP->text());
    e.ncm = txtncm->text();
    // What the clerk typed in the fund box for this sale, apart from the register's it was filled
    // with: the one rate another state's road may charge on the items of its act not read.
    if (txtpFCP->isModified())
        e.fcpDaVenda = e.aliqFcp;
    e.aliqFcpSt = saida::AliquotaFcpSt(txtufcli->text(), txtncm->text(), txtdte->date(), e.fcpDaVenda);
    e.aliqIpi = vb::CNumeroDigitado(txtipi->text());
    e.iva = saida::ValorTexto(txtiva->text());
    const saida::PisCofinsDoItem pisCofins = PisCofinsDigitado();
    e.aliqPis = pisCofins.aliqPis;
    e.aliqCofins = pisCofins.aliqCofins;
    e.percIbpt = vb::CNumeroDigitado(txtperibt->text());
    e.calculo = txtcalc->text();
    e.situacao = txtST->text();
    e.reduzBaseSt = CfopRement;
    e.pDif = CfopDiferimento;
    e.cstPis = pisCofins.cstPis;
    e.cstCofins = pisCofins.cstCofins;
    e.quantidade = quantidade;
    e.interestadual = saida::OperacaoInterestadual(txtcfop->text());
    e.dia = txtdte->date();
    // An import's contributions by its declaration's registration (Lei 10.865/2004, art. 4º, I).
    if (DeclaracaoItem)
        e.dia = saida::DiaDasContribuicoes(e.dia, txtcfop->text(), DeclaracaoItem->dtDI);
    const saida::ImpostosItem t = saida::CalculaImpostosItem(e);

    // Stock: the quantity in stock units, moved by the CFOP's type.
    const bool movimenta = txtmovimenta->text().startsWith(u'1');
    const double fator = saida::FatorUnidade(codigo, txtunpro->text());
    const auto variacao = movimenta ? saida::VariacaoEstoque(CfopTipo, quantidade * fator) : std::nullopt;

    Var.InfAdicionalItem = rotinas::TiraAcentos(Var.InfAdicionalItem);
    txtcomplprod->setText(rotinas::TiraAcentos(txtcomplprod->text()));
    const QString descricao = vb::Trim(vb::Left(rotinas::TiraAcentos(txtDsPro->text()), 40)) + u' ' +
                              vb::Trim(txtcomplprod->text());

    QString aviso;
    // The fund's rate the row charges and the state whose act decides it, as the computation stored
    // them: the box shows it once the row is written.
    double fcpCobrado = 0;
    QString estadoDoFundo;
    bool semConsumidorFinal = false;
    saida::ItemNovo item;
    item.serie = txtSerie->text();
    item.nfnr = txtnfnr->text();
    item.codigo = codigo;
    if (Var.UsaBaseExterna != QLatin1String("S"))
        item.gtin = txtcdgtin->text();
    item.variacao = variacao;
    if (const auto declaracao = std::exchange(DeclaracaoItem, std::nullopt)) {
        const QString serie = item.serie, nfnr = item.nfnr, cdpro = CdBarraItem;
        item.junto = [=, d = *declaracao](db::Database& banco, double nrItem) {
            saida::GravaDeclaracaoImportacao(banco, d, serie, nfnr, cdpro, nrItem);
        };
    }
    item.preenche = [&](db::Recordset& rs) {
        rs["xNPed"] = vb::Trim(txtxNPed->text());
        rs["xnitped"] = vb::Trim(txtxnItPed->text());
        rs["cest"] = vb::Trim(txtcest->text());
        rs["cdanp"] = vb::Trim(txtcdanp->text());
        rs["ufanp"] = vb::Trim(txtufanp->text());
        rs["cf"] = QStringLiteral("1 - SIM");
        rs["cdgtin"] = vb::Trim(txtcdgtin->text());
        // As keyed; GravaImpostos below writes what the invoice's day declares of them.
        rs["PPIS"] = pisCofins.aliqPis;
        rs["PCOFINS"] = pisCofins.aliqCofins;
        rs["cstpis"] = pisCofins.cstPis;
        rs["cstcf"] = pisCofins.cstCofins;
        rs["ok"] = QStringLiteral("N");
        rs["icmSN"] = PercCreditoSN;
        rs["dte"] = db::DateIso(txtdte->date());
        rs["infocompl"] = vb::Trim(Var.InfAdicionalItem);
        rs["ncm"] = txtncm->text();
        rs["pesob"] = PesoBrutoItem;
        rs["pesol"] = PesoLiquidoItem;
        rs["lc"] = QStringLiteral("");
        rs["st"] = txtST->text();
        rs["origem"] = Combo2->currentText().left(1);
        rs["dts"] = db::DateIso(txtdts->date());
        rs["cdpro"] = CdProItem;
        rs["cdbarra"] = CdBarraItem;
        rs["dspro"] = descricao;
        rs["un"] = vb::Trim(rotinas::TiraAcentos(txtunpro->text()));
        rs["cfop"] = txtcfop->text();
        rs["Icms"] = txticms->text();
        rs["picmsst"] = e.aliqIcmsSt;
        rs["pfcpst"] = t.pfcpst;
        rs["calcicms"] = vb::Mid(txtcalc->text(), 1, 1);
        rs["rbcicms"] = e.reducao;
        rs["pfcp"] = e.aliqFcp;
        rs["pfcpvenda"] = e.fcpDaVenda ? QVariant(*e.fcpDaVenda) : QVariant();
        rs["ipi"] = txtipi->text();
        rs["calcipi"] = vb::Mid(txtcalc->text(), 3, 1);
        rs["calcst"] = vb::Mid(txtcalc->text(), 2, 1);
        rs["iva"] = e.iva;
        rs["ivacad"] = ivaCadastro;
        rs["calciss"] = QStringLiteral("0");
        rs["iss"] = 0;
        rs["vriss"] = 0;
        rs["movest"] = txtmovimenta->text();
        rs["tipop"] = CfopTipo;
        rs["vda"] = CfopVenda;
        rs["retrem"] = CfopRetrem;
        rs["rement"] = CfopRement;
        rs["pdif"] = CfopDiferimento;
        rs["qtde"] = quantidade;
        rs["qtum"] = fator;  // the deletion gives back exactly this factor
        rs["vru"] = unitario;
        rs["vrt"] = valor;
        rs["peribt"] = txtperibt->text();
        saida::GravaImpostos(rs, t, saida::Imposto::PisCofins | saida::Imposto::Ibpt);
        rs["pIbtEstado"] = PercIbptEstado;
        rs["pIbtFed"] = PercIbptFederal;
        rs["pIbtMun"] = PercIbptMunicipal;
        rs["VRFRETE"] = 0;
        rs["VRSEG"] = 0;
        rs["VRDESC"] = Numero(DescontoCupom) ? vb::CDbl(DescontoCupom) : 0.0;
        rs["VROUT"] = 0;
        // The ICMS, IPI and ST from the row's shares, its discount among them.
        const auto contexto = saida::ContextoDaNota(*saida::BancoDados(), txtSerie->text(), txtnfnr->text());
        aviso = saida::RecalculaImpostos(rs, contexto);
        fcpCobrado = saida::FcpCobradoDaLinha(rs, contexto);
        estadoDoFundo = saida::EstadoDoFundoDaLinha(rs, contexto);
        semConsumidorFinal = contexto && !contexto->indFinal && !e.interestadual;
    };
    saida::ItemGravado gravado;
    try {
        gravado = saida::GravaItemProduto(item);
    } catch (...) {
        Data7.Refresh();
        throw;
    }
    ProximoItemNF = gravado.nrItem + 1;
    Data7.Refresh();

    // What the box shows is what the row keeps and the request sends: the state's act decides the
    // fund's rate, not the box. A rate typed that the act does not charge is said once, beside any
    // notice the computation gave on the same fund.
    txtpFCP->setText(vb::CStr(QVariant(fcpCobrado)));
    if (e.fcpDaVenda) {
        const QString diferente =
            saida::AvisoFcpDigitadoDiferente(estadoDoFundo, e.ncm, e.dia, semConsumidorFinal,
                                                                             *e.fcpDaVenda, fcpCobrado);
        if (!diferente.isEmpty())
            aviso = aviso.isEmpty() ? diferente : aviso + QStringLiteral("\n\n") + diferente;
    }

    // Goods of CST 60 or CSOSN 500 to a buyer who is not a final consumer, without a purchase that
    // declared their ST: the request leaves the ST withheld before out, and the clerk is told how
    // to mend it.
    if (const QString aviso = saida::AvisoSemStRetido(*saida::BancoDados(), txtSerie->text(), txtnfnr->text(),
                                                      txtST->text(), CdBarraItem, txtDsPro->text());
        !aviso.isEmpty())
        dlg::MsgBox(aviso, dlg::vbExclamation, ATENCAO);

    if (variacao && !gravado.produtoAchado)
        dlg::MsgBox(QStringLiteral("Não foi possivel atualizar o estoque!"), dlg::vbCritical, ATENCAO);
    if (!aviso.isEmpty())
        dlg::MsgBox(aviso, dlg::vbInformation, ATENCAO);
    return true;
}

saida::PisCofinsDoItem frmsaida::PisCofinsDigitado() const
{
    saida::PisCofinsDoItem p{txtcstpis->text(), txtcstcf->text(), vb::CNumeroDigitado(txtpis->text()),
                             vb::CNumeroDigitado(txtcofins->text())};
    // Boxes the day filled with its 08 and the clerk left alone: the item is keyed with what they
    // held, so that the invoice moved to a day of the contributions declares them again.
    const bool digitado =
        txtcstpis->isModified() || txtcstcf->isModified() || txtpis->isModified() || txtcofins->isModified();
    if (digitado || PisCofinsAntesDoDia.size() != 4 || saida::PisCofinsEmVigor(txtdte->date()))
        return p;
    auto codigo = [&](const QString& c) {
        const QString operacao = saida::CstPisCofinsDaOperacao(CfopVenda, txtcfop->text(), c);
        return saida::CstPisCofins(operacao).value_or(operacao);
    };
    p.cstPis = codigo(PisCofinsAntesDoDia[0]);
    p.aliqPis = saida::ValorTexto(PisCofinsAntesDoDia[1]);
    p.cstCofins = codigo(PisCofinsAntesDoDia[2]);
    p.aliqCofins = saida::ValorTexto(PisCofinsAntesDoDia[3]);
    return p;
}

void frmsaida::LimpaItemGravado()
{
    for (QLineEdit* c : {txtCdPro, txtunpro, txtncm, txtcdgtin, txtST, txtcalc, txtcfop, txtmovimenta,
                         txticms, txtipi, txtQtde, txtvru, txtvrt, txtperibt})
        c->setText(QString());
    CfopTipo = CfopEstado = CfopVenda = CfopRetrem = CfopRement = QStringLiteral(" ");
    txtcdanp->setText(QString());
    txtufanp->setText(QString());
    Command16->setEnabled(true);
    txtCdPro->setReadOnly(false);
    txtQtde->setReadOnly(false);
    txtvru->setReadOnly(false);
    txtCdPro->setFocus();
}

// ---- Deleting items -----------------------------------------------------------------------

namespace {

// Puts the record set on the grid's row (the grid lists the record set from its first row).
bool PosicionaNaLinha(saida::ControleDados& dados, int linha)
{
    if (linha < 0 || !dados.Aberto())
        return false;
    auto& rs = dados.Recordset();
    if (rs.RecordCount() <= linha)
        return false;
    rs.MoveFirst();
    for (int i = 0; i < linha; ++i)
        rs.MoveNext();
    return !rs.Eof();
}

}  // namespace

void frmsaida::DBGrid1_DblClick()
{
    if (!PosicionaNaLinha(Data7, DBGrid1->linhaAtual()))
        return;
    try {
        auto& rs = Data7.Recordset();
        const QString cdbarra = rs["cdbarra"].toString();
        const double nrItem = rs["NrItemNF"].toDouble();
        if (!Pergunta(QStringLiteral("EXCLUI O ITEM ABAIXO:\r\n") + cdbarra + u' ' + rs["dspro"].toString()))
            return;
        if (notaFechada())
            return;
        // The question may have let other work run: find the row again.
        if (!PosicionaNaLinha(Data7, DBGrid1->linhaAtual()) ||
            Data7.Recordset()["cdbarra"].toString() != cdbarra ||
            Data7.Recordset()["NrItemNF"].toDouble() != nrItem)
            return;

        saida::ItemExcluido r;
        try {
            // The requisitions the item carried go back with its stock.
            r = vinculos::ExcluiItemComVinculos(txtSerie->text(), txtnfnr->text(), nrItem);
        } catch (...) {
            Data7.Refresh();
            throw;
        }
        if (r.excluido && !r.produtoAchado)
            dlg::MsgBox(QStringLiteral("Não foi possivel atualizar o estoque!"), dlg::vbCritical, ATENCAO);
        if (r.excluido)
            if (const QString aviso = vinculos::LiberaPendentesEAvisa(saida::BancoDados()); !aviso.isEmpty())
                dlg::MsgBox(aviso, dlg::vbExclamation, ATENCAO);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao excluir o item: ") + e.message(), dlg::vbCritical, ATENCAO);
        return;
    }
    Data7.Refresh();
    SegueItens();
    txtCdPro->setFocus();
}

void frmsaida::DBGrid2_DblClick()
{
    if (!PosicionaNaLinha(Data8, DBGrid2->linhaAtual()))
        return;
    if (dlg::MsgBox(QStringLiteral("Deseja cancelar o item selecionado?"), PerguntaSimNao, ATENCAO) !=
        dlg::vbYes)
        return;
    try {
        if (!PosicionaNaLinha(Data8, DBGrid2->linhaAtual()))
            return;
        auto banco = saida::BancoDados();
        db::Transaction t(banco);
        Data8.Recordset().Delete();
        totais::GravaTotaisNota(*banco, txtSerie->text(), txtnfnr->text(),
                                totais::PesosDosItens(*banco, txtSerie->text(), txtnfnr->text()));
        t.Commit();
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao excluir o item: ") + e.message(), dlg::vbCritical, ATENCAO);
    }
    Data8.Refresh();
    SegueItens();
    txtcdsrv->setFocus();
}
