// The CT-e request as the monitor gets it: a table of CT-e (every finality, every taker, every
// ICMS situation with a tax group, with and without carried NF-e and instalments) checked line
// by line and against the published schema; the refusals that leave nothing behind; the line
// layout, the date-time and the target of each mode.
#include "cte_xml_apoio.h"

#include "support/xsd_check.h"

#include <QDir>

struct CasoCteXml {
    const char* nome;
    QVariantMap colunas;
    int nfs = 0;                // carried NF-e keys
    bool parcelas = false;      // instalments keyed (the request carries none)
    QStringList cargas;         // extra cargo rows: "valor|quantidade"
    int referenciados = 0;      // CteCompl rows
    QString anulacao;           // the declaration date as typed
    QString ambiente = "1";
    QStringList linhas;         // lines the request holds, as written
    QStringList ausentes;       // texts it must not hold
};

class CteXml : public ::testing::Test {
protected:
    CteXml() { Var.Ambiente = "1"; }

    cte::PedidoCte pedido(const QString& numero, const QString& modo = "N") const
    {
        cte::PedidoCte p;
        p.serie = "1";
        p.numero = numero;
        p.modo = modo;
        p.ambiente = Var.Ambiente;
        p.horarioVerao = "0";
        p.agora = QTime(14, 5, 9);
        return p;
    }
    cte::ResultadoCte gera(const cte::PedidoCte& p) { return cte::GeraXmlCte(*inst.banco(), *inst.cte(), p); }
    static QStringList LinhasDe(const QString& caminho)
    {
        return MdfeXmlInstall::Le(caminho).split(QStringLiteral("\r\n"));
    }

    CteXmlInstall inst;
};

TEST_F(CteXml, TabelaDeConhecimentosValidaContraOEsquema)
{
    const QString ref = CteXmlInstall::ChaveCte("900");
    const std::vector<CasoCteXml> casos{
        {"normal, remetente, CST 00, uma NF-e, sem parcelas", {}, 0, false, {}, 0, {}, "1",
         {"              <tpCTe>0</tpCTe>", "                   <toma>0</toma>", "         <ICMS00>",
          "         <vBC>1000.00</vBC>", "         <pICMS>12.00</pICMS>", "         <vICMS>120.00</vICMS>",
          "    <vTotTrib>160.00</vTotTrib>", "         <xNome>TRANSPORTES &amp; CIA LTDA</xNome>",
          "         <IE>ISENTO</IE>", "              <cMunEnv>3550308</cMunEnv>", "              <xMunFim>CURITIBA</xMunFim>",
          "              <UFFim>PR</UFFim>", "              <RNTRC>12345678</RNTRC>",
          "              <chave>" + CteXmlInstall::ChaveNfeDaCarga() + "</chave>", "         <CRT>3</CRT>",
          "    <infModal versaoModal=\"4.00\">",
          "         <qrCodCTe>https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?chCTe=" + CteXmlInstall::ChaveCte("1") +
              "&amp;tpAmb=1</qrCodCTe>"},
         {"<compl>", "<cobr>", "OUTROS", "3.00"}},
        // A recipient without registration is a final consumer: within one state, nothing is shared.
        {"normal, destinatário, CST 40, duas NF-e, parcelas",
         {{"tpreceb", "1 - Destinatário"}, {"Cst", "40"}, {"nmcidfim", "50308SAO PAULO"}, {"ufcidfim", "SP35"},
          {"cfop", "5353"}}, 2, true,
         {}, 0, {}, "1",
         {"                   <toma>3</toma>", "              <indIEToma>9</indIEToma>", "         <ICMS45>", "         <CST>40</CST>", "    <infDoc>",
          "              <dPrev>2026-05-20</dPrev>", "    <vTotTrib>160.00</vTotTrib>"},
         {"<cobr>", "<IE></IE>", "<IE/>"}},
        {"normal, outros, CST 41, homologação", {{"tpreceb", "2 - Outros"}, {"Cst", "41"}, {"complToma", " SALA 2 "},
                                                  {"rgtoma", "ISENTO"}},
         0, false, {}, 0, {}, "2",
         {"              <toma4>", "                   <toma>4</toma>", "                   <CNPJ>11222333000181</CNPJ>",
          "                   <IE>ISENTO</IE>", "                   <xCpl>SALA 2</xCpl>",
          "                   <cPais>1058</cPais>", "         <CST>41</CST>",
          "                   <xNome>CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>",
          "         <xNome>CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>",
          "         <qrCodCTe>https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?chCTe=" +
              CteXmlInstall::ChaveCte("3") + "&amp;tpAmb=2</qrCodCTe>"},
         {"TOMADORA LTDA", "REMETENTE LTDA", "JOSE DA SILVA", "TRANSPORTES"}},
        {"normal, outros com IE em minúsculas, CST 51", {{"tpreceb", "2 - Outros"}, {"Cst", "51"}, {"rgtoma", "isento"}},
         0, false, {}, 0, {}, "1", {"         <CST>51</CST>", "                   <xNome>TOMADORA LTDA</xNome>"},
         {"<xCpl>", "<IE>isento"}},
        {"normal, CST 60, outras despesas e observação", {{"Cst", "60"}, {"VrCte", 1012.5}, {"VROUT", 12.5}, {"obscte", " ENTREGAR & CONFERIR "}},
         1, false, {}, 0, {}, "1",
         {"         <ICMS60>", "         <vCred>0.00</vCred>", "                   <xNome>OUTROS</xNome>",
          "              <vComp>12.50</vComp>", "         <compl>", "              <fluxo/>",
          "              <xObs>ENTREGAR &amp; CONFERIR</xObs>"},
         {}},
        {"normal, observação colada de um e-mail", {{"obscte", QString::fromUtf8("\u00A0“Frágil” – entregar após às 18h…\u200B")}},
         0, false, {}, 0, {}, "1",
         {QString::fromUtf8("              <xObs>\"Frágil\" - entregar após às 18h...</xObs>")}, {"\u00A0"}},
        {"normal, duas linhas de carga", {}, 0, false, {"700|1.5"}, 0, {}, "1",
         {"              <vCarga>2200.00</vCarga>", "              <proPred>SOJA</proPred>",
          "              <xOutCat>GRANEL</xOutCat>", "                        <cUnid>01</cUnid>",
          "                        <qCarga>10.0000</qCarga>", "                        <qCarga>1.5000</qCarga>"},
         {}},
        {"maiores valores aceitos", {{"VrCte", 999999999999.99}, {"bcicms", 999999999999.99}, {"Icms", 0.0}, {"vricms", 0.0}},
         0, false, {}, 0, {}, "1",
         {"              <vTPrest>999999999999.99</vTPrest>"}, {}},
        {"complemento", {{"finems", "1 - CTe Compl.Valores"}}, 0, false, {}, 1, {}, "1",
         {"              <tpCTe>1</tpCTe>", "                   <infCteComp>", "                        <chCTe>" + ref + "</chCTe>"},
         {"<infCTeNorm>", "<infCteAnu>", "<infModal"}},
        // The CNPJ with letters, which layout 4.00 takes, of the taker and of a complement's key.
        {"outros com CNPJ de letras", {{"tpreceb", "2 - Outros"}, {"cpftoma", "12.abc.345/01de-35"}}, 0, false, {}, 0, {}, "1",
         {"                   <CNPJ>12ABC34501DE35</CNPJ>"}, {}},
    };
    QStringList arquivos;
    int numero = 0;
    for (const CasoCteXml& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        inst.conhecimentoCompleto(nr, c.colunas);
        for (int i = 0; i < c.nfs; ++i)
            inst.linhaCte("CteNfs", {{"serie", "1"}, {"ctenr", nr}, {"Chave", MdfeInstall::Chave("1", QString::number(101 + i))},
                                     {"dt", "2026-05-20"}});
        if (c.parcelas)
            inst.linhaCte("CteVct", {{"serie", "1"}, {"ctenr", nr}, {"nrdoc", "1/2"}, {"dtv", "2026-06-12"}, {"valor", 500.0}});
        for (const QString& carga : c.cargas)
            inst.carga(nr, carga.section('|', 0, 0).toDouble(), "ARROZ", "0 - FRIA", "02 - TON", "PESO",
                       carga.section('|', 1, 1).toDouble());
        for (int i = 0; i < c.referenciados; ++i)
            inst.linhaCte("CteCompl", {{"serie", "1"}, {"ctenr", nr}, {"Chave", ref}});
        Var.Ambiente = c.ambiente;
        auto p = pedido(nr);
        p.dataAnulacao = c.anulacao;
        const auto r = gera(p);
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        EXPECT_EQ(r.caminho, inst.pastas.envio + CteXmlInstall::ChaveCte(nr) + "-cte.xml");
        const QStringList linhas = LinhasDe(r.caminho);
        for (const QString& l : c.linhas)
            EXPECT_TRUE(linhas.contains(l)) << l.toStdString();
        const QString texto = linhas.join('\n');
        for (const QString& a : c.ausentes)
            EXPECT_FALSE(texto.contains(a)) << a.toStdString();
        arquivos << r.caminho;
    }
    EXPECT_TRUE(xsdcheck::Valida(arquivos));
}

// The delivery date of each NF-e carried reaches dPrev whether the row holds it as an ISO date or
// as a clerk typed it (rows kept before the dates were stored as ISO); a row without a date, or
// with a text that is none, writes no dPrev and the CT-e still validates.
TEST_F(CteXml, PrevisaoDeEntregaGuardadaOuDigitada)
{
    struct Caso {
        const char* guardada;
        const char* dPrev;  // "" = no dPrev
    };
    const Caso casos[] = {
        {"2026-05-20", "2026-05-20"}, {"20/03/2026", "2026-03-20"}, {"20/3/26", "2026-03-20"},
        {"01/01/2000", "2000-01-01"}, {"31/12/2099", "2099-12-31"}, {" 05/06/2026 ", "2026-06-05"},
        {"", ""},                     {"31/02/2026", ""},           {"AMANHA", ""},
    };
    QStringList arquivos;
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardada);
        const QString nr = QString::number(++numero);
        inst.conhecimentoCompleto(nr, {});
        inst.linhaCte("CteNfs", {{"serie", "1"}, {"ctenr", nr}, {"Chave", MdfeInstall::Chave("1", "101")},
                                 {"dt", c.guardada}});
        const auto r = gera(pedido(nr));
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        const QString texto = LinhasDe(r.caminho).join('\n');
        if (*c.dPrev)
            EXPECT_TRUE(texto.contains(QString("<dPrev>%1</dPrev>").arg(c.dPrev)));
        else
            EXPECT_FALSE(texto.contains("<dPrev>"));
        arquivos << r.caminho;
    }
    EXPECT_TRUE(xsdcheck::Valida(arquivos));
}

// The taker's IE indicator follows the registration of whoever takes the service, as keyed;
// a final consumer (no registration) in another state is refused with the reason.
TEST_F(CteXml, IndicadorDaIeDoTomador)
{
    struct Caso {
        const char* tomador;
        const char* coluna;
        QString ie;
        const char* indicador;  // "" = refused
    };
    const Caso casos[] = {
        {"0 - Remetente", "rgrem", "110.042.490.114", "1"},
        {"0 - Remetente", "rgrem", "ISENTO", "2"},
        {"0 - Remetente", "rgrem", "", ""},
        {"1 - Destinatário", "rgdest", " isento ", "2"},
        {"1 - Destinatário", "rgdest", "9012345663", "1"},
        {"1 - Destinatário", "rgdest", "", ""},
        {"2 - Outros", "rgtoma", "ISENTO", "2"},
        {"2 - Outros", "rgtoma", "191", "1"},  // PR's 0000000191 without its leading zeros
        {"2 - Outros", "rgtoma", "   ", ""},
    };
    QStringList arquivos;
    int numero = 30;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tomador) + " [" + c.ie.toStdString() + "]");
        const QString nr = QString::number(++numero);
        inst.conhecimentoCompleto(nr, {{"tpreceb", QString::fromUtf8(c.tomador)}, {c.coluna, c.ie}});
        const auto r = gera(pedido(nr));
        if (!*c.indicador) {
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.erro.contains("consumidor final") && r.erro.contains("SP para PR")) << r.erro.toStdString();
            EXPECT_FALSE(fs::FileExists(inst.pastas.envio + CteXmlInstall::ChaveCte(nr) + "-cte.xml"));
            continue;
        }
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        EXPECT_TRUE(LinhasDe(r.caminho).contains(QString("              <indIEToma>%1</indIEToma>").arg(c.indicador)));
        arquivos << r.caminho;
    }
    EXPECT_TRUE(xsdcheck::Valida(arquivos));
    // The same consumer within the state where the service ends is written as not a contributor.
    inst.conhecimentoCompleto("50", {{"rgrem", ""}, {"nmcidfim", "50308SAO PAULO"}, {"ufcidfim", "SP35"}, {"cfop", "5353"}});
    const auto r = gera(pedido("50"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_TRUE(LinhasDe(r.caminho).contains("              <indIEToma>9</indIEToma>"));
    EXPECT_TRUE(xsdcheck::Valida({r.caminho}));
}

TEST_F(CteXml, ComposicaoDasLinhas)
{
    const QString chave = inst.conhecimentoCompleto("7", {{"tpreceb", "2 - Outros"}, {"cpftoma", "12345678909"}});
    auto p = pedido("7");
    const auto r = gera(p);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    const QStringList l = LinhasDe(r.caminho);
    ASSERT_GE(l.size(), 6);
    EXPECT_EQ(l[0], R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)");
    EXPECT_EQ(l[1], R"(<CTe xmlns="http://www.portalfiscal.inf.br/cte">)");
    EXPECT_EQ(l[2], "    <infCte Id=\"CTe" + chave + "\" versao=\"4.00\">");
    EXPECT_EQ(l[3], "         <ide>");
    EXPECT_TRUE(l.contains("              <cCT>" + chave.mid(35, 8) + "</cCT>"));
    EXPECT_TRUE(l.contains("              <cDV>" + chave.right(1) + "</cDV>"));
    EXPECT_TRUE(l.contains("              <dhEmi>2026-05-12T14:05:09-03:00</dhEmi>"));
    EXPECT_TRUE(l.contains("                   <CPF>12345678909</CPF>"));  // the taker's, 11 digits
    const qsizetype fimEmit = l.indexOf("         </enderEmit>");
    ASSERT_GT(fimEmit, 0);
    EXPECT_EQ(l[fimEmit + 1], "         <CRT>3</CRT>");
    EXPECT_EQ(l[fimEmit + 2], "    </emit>");
    EXPECT_TRUE(l.contains("         </enderReme></rem>"));
    // The QR Code's group follows infCte, where the monitor's signature will follow it.
    EXPECT_EQ(l[l.size() - 6], "    </infCte>");
    EXPECT_EQ(l[l.size() - 5], "    <infCTeSupl>");
    EXPECT_EQ(l[l.size() - 4], "         <qrCodCTe>https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?chCTe=" + chave +
                                   "&amp;tpAmb=1</qrCodCTe>");
    EXPECT_EQ(l[l.size() - 3], "    </infCTeSupl>");
    EXPECT_EQ(l[l.size() - 2], "    </CTe>");
    EXPECT_EQ(l.last(), "");  // every line ends in CR LF

    // Daylight saving of any value other than "0" writes -02:00.
    for (const char* verao : {"1", "", "x"}) {
        p.horarioVerao = verao;
        EXPECT_TRUE(QString::fromUtf8(*cte::MontaXmlCte(*inst.banco(), *inst.cte(), p, nullptr))
                        .contains("<dhEmi>2026-05-12T14:05:09-02:00</dhEmi>"));
    }
}

TEST_F(CteXml, DestinoDeCadaModoESubstituicao)
{
    const QString chave = inst.conhecimentoCompleto("3");
    const QString temp = inst.programa() + "Temp";
    QDir(temp).removeRecursively();
    auto r = gera(pedido("3", "S"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.caminho, temp + "/" + chave + "-cte.xml");
    EXPECT_TRUE(fs::FileExists(r.caminho));
    r = gera(pedido("3", "R"));
    EXPECT_EQ(r.caminho, inst.pastas.validar + chave + "-cte.xml");
    EXPECT_EQ(r.pastaMes, inst.pastas.autorizados + "052026");
    // Written twice: the later request replaces the earlier one.
    ASSERT_TRUE(text::WriteFileAtomic(inst.pastas.envio + chave + "-cte.xml", "antigo"));
    r = gera(pedido("3", "N"));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(MdfeXmlInstall::Le(r.caminho).startsWith("<?xml"));
    EXPECT_FALSE(gera(pedido("3", "X")).ok);
    const auto falta = gera(pedido("99"));
    EXPECT_FALSE(falta.ok);
    EXPECT_EQ(falta.erro, "Erro! CTe inexistente!");
}

TEST_F(CteXml, RecusasNaoDeixamArquivo)
{
    struct Recusa {
        const char* nome;
        QVariantMap colunas;
        int referenciados;
        bool carga;
        QString anulacao;
        QString mensagem;
    };
    const std::vector<Recusa> casos{
        {"tomador vazio", {{"tpreceb", ""}}, 0, true, {}, "Opção de tomador ainda não desenvolvida!"},
        {"tomador desconhecido", {{"tpreceb", "3 - Expedidor"}}, 0, true, {}, "Opção de tomador ainda não desenvolvida!"},
        {"CST sem grupo", {{"Cst", "20"}}, 0, true, {}, "CST 20 Ainda não configurado!"},
        {"CST com brancos", {{"Cst", " 00"}}, 0, true, {}, "CST  00 Ainda não configurado!"},
        {"normal sem carga", {}, 0, false, {}, "Erro! Informe a carga do CT-e (\"Salvar\" da carga, na aba de serviços) antes de emiti-lo."},
        {"complemento sem CT-e", {{"finems", "1"}}, 0, true, {}, {}},
        {"complemento de dois CT-e", {{"finems", "1"}}, 2, true, {}, {}},
        // Layout 4.00 has no annulment CT-e, with or without its declaration date.
        {"anulação", {{"finems", "3 - CTe Anulação Valores"}}, 1, true, "15/03/2024", cte::MensagemSemAnulacao()},
        {"finalidade desconhecida", {{"finems", "2"}}, 1, true, {}, "Erro! Finalidade do CT-e (\"2\") desconhecida!"},
        {"valor acima de 12 dígitos", {{"VrCte", 1e12}}, 0, true, {}, {}},
        {"chave curta", {{"Chave", "3526"}}, 0, true, {}, {}},
        // A party or a place without its municipality code, or with one no municipality has.
        {"remetente sem Cód.IBGE", {{"cdmunrem", ""}}, 0, true, {},
         "Erro! CT-e: campo Cód.IBGE do município do remetente não informado: o leiaute pede 7 dígitos, os 2 "
         "primeiros o código da UF. Corrija e gere o XML novamente."},
        {"destinatário com Cód.IBGE curto", {{"cdmundest", "410690"}}, 0, true, {},
         "Erro! CT-e: campo Cód.IBGE do município do destinatário inválido (\"410690\"): o leiaute pede 7 dígitos, "
         "os 2 primeiros o código da UF. Corrija e gere o XML novamente."},
        {"tomador com Cód.IBGE de UF inexistente", {{"tpreceb", "2 - Outros"}, {"cdmunToma", "9906902"}}, 0, true, {},
         "Erro! CT-e: campo Cód.IBGE do município do tomador inválido (\"9906902\"): o leiaute pede 7 dígitos, os 2 "
         "primeiros o código da UF. Corrija e gere o XML novamente."},
        {"início do frete sem código", {{"nmcidini", "SAO PAULO"}}, 0, true, {}, {}},
    };
    int numero = 10;
    for (const Recusa& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        inst.conhecimentoCompleto(nr, c.colunas, c.carga);
        for (int i = 0; i < c.referenciados; ++i)
            inst.linhaCte("CteCompl", {{"serie", "1"}, {"ctenr", nr}, {"Chave", CteXmlInstall::ChaveCte("900")}});
        auto p = pedido(nr);
        p.dataAnulacao = c.anulacao;
        const auto r = gera(p);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.erro.isEmpty());
        if (!c.mensagem.isEmpty()) {
            EXPECT_EQ(r.erro, c.mensagem);
        }
    }
    // Nothing at all reached the send folder, not even a temporary name.
    EXPECT_TRUE(QDir(inst.pastas.envio).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Layout 4.00 carries the issuer's tax regime (emit/CRT): each code of the company's register is
// written; a company without one is refused, naming where to give it, and nothing is written.
TEST_F(CteXml, RegimeTributarioDaEmpresa)
{
    const std::pair<const char*, const char*> casos[] = {
        {"1 - Simples Nacional", "1"}, {"2 - Simples Nacional - excesso de sublimite de receita bruta", "2"},
        {"3 - Regime Normal", "3"},    {"4 - MEI", "4"},
        {"", ""},                      {"5", ""},
    };
    QStringList arquivos;
    int numero = 60;
    for (const auto& [crt, escrito] : casos) {
        SCOPED_TRACE(crt);
        inst.banco()->Execute("update empresa set Crt = ?", {QString::fromUtf8(crt)});
        const QString nr = QString::number(++numero);
        inst.conhecimentoCompleto(nr);
        const auto r = gera(pedido(nr));
        if (!*escrito) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.erro, QString::fromUtf8("Erro! Informe o regime tributário (CRT) da empresa no cadastro da "
                                                "empresa: o CT-e o exige."));
            EXPECT_FALSE(fs::FileExists(r.caminho));
            continue;
        }
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        EXPECT_TRUE(LinhasDe(r.caminho).contains(QString("         <CRT>%1</CRT>").arg(escrito)));
        arquivos << r.caminho;
    }
    EXPECT_TRUE(xsdcheck::Valida(arquivos));
}
