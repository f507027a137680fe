// One complete request, line by line: every group at the column the layout of the request
// file gives it. The fixture was checked against the schema and the columns of each group.
#include "geraxml_fixture.h"

namespace geraxml_teste {

namespace {

// The directory macro must expand to a string literal, since it is joined to the path at compile
// time.
QString Fixture(const QString& nome) { return QStringLiteral(NORDELIX_SOURCE_DIR "/tests/nfe/fixtures/geraxml/") + nome; }

TEST_F(NotaXml, CompleteRequestLineByLine)
{
    inst.escreveDados("ambiente.ini", {"1 - Producao"});
    sql("update empresa set inscmun = '998877', cnae = '4751201'");
    // The 255 is 250 of products plus 5 of IPI, leaving out the 150 of services; the instalment,
    // the payment and the screen total below repeat it.
    cabecalho({{"tipofrete", "0 - Remeten"}, {"nmtra", "TRANSPORTES RAPIDO LTDA"}, {"cpftra", "11222333000181"},
               {"rgtra", "110042490114"}, {"ruatra", "RUA A, 10"}, {"cidadetra", "CAMPINAS"}, {"uftra", "SP"},
               {"placa", "ABC1D23"}, {"ufplaca", "SP"}, {"qtdev", "2"}, {"especie", "CAIXA"}, {"pl", "10.000"},
               {"pb", "11.500"}, {"vrtlprod", 250}, {"vrtlsrv", 150}, {"vriss", 7.5}, {"vripi", 5}, {"vrnf", 255}});
    // The rates add up: 13.45 + 18 = 31.45.
    item({{"ipi", 5}, {"vripi", 5}, {"pfcp", 2}, {"vfcp", 2}, {"vrimp", 31.45}, {"pIbtFed", 13.45},
          {"pIbtEstado", 18}, {"peribt", 31.45}, {"infocompl", "LOTE 7"}, {"cest", "1234567"}});
    // Both values come from the 150 of services: 0.65 % is 0.975, rounded to 0.98, and 3 % is
    // 4.50.
    servico({{"NrItemNF", 2}, {"pis", 0.98}, {"PPIS", 0.65}, {"cofins", 4.5}, {"PCOFINS", 3}});
    insere("nfref", {{"nrnf", "27"}, {"serienf", "1"}, {"modelo", "55"},
                     {"Chave", "35240112345678000195550010000000011000000019"}});
    insere("faturas", {{"nfnr", "27"}, {"serie", "1"}, {"fatnr", "27A"}, {"dtv", "2027-01-12"}, {"valor", 255}});
    insere("Nf_MP", {{"NfNr", "27"}, {"Serie", "1"}, {"cdmp", "15"}, {"vrmp", 255}});
    Var.UsaCest = "1";
    tela.txtVrNF = "R$ 255,00";
    tela.txtMsgPed = "PEDIDO 778";
    geraOk("completa");
    QFile f(Fixture("nota_completa.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The fixture must keep its CRLF endings: saved with bare LF it would come back as a single
    // line.
    const QStringList esperadas = QString::fromUtf8(f.readAll()).split("\r\n");
    const QStringList l = linhas();
    // Stops at the first difference, as one inserted line would shift all that follow.
    for (int i = 0; i < std::min(l.size(), esperadas.size()); ++i)
        ASSERT_EQ(l[i], esperadas[i]) << "line " << i + 1;
    // Catches lines missing or left over at the end, which the loop never reaches.
    EXPECT_EQ(l.size(), esperadas.size());
    confereGuardados();
}

}  // namespace

}  // namespace geraxml_teste
