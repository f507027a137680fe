// The CT-e entry's routines without a window: the party lookup, the header save, the ICMS of the
// freight, the checks of cargo, keys and vehicles, the keys carried by other CT-e, the road-data
// save and the instalments.
#include "cte_fixture.h"

#include "transport/cte_entrada.h"

struct CteRotinasInstall : CteInstall {
    CteRotinasInstall()
    {
        linha("clientes", {{"cdcli", 3}, {"tipo", "F"}, {"cpf", "11.222.333/0001-81"}, {"RG", "123"},
                           {"nmcli", "  Fornecedor Ação "}, {"rua", " Rua Ípsilon"}, {"nr", "5"}, {"bairro", "Sé"},
                           {"cep", "01001000"}, {"cidade", "São Paulo"}, {"uf", "SP"}, {"cdUF", "35"},
                           {"CDcid", "50308"}});
        linha("clientes", {{"cdcli", 4}, {"tipo", "C"}, {"cpf", "11.222.333/0001-81"}, {"nmcli", "Segundo"}});
    }
};

TEST(CteParte, BuscaPeloDocumentoEmQualquerForma)
{
    CteRotinasInstall inst;
    auto d = inst.banco();
    // Bare or masked, a supplier found like a client; the first of two rows by the register order.
    for (const char* doc : {"11222333000181", "11.222.333/0001-81"}) {
        const auto p = cte::BuscaParte(*d, doc, true);
        ASSERT_TRUE(p) << doc;
        EXPECT_EQ(p->nome, "Fornecedor Acao");
        EXPECT_EQ(p->rua, "Rua Ipsilon");
        EXPECT_EQ(p->bairro, "Se");
        EXPECT_EQ(p->cidade, "Sao Paulo");
        EXPECT_EQ(p->complemento, "");
        EXPECT_EQ(p->cdmun, "3550308");
        EXPECT_EQ(p->rg, "123");
    }
    EXPECT_EQ(cte::BuscaParte(*d, "11222333000181", false)->nome, "  Fornecedor Ação ");
    // Incomplete, a wrong check digit, an apostrophe: nothing found, nothing broken.
    for (const char* doc : {"", "1122233300018", "11222333000182", "11.222.333/0001-8'"})
        EXPECT_FALSE(cte::BuscaParte(*d, doc, true)) << doc;
    // Only the party register is searched: the company's own CNPJ, bare or masked, finds
    // nothing while no party carries it.
    d->Execute("update empresa set cpf = '24.681.357/0001-40', nmemp = 'EMPRESA'");
    for (const char* doc : {"24681357000140", "24.681.357/0001-40"})
        EXPECT_FALSE(cte::BuscaParte(*d, doc, true)) << doc;
    EXPECT_EQ(cte::DocumentoDaParte(*d, "3"), "11.222.333/0001-81");
    EXPECT_EQ(cte::DocumentoDaParte(*d, "99"), "");
    EXPECT_EQ(cte::NomeLocal("50308", "São Paulo"), "50308SAO PAULO");
    EXPECT_EQ(cte::UfLocal("SP", "35"), "SP35");
}

// A document meets the register's under any mask (the "/" in place of the "-" of a CPF too); a
// key that names nothing (blank, zeros, punctuation) is in no CT-e, whatever rows without a key
// the CT-e hold.
TEST(CteParte, DocumentoPorDigitosEChaveVaziaNaoCasa)
{
    CteRotinasInstall inst;
    auto d = inst.banco();
    inst.linha("clientes", {{"cdcli", 5}, {"tipo", "C"}, {"cpf", "529.982.247/25"}, {"nmcli", "Barra"}});
    inst.linha("clientes", {{"cdcli", 6}, {"tipo", "C"}, {"cpf", "10000791989"}, {"nmcli", "Sem mascara"}});
    EXPECT_EQ(cte::BuscaParte(*d, "529.982.247-25", false)->nome, "Barra");
    EXPECT_EQ(cte::BuscaParte(*d, "100.007.919-89", false)->nome, "Sem mascara");

    auto b = inst.cte();
    const char* vazias[] = {"", "   ", "00000000000000000000000000000000000000000000", "..-/"};
    for (const char* v : vazias) {
        cte::IncluiChaveNfe(*b, "1", "1", v, "20/05/2026");
        cte::IncluiChaveNfe(*b, "1", "2", v, "20/05/2026");
    }
    for (const char* v : vazias)
        EXPECT_FALSE(cte::ChaveNfeNoCte(*b, "1", "1", v)) << "[" << v << "]";
    EXPECT_TRUE(cte::ChavesEmOutrosCte(*b, "1", "1").empty());
}
TEST(CteCabecalho, PrimeiraGravacaoCriaASegundaReescreve)
{
    CteInstall inst;
    auto b = inst.cte();
    cte::GravaCabecalho(b, "1", "15", {{"CpfRem", "24681357000140"}, {"nmrem", "A"}}, QDate(2026, 5, 1));
    b->Execute("update cte set entregue = 'S', fatura = 'F1'");
    cte::GravaCabecalho(b, "1", "15", {{"CpfRem", "11222333000181"}, {"nmrem", "B"}}, QDate(2026, 5, 2));
    EXPECT_EQ(b->Scalar("select count(*) from cte").toInt(), 1);
    const auto r = *cte::LeCte(*b, "1", "15");
    EXPECT_EQ(r["cpfrem"].toString(), "11222333000181");
    EXPECT_EQ(r["nmrem"].toString(), "B");
    EXPECT_EQ(r["dtentr"].toString(), "2026-05-01");
    EXPECT_EQ(r["entregue"].toString(), "S");
    EXPECT_EQ(r["boleto"].toString(), "N");
    EXPECT_EQ(r["fatura"].toString(), "F1");
    EXPECT_EQ(r["ctenumero"].toLongLong(), 15);
    EXPECT_EQ(r["ok"].toString(), "P");
    EXPECT_FALSE(cte::AtualizaCte(b, "1", "16", {{"nmrem", "C"}}));
    EXPECT_EQ(cte::SoDigitosDoc("11.222.333/0001-81"), "11222333000181");
    EXPECT_EQ(cte::SoDigitosDoc("123.456.789-09"), "12345678909");
}

TEST(CteFrete, IcmsDoFrete)
{
    struct Caso {
        double subtotal, aliquota;
        bool cobra;
        double outras, total, vricms;
    };
    const Caso casos[] = {
        {1000, 12, true, 120, 1120, 134.40},
        {1000, 12, false, 0, 1000, 120},
        {150, 0, true, 0, 150, 0},
        {0.01, 17.5, false, 0, 0.01, 0},
        {999999.99, 4, true, 40000, 1039999.99, 41600},
        // Half a cent is rounded up, as the currency format shows it: 10,605 is 10,61.
        {151.50, 7, false, 0, 151.50, 10.61},
        {151.50, 7, true, 10.61, 162.11, 11.35},
        {0.50, 1, false, 0, 0.50, 0.01},
    };
    for (const Caso& c : casos) {
        const auto f = cte::CalculaIcmsFrete(c.subtotal, c.aliquota, c.cobra);
        EXPECT_DOUBLE_EQ(f.outras, c.outras) << c.subtotal;
        EXPECT_DOUBLE_EQ(f.total, c.total) << c.subtotal;
        EXPECT_DOUBLE_EQ(f.vricms, c.vricms) << c.subtotal;
    }
}

TEST(CteCarga, ConferenciaDosSeisCampos)
{
    const cte::Carga boa{"R$ 1.500,00", "FEIJAO", "0 - FRIA", "05 - MMBTU", "PESO", "1,5"};
    EXPECT_TRUE(cte::CargaCompleta(boa));
    auto sem = [&](auto campo, const QString& valor) {
        cte::Carga c = boa;
        c.*campo = valor;
        return cte::CargaCompleta(c);
    };
    EXPECT_FALSE(sem(&cte::Carga::valor, "ABC"));
    EXPECT_FALSE(sem(&cte::Carga::produto, "  "));
    EXPECT_FALSE(sem(&cte::Carga::tipo, ""));
    EXPECT_FALSE(sem(&cte::Carga::unidade, ""));
    EXPECT_FALSE(sem(&cte::Carga::dsun, ""));
    EXPECT_FALSE(sem(&cte::Carga::qtde, "X"));
}

TEST(CteChaves, NfeConferidaERepetidaEmOutrosCte)
{
    CteInstall inst;
    auto b = inst.cte();
    const QString k1 = MdfeInstall::Chave("1", "101"), k2 = MdfeInstall::Chave("1", "102"),
                  k3 = MdfeInstall::Chave("1", "103");
    EXPECT_TRUE(cte::ChaveDocumentoValida(k1));
    QString errada = k1;
    errada[43] = QChar(u'0' + (k1[43].digitValue() + 1) % 10);
    EXPECT_FALSE(cte::ChaveDocumentoValida(errada));
    EXPECT_FALSE(cte::ChaveDocumentoValida(k1.left(43)));
    // Letters counting 0 would pass the old check: a key is 44 digits.
    EXPECT_FALSE(cte::ChaveDocumentoValida(QString(43, 'A') + "0"));
    EXPECT_FALSE(cte::ChaveDocumentoValida(k1 + " "));
    // A CT-e carries NF-e: a valid key of another model is no NF-e's.
    EXPECT_FALSE(cte::ChaveDocumentoValida(MdfeInstall::Chave("1", "101", "57")));
    EXPECT_FALSE(cte::ChaveDocumentoValida(MdfeInstall::Chave("1", "101", "65")));

    for (const auto& k : {k1, k2, k3})
        cte::IncluiChaveNfe(*b, "1", "1", k, "20/05/2026");
    cte::IncluiChaveNfe(*b, "1", "2", k2, "20/05/2026");
    cte::IncluiChaveNfe(*b, "2", "1", k3, "20/05/2026");
    cte::IncluiChaveNfe(*b, "3", "9", k3, "20/05/2026");
    EXPECT_TRUE(cte::ChaveNfeNoCte(*b, "1", "1", k1));
    EXPECT_FALSE(cte::ChaveNfeNoCte(*b, "1", "2", k1));
    const auto outros = cte::ChavesEmOutrosCte(*b, "1", "1");
    ASSERT_EQ(outros.size(), 2u);
    EXPECT_EQ(outros[0].chave, k2);
    EXPECT_EQ(outros[0].serie + "/" + outros[0].numero, "1/2");
    EXPECT_EQ(outros[1].serie + "/" + outros[1].numero, "2/1");  // reported once, the first found
    EXPECT_EQ(cte::PerguntaChaveEmOutro(outros[0]),
              "O XML ABAIXO:\r\n" + k2 + "\r\nEsta presente no CTe abaixo:\r\nSerie.:1 CTe No.:2\r\nPROSSEGUIR?");

    // The road-data save resets the tracking columns of the CT-e's keys only.
    inst.conhecimento("1", "1", "2026-05-01", "P");
    b->Execute("update CteNfs set entregue = 'S', devdoc = 'S', entredi = 'S', obs = 'X', NMArq = 'A'");
    EXPECT_TRUE(cte::GravaRodoviario(b, "1", "1", {{"rntrc_emit", "12345678"}}));
    EXPECT_EQ(b->Scalar("select count(*) from CteNfs where serie = '1' and ctenr = '1' and entregue = 'N' and "
                        "devdoc = 'N' and entredi = 'N' and obs = '' and NMArq = ''")
                  .toInt(),
              3);
    EXPECT_EQ(b->Scalar("select count(*) from CteNfs where entregue = 'S'").toInt(), 3);
    EXPECT_FALSE(cte::GravaRodoviario(b, "9", "9", {{"rntrc_emit", "1"}}));

    // The CT-e complemented or annulled: a valid key of a CT-e, as the authority takes it.
    const QString complementado = MdfeInstall::Chave("1", "77", "57");
    EXPECT_TRUE(cte::ChaveComplementoAceita(complementado));
    QString digitoErrado = complementado;
    digitoErrado[43] = QChar(u'0' + (complementado[43].digitValue() + 1) % 10);
    EXPECT_FALSE(cte::ChaveComplementoAceita(digitoErrado));
    EXPECT_FALSE(cte::ChaveComplementoAceita(k1));  // an NF-e's
    EXPECT_FALSE(cte::ChaveComplementoAceita(complementado.left(43)));
}

TEST(CteVeiculo, ConferenciaDosCampos)
{
    const cte::Veiculo bom{"", "ABC1D23", "SP", "", "", "", "", "00 - Não Aplic.", "01 - Aberta", "0 - Tração",
                           "0 - P - Proprio"};
    EXPECT_TRUE(cte::VeiculoCompleto(bom));
    for (auto campo : {&cte::Veiculo::placa, &cte::Veiculo::uf, &cte::Veiculo::tprodado, &cte::Veiculo::tpcarr,
                       &cte::Veiculo::tpveic, &cte::Veiculo::propr}) {
        cte::Veiculo v = bom;
        v.*campo = " ";
        EXPECT_FALSE(cte::VeiculoCompleto(v));
    }
}

TEST(CteParcelas, TermosViramVencimentos)
{
    struct Caso {
        const char* termos;
        double subtotal;
        QStringList esperado;  // nrdoc=valor@dtv
    };
    const QDate emissao(2024, 3, 10);
    const Caso casos[] = {
        {"30/60/90", 300, {"000000123-0103=100@2024-04-09", "000000123-0203=100@2024-05-09", "000000123-0303=100@2024-06-08"}},
        // The cents left over go on the last instalment: the instalments add up to the subtotal.
        {"30/60/90", 100, {"000000123-0103=33.33@2024-04-09", "000000123-0203=33.33@2024-05-09",
                           "000000123-0303=33.34@2024-06-08"}},
        {"0", 0.01, {"000000123-0101=0.01@2024-03-10"}},
        {"60/30", 10, {"000000123-0102=5@2024-05-09", "000000123-0202=5@2024-04-09"}},
    };
    for (const Caso& c : casos) {
        const auto p = cte::GeraParcelas(c.termos, c.subtotal, emissao, "123");
        ASSERT_TRUE(p) << c.termos;
        QStringList got;
        for (const auto& x : *p)
            got << x.nrdoc + "=" + QString::number(x.valor) + "@" + db::DateIso(x.dtv);
        EXPECT_EQ(got, c.esperado) << c.termos;
    }
    for (const char* termos : {"30//60", "30/", "A/30", "30/-1", ""})
        EXPECT_FALSE(cte::GeraParcelas(termos, 100, emissao, "123")) << termos;
    EXPECT_FALSE(cte::GeraParcelas("30", 0, emissao, "123"));

    // Replacing keeps nothing of the old instalments, also when run twice.
    CteInstall inst;
    auto b = inst.cte();
    const auto p = *cte::GeraParcelas("30/60/90", 100, emissao, "123");
    cte::SubstituiParcelas(b, "1", "123", p);
    cte::SubstituiParcelas(b, "1", "123", p);
    EXPECT_EQ(b->Scalar("select count(*) from CteVct").toInt(), 3);
    EXPECT_DOUBLE_EQ(b->Scalar("select sum(valor) from CteVct").toDouble(), 100);
    cte::SubstituiParcelas(b, "1", "123", {});
    EXPECT_EQ(b->Scalar("select count(*) from CteVct").toInt(), 0);
}
