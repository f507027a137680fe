#include "invoice/espelho_xml.h"
#include "nfe/acoes_nfe.h"
#include "nfe/estado_nfe.h"

#include "platform/clock.h"
#include "invoice/saida_quadro.h"
#include "invoice/impostos_item.h"
#include "invoice/totais_nota.h"
#include "invoice/vigencia_tributos.h"
#include "platform/vb.h"
#include "purchases/leitura_xml.h"
#include "shell/rotinas.h"


namespace espelho {

namespace {

// The last element of that name inside the group, at any depth: a value given twice is read as
// the mirror's last word on it.
arvore::No UltimoEspelho(const arvore::No& grupo, const char* nome)
{
    arvore::No achado;
    for (arvore::No c = grupo.primeiro(); c; c = c.proximo()) {
        if (c.e(nome))
            achado = c;
        if (arvore::No dentro = UltimoEspelho(c, nome))
            achado = dentro;
    }
    return achado;
}

// The value of an element of the group; nullopt when the group has none.
std::optional<QString> ValorEspelho(const arvore::No& grupo, const char* nome)
{
    const arvore::No n = UltimoEspelho(grupo, nome);
    return n ? std::optional<QString>(n.texto()) : std::nullopt;
}

QString ValorOuVazioEspelho(const arvore::No& grupo, const char* nome)
{
    return ValorEspelho(grupo, nome).value_or(QString());
}

// A group as the window lists it: one line per element, a value beside its name.
void ListaEspelho(const arvore::No& grupo, QStringList& linhas, int nivel = 0)
{
    if (!grupo)
        return;
    const QString recuo(nivel * 2, u' ');
    const QString nome = QString::fromUtf8(grupo.nome());
    if (!grupo.primeiro()) {
        linhas << recuo + QStringLiteral("<%1>%2</%1>").arg(nome, grupo.texto());
        return;
    }
    const auto item = grupo.atributo("nItem");
    linhas << recuo + (item ? QStringLiteral("<%1 nItem=\"%2\">").arg(nome, *item) : QStringLiteral("<%1>").arg(nome));
    for (arvore::No c = grupo.primeiro(); c; c = c.proximo())
        ListaEspelho(c, linhas, nivel + 1);
}

}  // namespace

bool LeitorEspelho::Abre(const QString& caminho, QString* erro)
{
    nota_ = compras::NotaXml::DoArquivo(caminho, erro);
    return nota_.has_value();
}

bool LeitorEspelho::DefineTexto(const QString& texto, QString* erro)
{
    nota_ = compras::NotaXml::DoTexto(texto, erro);
    return nota_.has_value();
}

// ---- Import ----------------------------------------------------------------------------

namespace {

// A number of the mirror (decimal point) as the tables take it; 0 when it is none.
double Decimal(const QString& v)
{
    const QString t = rotinas::PontoParaVirgula(v);
    return vb::IsNumeric(t) ? vb::CDbl(t) : 0.0;
}
double Decimal(const std::optional<QString>& v) { return v ? Decimal(*v) : 0.0; }
QString Texto(const std::optional<QString>& v) { return v ? *v : QStringLiteral("0"); }

// The refusal when the invoice can no longer be changed ("" when the header was written).
QString ImportaCabecalho(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr,
                         const arvore::No& info)
{
    if (const QString recusa = nfe::estado::RegistraDigitacao(banco, serie, nfnr); !recusa.isEmpty())
        return recusa;
    db::Recordset rs = banco->OpenRecordset(
        QStringLiteral("select * from NF_Dados where serie = ? and nfnr = ?"), {serie, nfnr});
    if (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Edit();
    } else {
        // A number typed with leading zeros: its own row, as before.
        rs.AddNew();
        rs["serie"] = serie;
        rs["nfnr"] = nfnr;
    }
    const arvore::No dest = info.filho("dest");
    const arvore::No transp = info.filho("transp");
    auto d = [&](const char* tag) { return ValorOuVazioEspelho(dest, tag); };
    auto t = [&](const char* tag) { return ValorOuVazioEspelho(transp, tag); };
    const QString cMun = d("cMun");
    rs["cpf"] = "EXTERIOR";
    // The buyer abroad's own identification, where the invoice window keeps it ("RG/IE"): the
    // NF-e carries it as idEstrangeiro.
    rs["RG"] = d("idEstrangeiro").trimmed();
    rs["cdcli"] = 0;
    rs["nmcli"] = d("xNome");
    rs["rua"] = d("xLgr");
    rs["NRCLI"] = d("nro");
    rs["bairro"] = d("xBairro");
    rs["CDCIDADE"] = vb::Mid(cMun, 3, 7);
    rs["cdUF"] = vb::Left(cMun, 2);
    rs["cidade"] = d("xMun");
    rs["uf"] = d("UF");
    rs["cep"] = d("CEP");
    rs["CDpais"] = d("cPais");
    // The mirror's recipient is abroad: the destination the invoice window would set for it.
    rs["tpop"] = "3";
    rs["nmpais"] = d("xPais");
    rs["tipofrete"] = t("modFrete");
    rs["VRFRETE"] = 0;
    rs["cdtra"] = 0;
    // The carrier's and the volumes' values each from their own group of transp: the UF of the
    // vehicle (veicTransp), written after the carrier's, is not the carrier's state.
    const arvore::No transporta = transp.filho("transporta");
    auto s = [&](const arvore::No& g, const char* tag) { return ValorOuVazioEspelho(g, tag); };
    rs["nmtra"] = s(transporta, "xNome");
    rs["ruatra"] = s(transporta, "xEnder");
    rs["cidadetra"] = s(transporta, "xMun");
    rs["cpftra"] = s(transporta, "CNPJ");
    rs["rgtra"] = s(transporta, "IE");
    rs["uftra"] = s(transporta, "UF");
    const arvore::No vol = UltimoEspelho(transp, "vol");
    rs["especie"] = s(vol, "esp");
    rs["marca"] = s(vol, "marca");
    rs["numero"] = "";
    // Volumes and weights as the invoice window writes them: decimal comma.
    rs["qtdev"] = rotinas::PontoParaVirgula(s(vol, "qVol"));
    rs["pb"] = rotinas::PontoParaVirgula(s(vol, "pesoB"));
    rs["pl"] = rotinas::PontoParaVirgula(s(vol, "pesoL"));
    rs["placa"] = "";
    rs["ufplaca"] = "";
    rs["placareb"] = "";
    rs["ufreb"] = "";
    const QString inf = ValorOuVazioEspelho(info.filho("infAdic"), "infCpl");
    // Kept whole, as the invoice window keeps its message.
    const saida::MensagemNota m = saida::DivideMensagem(inf);
    rs["MSG1"] = m.msg1;
    rs["MSG2"] = m.msg2;
    rs["MSG3"] = m.msg3;
    rs["msg4"] = m.msg4;
    rs.Update();
    return {};
}

// A day as the mirror writes it (AAAA-MM-DD); invalid when it carries none.
QDate DiaEspelho(const QString& v)
{
    return QDate::fromString(v.trimmed().left(10), Qt::ISODate);
}

// One item of the mirror as the invoice's item nrItem, with its import declaration, on the
// invoice's days (emission and exit).
void ImportaItem(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr, const arvore::No& det,
                 double nrItem, const QDate& emissao, const QDate& diaSaida)
{
    auto v = [&](const char* tag) { return ValorOuVazioEspelho(det, tag); };
    const QString cProd = v("cProd");
    const QString nve = v("NVE");

    db::Recordset rs = banco->OpenRecordset(QStringLiteral("select * from nf_corpo where 1 = 0"));
    rs.AddNew();
    rs["nfnr"] = nfnr;
    rs["serie"] = serie;
    rs["NrItemNF"] = nrItem;
    rs["xNPed"] = "";
    rs["xnitped"] = "";
    rs["cest"] = v("CEST");
    rs["cdanp"] = v("cProdANP");
    rs["ufanp"] = v("UFCons");
    rs["cf"] = "1 - SIM";
    rs["cdgtin"] = v("cEAN");
    rs["ok"] = "N";
    rs["dte"] = db::DateIso(emissao);
    rs["infocompl"] = v("infAdProd");
    rs["ncm"] = v("NCM");
    rs["pesob"] = 0;
    rs["pesol"] = 0;
    rs["lc"] = "";
    rs["dts"] = db::DateIso(diaSaida);
    rs["tipoprod"] = "P";
    rs["cdpro"] = "0";
    rs["cdbarra"] = cProd;
    rs["dspro"] = v("xProd");
    rs["un"] = v("uCom");
    rs["cfop"] = v("CFOP");
    rs["movest"] = "0 - Não";
    rs["tipop"] = "1";
    rs["vda"] = "0";
    rs["retrem"] = "0";
    rs["rement"] = "0";
    const double qtde = Decimal(v("qCom"));
    const double vru = Decimal(v("vUnCom"));
    rs["qtde"] = qtde;
    rs["vru"] = vru;
    rs["vrt"] = vb::RoundHalfUp(qtde * vru, 2);
    const arvore::No prod = det.filho("prod");
    rs["VRFRETE"] = Decimal(ValorEspelho(prod, "vFrete"));
    rs["VRSEG"] = Decimal(ValorEspelho(prod, "vSeg"));
    rs["VRDESC"] = Decimal(ValorEspelho(prod, "vDesc"));
    rs["VROUT"] = Decimal(ValorEspelho(prod, "vOutro"));

    const arvore::No imposto = det.filho("imposto");
    const arvore::No icms = imposto.filho("ICMS");
    auto i = [&](const char* tag) { return ValorEspelho(icms, tag); };
    rs["origem"] = Texto(i("orig"));
    // A Simples Nacional issuer writes CSOSN, any other CST.
    const auto csosn = i("CSOSN");
    rs["st"] = csosn ? *csosn : Texto(i("CST"));
    rs["bcicms"] = Decimal(i("vBC"));
    rs["Icms"] = Decimal(i("pICMS"));
    rs["vricms"] = Decimal(i("vICMS"));
    rs["bcicmsst"] = Decimal(i("vBCST"));
    // iva is the margin that forms the ST base everywhere else.
    rs["iva"] = Decimal(i("pMVAST"));
    rs["vricmsst"] = Decimal(i("vICMSST"));
    // The mirror's own ST rate, which the request writes back and a later share taxes with.
    rs["picmsst"] = Decimal(i("pICMSST"));
    // Its FCP on the ST, as the mirror carries it.
    rs["pfcpst"] = Decimal(i("pFCPST"));
    rs["vfcpst"] = Decimal(i("vFCPST"));
    rs["icmSN"] = Decimal(i("pCredSN"));
    rs["vrcred"] = Decimal(i("vCredICMSSN"));
    // The fund on the item's own ICMS, which the request carries as the mirror declares it.
    rs["pfcp"] = Decimal(i("pFCP"));
    rs["vfcp"] = Decimal(i("vFCP"));
    rs["calcicms"] = "1";
    rs["rbcicms"] = Decimal(i("pRedBC"));
    // A deferral's share (CST 51): vICMS above is the ICMS due, and a later share taxes the row
    // again with the same deferral.
    rs["pdif"] = Decimal(i("pDif"));
    rs["calciss"] = "0";
    rs["calcst"] = "1";
    rs["calcipi"] = "1";
    for (const char* c : {"iss", "vriss", "peribt", "vrimp", "pIbtEstado", "pIbtFed", "pIbtMun"})
        rs[c] = 0;
    const arvore::No ipi = imposto.filho("IPI");
    rs["ipi"] = Decimal(ValorEspelho(ipi, "pIPI"));
    rs["vripi"] = Decimal(ValorEspelho(ipi, "vIPI"));
    // The base the mirror taxed its IPI on, which the request declares again; a mirror without
    // one leaves the base to its value and shares.
    if (const auto base = ValorEspelho(ipi, "vBC"))
        rs["bcipi"] = Decimal(base);
    const arvore::No pis = imposto.filho("PIS");
    rs["PPIS"] = Decimal(ValorEspelho(pis, "pPIS"));
    rs["cstpis"] = Texto(ValorEspelho(pis, "CST"));
    rs["pis"] = Decimal(ValorEspelho(pis, "vPIS"));
    // The base the mirror taxed both on, which the request declares again.
    if (const auto base = ValorEspelho(pis, "vBC"))
        rs["bcpiscofins"] = Decimal(base);
    const arvore::No cofins = imposto.filho("COFINS");
    rs["PCOFINS"] = Decimal(ValorEspelho(cofins, "pCOFINS"));
    rs["cstcf"] = Texto(ValorEspelho(cofins, "CST"));
    rs["cofins"] = Decimal(ValorEspelho(cofins, "vCOFINS"));
    // From the day both contributions ended neither is charged, whatever the mirror declares
    // (EC 132/2023, ADCT art. 126 II): the day of the invoice's emission, or an import's the day
    // its declaration was registered (Lei 10.865/2004, art. 4º, I).
    const arvore::No declaracao = prod.filho("DI");
    const QDate diaContribuicoes =
        saida::DiaDasContribuicoes(emissao, v("CFOP"), DiaEspelho(ValorOuVazioEspelho(declaracao, "dDI")));
    if (!saida::PisCofinsEmVigor(diaContribuicoes)) {
        saida::ImpostosItem semContribuicao;
        semContribuicao.cstPis = semContribuicao.cstCofins = QString::fromLatin1(saida::kCstSemContribuicao);
        saida::GravaImpostos(rs, semContribuicao, saida::Imposto::PisCofins);
    }
    // The taxes are the mirror's: a later save of the invoice leaves them as they were copied.
    rs["procedencia"] = QString::fromLatin1(saida::kProcedenciaEspelho);
    rs.Update();

    // The item's import declaration, found by its product code and item number.
    db::Recordset di = banco->OpenRecordset(QStringLiteral("select * from nf_importacao where 1 = 0"));
    di.AddNew();
    di["Serie"] = serie;
    di["NfNr"] = nfnr;
    di["CdPro"] = cProd;
    di["IdPro"] = nrItem;
    di["nve"] = nve;
    auto dv = [&](const char* tag) { return Texto(ValorEspelho(declaracao, tag)); };
    di["NrDocImp"] = dv("nDI");
    di["DtDocImp"] = dv("dDI");
    di["LocDesemb"] = dv("xLocDesemb");
    di["ufDesemb"] = dv("UFDesemb");
    di["DtDesemb"] = dv("dDesemb");
    di["TpVia"] = dv("tpViaTransp");
    di["VrAfrmm"] = Decimal(ValorEspelho(declaracao, "vAFRMM"));
    di["tpimp"] = dv("tpIntermedio");
    // The buyer on order and its state only where the mirror names them: an import on the
    // issuer's own account (tpIntermedio 1) carries neither.
    auto opcional = [&](const char* tag) { return ValorOuVazioEspelho(declaracao, tag).trimmed(); };
    di["cnpjimp"] = opcional("CNPJ");
    di["ufimp"] = opcional("UFTerceiro");
    const QString exportador = dv("cExportador");
    di["cdexp"] = exportador;
    di["cdfab"] = exportador;
    const arvore::No ii = imposto.filho("II");
    di["bcimp"] = Decimal(ValorEspelho(ii, "vBC"));
    di["vrad"] = Decimal(ValorEspelho(ii, "vDespAdu"));
    di["vrimp"] = Decimal(ValorEspelho(ii, "vII"));
    di["vriof"] = Decimal(ValorEspelho(ii, "vIOF"));
    di.Update();
}

// The invoice's emission and exit days as its header keeps them; today for a day it lacks.
std::pair<QDate, QDate> DiasDaNota(db::Database& banco, const QString& serie, const QString& nfnr)
{
    QDate emissao, diaSaida;
    if (const auto c = saida::ContextoDaNota(banco, serie, nfnr))
        emissao = c->dia;
    if (!emissao.isValid())
        emissao = clk::Date();
    const QVariant s = banco.Scalar(QStringLiteral("select dts from nf_dados where serie = ? and nfnr = ? limit 1"),
                                    {serie, nfnr});
    if (s.isValid() && !s.isNull()) {
        const QString t = s.toString().trimmed();
        diaSaida = QDate::fromString(t.left(10), Qt::ISODate);
        if (!diaSaida.isValid() && vb::IsDate(t))
            diaSaida = vb::CDate(t);
    }
    return {emissao, diaSaida.isValid() ? diaSaida : emissao};
}

// The items of the mirror, every det of its infNFe in order.
std::vector<arvore::No> ItensDoEspelho(const arvore::No& info)
{
    std::vector<arvore::No> itens;
    for (arvore::No c = info.primeiro(); c; c = c.proximo())
        if (c.e("det"))
            itens.push_back(c);
    return itens;
}

// The number of the first item that lacks its code, quantity or unit value ("" when every
// item has them; "1" when there is no item).
QString ItemIncompleto(const std::vector<arvore::No>& itens)
{
    if (itens.empty())
        return QStringLiteral("1");
    for (size_t n = 0; n < itens.size(); ++n) {
        const arvore::No prod = itens[n].filho("prod");
        if (ValorOuVazioEspelho(prod, "cProd").trimmed().isEmpty() ||
            !vb::IsNumeric(rotinas::PontoParaVirgula(ValorOuVazioEspelho(prod, "qCom"))) ||
            !vb::IsNumeric(rotinas::PontoParaVirgula(ValorOuVazioEspelho(prod, "vUnCom"))))
            return itens[n].atributo("nItem").value_or(QString::number(n + 1));
    }
    return {};
}

// The refusal of an item that carries more than one import declaration: the invoice keeps one
// per item, and the others would be lost.
QString DeclaracoesDemais(const std::vector<arvore::No>& itens)
{
    for (size_t n = 0; n < itens.size(); ++n) {
        int declaracoes = 0;
        for (arvore::No c = itens[n].filho("prod").primeiro(); c; c = c.proximo())
            declaracoes += c.e("DI") ? 1 : 0;
        if (declaracoes > 1)
            return QStringLiteral("--- ERRO --- O item %1 do espelho traz %2 declarações de importação (DI), e a nota "
                                  "guarda uma por item: as outras ficariam de fora.")
                .arg(itens[n].atributo("nItem").value_or(QString::number(n + 1)))
                .arg(declaracoes);
    }
    return {};
}

}  // namespace

QString AvisoDoDiaDosItens(db::Database& banco, const QString& serie, const QString& nfnr, const QDate& dia)
{
    QStringList itens;
    auto rs = banco.OpenRecordset(
        QStringLiteral("select c.NrItemNF, c.cdbarra, c.dspro, c.cfop, c.pis, c.cofins, (select max(i.DtDocImp) from "
                       "nf_importacao i where i.Serie = c.serie and i.NfNr = c.nfnr and lower(trim(i.CdPro)) = "
                       "lower(trim(c.cdbarra)) and i.IdPro = c.NrItemNF) as registro from nf_corpo c where c.serie = ? "
                       "and c.nfnr = ? and c.tipoprod = 'P' and trim(coalesce(c.procedencia, '')) <> '' and "
                       "(c.pis <> 0 or c.cofins <> 0) order by c.NrItemNF"),
        {serie, nfnr});
    for (; !rs.Eof(); rs.MoveNext()) {
        const QDate registro = DiaEspelho(rs["registro"].toString());
        if (saida::PisCofinsEmVigor(saida::DiaDasContribuicoes(dia, rs["cfop"].toString(), registro)))
            continue;
        itens << QStringLiteral("- item %1 (%2 - %3): PIS %4, COFINS %5")
                     .arg(QString::number(rs["NrItemNF"].toDouble()), vb::Trim(rs["cdbarra"].toString()),
                          vb::Trim(rs["dspro"].toString()), vb::Format(rs["pis"].toDouble(), QStringLiteral("#,##0.00")),
                          vb::Format(rs["cofins"].toDouble(), QStringLiteral("#,##0.00")));
    }
    if (itens.isEmpty())
        return {};
    return QStringLiteral("Atenção! A nota passa a ser emitida em %1, e a partir de %2 não há PIS nem COFINS (%3). "
                          "Estes itens vieram do espelho com os valores que ele declarou, que a gravação da nota não "
                          "refaz:\r\n%4\r\nCom esses valores a NF-e não será gerada. Para emiti-la nesta data, exclua "
                          "esses itens e importe o espelho de novo (F4), ou mantenha a data de emissão anterior.\r\n"
                          "Gravar a nota assim mesmo?")
        .arg(dia.toString(QStringLiteral("dd/MM/yyyy")), saida::FimDePisCofins().toString(QStringLiteral("dd/MM/yyyy")),
             saida::AtoDoFimDePisCofins(), itens.join(QStringLiteral("\r\n")));
}

ResultadoImportacao Importa(const db::DatabasePtr& banco, const QString& serie,
                            const QString& nfnr, LeitorEspelho& leitor, QString* erro)
{
    auto recusada = [erro](const QString& motivo) {
        if (erro)
            *erro = motivo;
        return ResultadoImportacao::Recusada;
    };
    compras::NotaXml* nota = leitor.Nota();
    if (!nota)
        return recusada(QStringLiteral("--- ERRO --- O espelho não foi lido."));
    // A mirror is usually a draft with no protocol; one that carries the authority's refusal
    // (or another note's protocol) describes an invoice that does not exist, and a CT-e or an
    // event is no invoice at all.
    if (const QString recusa = compras::RecusaArquivoNfe(*nota); !recusa.isEmpty())
        return recusada(QStringLiteral("--- ERRO --- ") + recusa);
    const arvore::No info = nota->info();
    const std::vector<arvore::No> itens = ItensDoEspelho(info);
    for (QStringList& l : leitor.Lista)
        l.clear();
    leitor.Lista2.clear();
    ListaEspelho(info.filho("dest"), leitor.Lista[0]);
    ListaEspelho(info.filho("infAdic"), leitor.Lista[1]);
    ListaEspelho(info.filho("transp"), leitor.Lista[2]);
    for (const arvore::No& det : itens) {
        ListaEspelho(det, leitor.Lista[3]);
        for (arvore::No c = det.filho("prod").primeiro(); c; c = c.proximo())
            if (c.e("DI"))
                ListaEspelho(c, leitor.Lista2);
    }

    if (ValorOuVazioEspelho(info.filho("dest"), "xNome").trimmed().isEmpty())
        return ResultadoImportacao::SemDestinatario;
    if (const QString item = ItemIncompleto(itens); !item.isEmpty()) {
        if (erro)
            *erro = item;
        return ResultadoImportacao::SemItem;
    }
    if (const QString demais = DeclaracoesDemais(itens); !demais.isEmpty())
        return recusada(demais);
    try {
        // An answer the monitor filed meanwhile is recorded before the state is asked.
        QString recusa = nfe::RecusaEdicao(banco, serie, nfnr);
        if (recusa.isEmpty()) {
            db::Transaction tr(banco);
            const totais::PesosItens pesosAntes = totais::PesosDosItens(*banco, serie, nfnr);
            recusa = ImportaCabecalho(banco, serie, nfnr, info);
            if (recusa.isEmpty()) {
                // The items are of the invoice's days, not of the day the mirror is imported: one
                // with no header yet is being keyed today.
                const auto [emissao, diaSaida] = DiasDaNota(*banco, serie, nfnr);
                // The items follow the invoice's last one, in the mirror's order.
                const QVariant ultimo = banco->Scalar(
                    QStringLiteral("select max(NrItemNF) from nf_corpo where serie = ? and nfnr = ? and "
                                   "tipoprod = 'P'"),
                    {serie, nfnr});
                double nrItem = (ultimo.isValid() && !ultimo.isNull()) ? ultimo.toDouble() : 0;
                for (const arvore::No& det : itens)
                    ImportaItem(banco, serie, nfnr, det, ++nrItem, emissao, diaSaida);
                // The mirror's weights were typed where it was made: kept; the totals follow the items.
                totais::GravaTotaisNota(*banco, serie, nfnr, pesosAntes);
                tr.Commit();
            }
        }
        if (!recusa.isEmpty())
            return recusada(recusa);
    } catch (const db::DbError& e) {
        if (erro)
            *erro = e.message();
        return ResultadoImportacao::Erro;
    }
    return ResultadoImportacao::Importado;
}

}  // namespace espelho
