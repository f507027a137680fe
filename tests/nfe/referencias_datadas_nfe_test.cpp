// The writer and the references the authority closed from a day: a paper note (refNF) and a
// producer's note (refNFP) stored with an invoice are written on a note issued before the
// environment's day (05/10/2026 in production, 01/09/2026 in homologation) and left out of one
// issued on that day or later; a return left with no other
// reference is refused saying why.
#include "geraxml_fixture.h"
#include "invoice/vigencia_tributos.h"
#include "nfe/regras_pedido.h"

namespace geraxml_teste {

struct ReferenciasDatadasNfe : NotaXml {
    // The invoice issued on that day, the clock on it, with a model 1 note, a producer's note
    // and (comNfe) an NF-e's key among its references.
    void notaDoDia(const QDate& dia, const char* finalidade, bool comNfe)
    {
        for (const char* t : {"nf_dados", "nf_corpo", "nfref"})
            sql(QString("delete from ") + t);
        tela.txtemis = finalidade;
        // From the end of PIS and COFINS the item carries neither, as its taxes are computed that day.
        const bool contribui = saida::PisCofinsEmVigor(dia);
        cabecalho({{"finemis", QString(finalidade).left(1).toInt()}, {"vpis", contribui ? 1.65 : 0.0},
                   {"vcofins", contribui ? 7.6 : 0.0}});
        Colunas linha{{"cfop", QString(finalidade).startsWith("4") ? "5202" : "5102"}};
        if (!contribui)
            linha = junta(linha, {{"cstpis", "08"}, {"cstcf", "08"}, {"PPIS", 0}, {"PCOFINS", 0}, {"pis", 0},
                                  {"cofins", 0}});
        item(linha);
        emitidaEm(dia);
        auto ref = [this](const Colunas& c) { insere("nfref", junta({{"nrnf", "27"}, {"serienf", "1"}}, c)); };
        ref({{"modelo", "1"}, {"uf", "35"}, {"dt", "2609"}, {"cpf", "11222333000181"}, {"serie", "1"}, {"nf", "10"}});
        ref({{"modelo", "04"}, {"uf", "35"}, {"dt", "2609"}, {"cpf", "52998224725"}, {"inscest", "ISENTO"}, {"serie", "0"},
             {"nf", "5"}});
        if (comNfe) {
            const QString c = QStringLiteral("35260911222333000181550010000001231000000120");
            ref({{"modelo", "55"}, {"Chave", c.left(43) + QString::number(saida::DigitoVerificadorChave(c.left(43)))}});
        }
    }
};

TEST_F(ReferenciasDatadasNfe, GeradorNaoEscreveRefNFNemRefNFP)
{
    struct Caso {
        QDate dia;
        bool escritas;
    };
    // Each environment from its own day: production from 05/10/2026, homologation from 01/09/2026.
    struct Ambiente {
        const char* ini;
        QDate primeiro;
    };
    for (const Ambiente& a : {Ambiente{"1 - Producao", QDate(2026, 10, 5)}, Ambiente{"2 - Homologacao", QDate(2026, 9, 1)}}) {
        inst.escreveDados("ambiente.ini", {a.ini});
        for (const Caso& c : {Caso{a.primeiro.addDays(-1), true}, Caso{a.primeiro, false}, Caso{QDate(2027, 1, 4), false}}) {
            SCOPED_TRACE(std::string(a.ini) + " " + c.dia.toString(Qt::ISODate).toStdString());
            notaDoDia(c.dia, "1 - Normal", true);
            geraOk(c.dia.toString(Qt::ISODate));
            EXPECT_EQ(conta("//NFref/refNF"), c.escritas ? 1 : 0);
            EXPECT_EQ(conta("//NFref/refNFP"), c.escritas ? 1 : 0);
            EXPECT_EQ(conta("//NFref/refNFe"), 1);
            // The rows stay with the invoice: an older note written again keeps them.
            EXPECT_EQ(inst.banco()->Scalar("select count(*) from nfref").toInt(), 3);
        }
        // A return whose only references the authority no longer takes: refused naming the rule
        // and the environment's day.
        notaDoDia(a.primeiro, "4 - Devolução", false);
        recusado({"nota fiscal de produtor", a.primeiro.toString("dd/MM/yyyy"), "Regra 682"});
    }
    confereGuardados();
}

}  // namespace geraxml_teste
