// The road modal group of the MDF-e request: carrier registration, toll voucher and
// contracting party, the tractor with its owner and drivers, the trailer with its owner.
#include "transport/mdfe_xml_interno.h"

#include "shell/inscricao_estadual.h"
#include "platform/vb.h"
#include "transport/manifesto.h"

namespace mdfe::detail {

namespace {

// The vehicle's wheel type: the schema takes "01" to "06" only, and "00" is the entry
// window's "not applicable" it starts with.
bool RodadoValido(const QString& tpRod)
{
    return tpRod.size() == 2 && tpRod >= QLatin1String("01") && tpRod <= QLatin1String("06");
}

}  // namespace

void EscritorMdfe::GeraProprietario(const Linha& prop)
{
    auto v = [&prop](const char* coluna) { return Aparado(prop.value(QString::fromLatin1(coluna))); };
    x_.Linha(1, u"<prop>");
    const QString doc = v("cpf");
    x_.Texto(1, x_.NaForma(u"CNPJ", doc) ? u"CNPJ" : u"CPF", doc);
    // An owner stored before the owner window checked it: its RNTRC is checked here.
    QString rntrc = v("rntrc");
    if (const auto r = ConfereRntrc(QStringLiteral("\"RNTRC\" do proprietário do veículo ") + v("nome"), rntrc, true))
        throw Recusa{r->mensagem};
    x_.Texto(1, u"RNTRC", rntrc);
    x_.Texto(1, u"xNome", v("nome"));
    // The box also takes an identity number ("35123456X"), which is no state registration:
    // such an owner goes without one, as the schema allows.
    const auto ie = x_.NaForma(u"IE", rotinas::InscricaoNaForma(v("rg"), v("uf")));
    if (!ie || ie->isEmpty())
        x_.Linha(1, u"<IE/>");
    else
        x_.Texto(1, u"IE", *ie);
    x_.Texto(1, u"UF", v("uf"));
    x_.Texto(1, u"tpProp", v("tpdono").left(1));
    x_.Linha(1, u"</prop>");
}

// The payment of the freight, as checked before writing: the components add up to the
// contract, the instalments too, and one way of payment is given.
void EscritorMdfe::GeraPagamento()
{
    const Pagamento& p = *pagamento_;
    x_.Linha(20, u"<infPag>");
    if (!p.nome.isEmpty())
        x_.Texto(25, u"xNome", p.nome);
    x_.Texto(25, x_.NaForma(u"CPF", p.documento) ? u"CPF" : u"CNPJ", p.documento);
    for (const ComponentePag& c : p.componentes) {
        x_.Linha(25, u"<Comp>");
        x_.Texto(30, u"tpComp", c.tipo);
        x_.Texto(30, u"vComp", nfe::ValorPonto(c.valor, 2));
        if (!c.descricao.isEmpty())
            x_.Texto(30, u"xComp", c.descricao);
        x_.Linha(25, u"</Comp>");
    }
    x_.Texto(25, u"vContrato", nfe::ValorPonto(p.contrato, 2));
    x_.Texto(25, u"indPag", p.indPag);
    if (p.indPag == QLatin1String("1")) {
        for (const ParcelaPag& c : p.parcelas) {
            x_.Linha(25, u"<infPrazo>");
            x_.Texto(30, u"nParcela", c.numero);
            x_.Texto(30, u"dVenc", c.vencimento.toString(QStringLiteral("yyyy-MM-dd")));
            x_.Texto(30, u"vParcela", nfe::ValorPonto(c.valor, 2));
            x_.Linha(25, u"</infPrazo>");
        }
    }
    x_.Linha(25, u"<infBanc>");
    if (!p.cnpjIpef.isEmpty()) {
        x_.Texto(30, u"CNPJIPEF", p.cnpjIpef);
    } else if (!p.pix.isEmpty()) {
        x_.Texto(30, u"PIX", p.pix);
    } else {
        x_.Texto(30, u"codBanco", p.banco);
        x_.Texto(30, u"codAgencia", p.agencia);
    }
    x_.Linha(25, u"</infBanc>");
    x_.Linha(20, u"</infPag>");
}

void EscritorMdfe::GeraRodo()
{
    const QString tpRod = Inteiro(Cab("tprod").toString().left(2), 2);
    if (!RodadoValido(tpRod))
        throw Recusa{QStringLiteral("Erro! Informe o tipo do rodado do veículo (01 a 06) e salve o MDF-e novamente.")};

    // Plates and RNTRC as the layout takes them, whatever an older save stored.
    QString rntrc = CabTexto("rntrc"), placa = CabTexto("placa"), placaReboque = CabTexto("placar");
    for (const auto& recusa : {ConfereRntrc(QStringLiteral("\"RNTRC\""), rntrc, false),
                               ConferePlaca(QStringLiteral("\"Placa\""), placa, true),
                               ConferePlaca(QStringLiteral("\"Reboque Placa\""), placaReboque, false)})
        if (recusa)
            throw Recusa{recusa->mensagem};

    x_.Linha(10, u"<infModal versaoModal=\"3.00\">");
    x_.Linha(10, u"<rodo>");
    const bool valePedagio = !Vazio(Cab("cnpjfvp"));
    const bool ciot = pagamento_ && !pagamento_->docCiot.isEmpty();
    // A stored row may keep only the CIOT asked at the transmission: no payment is written then.
    const bool pago = pagamento_ && PagamentoInformado(*pagamento_);
    if (!rntrc.isEmpty() || valePedagio || pago || ciot) {
        x_.Linha(15, u"<infANTT>");
        if (!rntrc.isEmpty())
            x_.Texto(20, u"RNTRC", rntrc);
        if (ciot) {
            x_.Linha(20, u"<infCIOT>");
            if (!pagamento_->ciot.isEmpty())
                x_.Texto(25, u"CIOT", pagamento_->ciot);
            x_.Texto(25, x_.NaForma(u"CPF", pagamento_->docCiot) ? u"CPF" : u"CNPJ", pagamento_->docCiot);
            x_.Linha(20, u"</infCIOT>");
        }
        if (valePedagio) {
            x_.Linha(20, u"<valePed>");
            x_.Linha(20, u"<disp>");
            x_.Texto(25, u"CNPJForn", CabTexto("cnpjfvp"));
            // The payer may be a person (the save takes a CPF as well).
            const QString pagador = CabTexto("cnpjpvp");
            x_.Texto(25, x_.NaForma(u"CPFPg", pagador) ? u"CPFPg" : u"CNPJPg", pagador);
            x_.Texto(25, u"nCompra", CabTexto("ncompravp"));
            // A voucher without a value is worth nothing.
            x_.Texto(25, u"vValePed", nfe::ValorPonto(Numerico(Cab("valorvp")) ? vb::CDbl(Cab("valorvp")) : 0, 2));
            // The schema takes "01" (tag) and "04" (plate reading); older rows may hold the
            // coupon or card codes, which no longer exist: the type is then not given.
            if (const QString tipo = Inteiro(Cab("tpvp"), 2); tipo == QLatin1String("01") || tipo == QLatin1String("04"))
                x_.Texto(25, u"tpValePed", tipo);
            x_.Linha(20, u"</disp>");
            if (Numerico(Cab("cbveic")))
                x_.Texto(20, u"categCombVeic", Inteiro(Cab("cbveic"), 2));
            x_.Linha(20, u"</valePed>");
        }
        if (!Vazio(Cab("cnpjcont"))) {
            x_.Linha(20, u"<infContratante>");
            const QString contratante = CabTexto("cnpjcont");
            x_.Texto(25, x_.NaForma(u"CPF", contratante) ? u"CPF" : u"CNPJ", contratante);
            x_.Linha(20, u"</infContratante>");
        }
        if (pago)
            GeraPagamento();
        x_.Linha(15, u"</infANTT>");
    }

    x_.Linha(20, u"<veicTracao>");
    x_.Texto(25, u"placa", placa);
    x_.Texto(25, u"tara", CabTexto("tara"));
    // The schema takes one owner per vehicle: the first one keyed.
    if (const auto donos = Proprietarios(QStringLiteral("T")); !donos.empty())
        GeraProprietario(donos.front());
    for (const Linha& m : Linhas(banco_, QStringLiteral("select nmmot, cpf from MDFmot where serie = ? and mdfnr = ? order by seq"),
                                 {p_.serie, p_.numero})) {
        x_.Linha(30, u"<condutor>");
        x_.Texto(35, u"xNome", Aparado(m.value(QStringLiteral("nmmot"))));
        x_.Texto(35, u"CPF", Aparado(m.value(QStringLiteral("cpf"))));
        x_.Linha(30, u"</condutor>");
    }
    x_.Texto(25, u"tpRod", tpRod);
    x_.Texto(25, u"tpCar", Inteiro(Cab("tpcarr").toString().left(2), 2));
    if (!CabTexto("ufplaca").isEmpty())
        x_.Texto(25, u"UF", CabTexto("ufplaca"));
    x_.Linha(20, u"</veicTracao>");

    if (!placaReboque.isEmpty()) {
        x_.Linha(20, u"<veicReboque>");
        x_.Texto(25, u"placa", placaReboque);
        x_.Texto(25, u"tara", CabTexto("tarar"));
        x_.Texto(25, u"capKG", CabTexto("capkgr"));
        if (const auto donos = Proprietarios(QStringLiteral("R")); !donos.empty())
            GeraProprietario(donos.front());
        x_.Texto(25, u"tpCar", Inteiro(Cab("tpcarrr").toString().left(2), 2));
        if (!CabTexto("ufplacar").isEmpty())
            x_.Texto(25, u"UF", CabTexto("ufplacar"));
        x_.Linha(20, u"</veicReboque>");
    }
    x_.Linha(15, u"</rodo>");
    x_.Linha(10, u"</infModal>");
}

}  // namespace mdfe::detail
