// The state registration of every party of a CT-e (209, 210, 419, 448) and of the MDF-e's
// issuer (209), against the check its state publishes: a registration of its state goes, ISENTO
// goes, one with a digit changed is refused naming the party's box, the number and the state,
// and nothing reaches the monitor's folder.
#include "cte_xml_apoio.h"

#include "nfe/regras_pedido.h"
#include "platform/fs.h"
#include "platform/xml.h"
#include "support/xsd_check.h"

namespace {

QString Doc(const QString& tag, const QString& v)
{
    return "<" + tag + ">" + v + "</" + tag + ">";
}

// A party's group with its registration and its address's state.
QString Parte(const QString& grupo, const QString& ender, const QString& ie, const QString& uf)
{
    return "<" + grupo + ">" + Doc("IE", ie) + "<" + ender + ">" + Doc("UF", uf) + "</" + ender + "></" + grupo + ">";
}

// The CT-e of series 1 and the number given, written in production, normal emission.
cte::ResultadoCte GeraCte(CteXmlInstall& inst, const QString& numero)
{
    cte::PedidoCte p;
    p.serie = "1";
    p.numero = numero;
    p.modo = "N";
    p.ambiente = "1";
    p.horarioVerao = "0";
    p.agora = QTime(10, 0, 0);
    return cte::GeraXmlCte(*inst.banco(), *inst.cte(), p);
}

}  // namespace

TEST(RegrasInscricoesTransporte, CadaParteContraASuaUf)
{
    auto cte = [](const QString& corpo) { return ("<CTe><infCte>" + corpo + "</infCte></CTe>").toUtf8(); };
    auto mdfe = [](const QString& corpo) { return ("<MDFe><infMDFe>" + corpo + "</infMDFe></MDFe>").toUtf8(); };
    const struct {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;  // empty: kept
    } casos[] = {
        {"todas certas",
         cte(Parte("emit", "enderEmit", "110042490114", "SP") + Parte("rem", "enderReme", "ISENTO", "SP") +
             Parte("dest", "enderDest", "1234567850", "PR") + Parte("toma4", "enderToma", "0623079040081", "MG")),
         {}},
        {"209 emitente do CT-e", cte(Parte("emit", "enderEmit", "110042490115", "SP")),
         {"110042490115", "\"Inscr.Estadual\" do cadastro da empresa", "UF SP", "dígito verificador", "Regra 209"}},
        {"419 remetente", cte(Parte("rem", "enderReme", "123456789012", "SP")), {"\"Insc.Est.\" do Remetente", "Regra 419"}},
        {"210 destinatario", cte(Parte("dest", "enderDest", "1234567851", "PR")), {"\"Insc.Est.\" do Destinatário", "UF PR", "Regra 210"}},
        {"448 tomador", cte(Parte("toma4", "enderToma", "110042490114", "PR")), {"\"Insc.Est.\" do Tomador", "as de PR têm 10", "Regra 448"}},
        {"destinatario no exterior", cte(Parte("dest", "enderDest", "123", "EX")), {}},
        {"emitente do MDF-e", mdfe(Parte("emit", "enderEmit", "111222330446", "SP")), {}},
        {"209 emitente do MDF-e", mdfe(Parte("emit", "enderEmit", "111222333444", "SP")),
         {"(111222333444)", "cadastro da empresa", "Regra 209"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString r = nfe::RecusaRegras(c.pedido);
        if (c.recusa.isEmpty()) {
            EXPECT_TRUE(r.isEmpty()) << r.toStdString();
            continue;
        }
        for (const QString& t : c.recusa)
            EXPECT_TRUE(r.contains(t)) << r.toStdString() << " / " << t.toStdString();
    }
}

// Through the CT-e writer: a sender's registration stored with a wrong digit stops the request
// before the monitor's folder; the right one goes.
TEST(RegrasInscricoesTransporte, CteComARemetenteDoCadastro)
{
    Var.Ambiente = "1";
    CteXmlInstall inst;
    auto gera = [&inst](const QString& numero) { return GeraCte(inst, numero); };
    inst.conhecimentoCompleto("1", {{"rgrem", "110.042.490.115"}});
    const auto recusado = gera("1");
    EXPECT_FALSE(recusado.ok);
    EXPECT_TRUE(recusado.erro.contains("\"Insc.Est.\" do Remetente") && recusado.erro.contains("Regra 419")) << recusado.erro.toStdString();
    EXPECT_FALSE(fs::FileExists(recusado.caminho));
    inst.conhecimentoCompleto("2", {{"rgrem", "110.042.490.114"}});
    const auto certo = gera("2");
    EXPECT_TRUE(certo.ok) << certo.erro.toStdString();
}

// Through the CT-e writer: SP's rural producer as the sender (SINTEGRA's example) goes out as the
// 12 digits after its P, which 419 and 481 take; a taker's registration typed without its
// leading zero goes out at its state's length; a sender whose CNPJ has letters goes out as its 14
// characters, which the CT-e 4.00 layout takes.
TEST(RegrasInscricoesTransporte, CteComProdutorRuralRegistroCurtoECnpjDeLetras)
{
    Var.Ambiente = "1";
    CteXmlInstall inst;
    auto gera = [&inst](const QString& numero) { return GeraCte(inst, numero); };
    // Sender and taker the same rural producer of SP, contributor (indIEToma 1).
    inst.conhecimentoCompleto("1", {{"rgrem", "P-01100424.3/002"}, {"tpreceb", "0 - Remetente"}});
    const auto rural = gera("1");
    ASSERT_TRUE(rural.ok) << rural.erro.toStdString();
    xml::Document doc;
    ASSERT_TRUE(doc.LoadFile(fs::Resolve(rural.caminho)));
    EXPECT_EQ(doc.SelectSingleNode("//*[local-name()='rem']/*[local-name()='IE']").text(), "011004243002");

    // BA's taker typed without its leading zero.
    inst.conhecimentoCompleto("2", {{"rgtoma", "12345663"}, {"ufToma", "BA"}, {"cdmunToma", "2927408"},
                                    {"tpreceb", "2 - Outros"}});
    const auto curta = gera("2");
    ASSERT_TRUE(curta.ok) << curta.erro.toStdString();
    ASSERT_TRUE(doc.LoadFile(fs::Resolve(curta.caminho)));
    EXPECT_EQ(doc.SelectSingleNode("//*[local-name()='toma4']/*[local-name()='IE']").text(), "012345663");

    inst.conhecimentoCompleto("3", {{"CpfRem", "12.ABC.345/01DE-35"}});
    const auto letras = gera("3");
    ASSERT_TRUE(letras.ok) << letras.erro.toStdString();
    ASSERT_TRUE(doc.LoadFile(fs::Resolve(letras.caminho)));
    EXPECT_EQ(doc.SelectSingleNode("//*[local-name()='rem']/*[local-name()='CNPJ']").text(), "12ABC34501DE35");
    EXPECT_TRUE(xsdcheck::Valida({rural.caminho, curta.caminho, letras.caminho}));
}
