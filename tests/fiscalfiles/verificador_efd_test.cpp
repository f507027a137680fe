// The EFD checker itself: a small file right by the layouts passes, and each fault the
// validators refuse, put into that file one at a time, is named.
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/verificador_efd.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The check each EFD file the system writes goes through: the general rules every EFD layout
// shares and the guide's own.
QStringList Confere(const QByteArray& bytes, verificaefd::Arquivo tipo)
{
    return conferencia::Confere(
        tipo == verificaefd::Arquivo::BlocoK ? conferencia::Tipo::BlocoK : conferencia::Tipo::Contribuicoes, bytes);
}

const QString kChave = "35240312345678000195550010000000101000000015";
// The keys of numbers 11 and 13 of the same issuer and series.
const QString kChave11 = "35240312345678000195550010000000111000000012";
const QString kChave13 = "35240312345678000195550010000000131000000017";

// Block 9 counted here from the lines before it.
QStringList ComBloco9Contado(QStringList l)
{
    QHash<QString, int> conta;
    QStringList ordem;
    l << "|9001|0|";
    for (const QString& x : l) {
        const QString c = x.mid(1, 4);
        if (!conta.contains(c))
            ordem << c;
        ++conta[c];
    }
    const int antes = int(l.size()) - 1;
    for (const QString& c : ordem)
        l << QString("|9900|%1|%2|").arg(c).arg(conta[c]);
    const int r = int(ordem.size());
    l << "|9900|9990|1|" << "|9900|9999|1|" << QString("|9900|9900|%1|").arg(r + 3)
      << QString("|9990|%1|").arg(r + 6) << QString("|9999|%1|").arg(antes + r + 6);
    return l;
}

QStringList ArquivoCertoContribuicoes()
{
    return {
        "|0000|006|0|||01032024|31032024|EMPRESA|12345678000195|SP|3550308||00|2|",
        "|0001|0|",
        "|0100|JOSE|12345678909|1SP1||01310100|AV|1||B|11||x@y.com|3550308|",
        "|0110|1|1|1||",
        "|0140|E1|EMPRESA|12345678000195|SP|110042490114|3550308|||",
        "|0150|1|CLIENTE|1058|11444777000161||110042490114|3509007||RUA|10||C|",
        "|0190|UN|UNIDADE|",
        "|0200|P1|PROD|||UN|00|73181500||73||18|",
        "|0400|5102|VENDA|",
        "|0450|1|TEXTO|",
        "|0990|11|",
        "|A001|1|",
        "|A990|2|",
        "|C001|0|",
        "|C010|12345678000195|2|",
        "|C100|1|0|1|55|00|1|10|" + kChave +
            "|10032024|10032024|100,00|0|0,00|0,00|150,00|9|0,00|0,00|0,00|100,00|18,00|0,00|0,00|0,00|1,65|7,60|0,00|0,00|",
        "|C110|1|TEXTO|",
        "|C170|1|P1||1|UN|100,00|0,00|0|000|5102|5102|100,00|18,00|18,00|0,00|18,00|0,00|0|53|999|0,00|0,00|0,00|01|"
        "100,00|1,65|||1,65|01|100,00|7,60|||7,60||",
        "|C170|2|P1||1|UN|50,00|0,00|1|000|5102|5102|0,00|0,00|0,00|0,00|0,00|0,00|0|53|999|0,00|0,00|0,00|04|"
        "0,00|0,00|||0,00|04|0,00|0,00|||0,00||",
        "|C100|1|0||55|02|1|11|" + kChave11 + "|||||||||||||||||||||",
        "|C100|1|0||55|05|1|12||||||||||||||||||||||",
        "|C990|9|",
        "|D001|1|",
        "|D990|2|",
        "|F001|1|",
        "|F990|2|",
        "|I001|1|",
        "|I990|2|",
        "|M001|0|",
        "|M200|1,65|0,00|0,00|1,65|0,00|0,00|1,65|0,00|0,00|0,00|0,00|1,65|",
        "|M205|08|691201|1,65|",
        "|M210|01|100,00|100,00|0,00|0,00|100,00|1,6500|||1,65|0,00|0,00|0,00|0,00|1,65|",
        "|M400|04|50,00|||",
        "|M410|101|50,00|||",
        "|M600|7,60|0,00|0,00|7,60|0,00|0,00|7,60|0,00|0,00|0,00|0,00|7,60|",
        "|M605|08|585601|7,60|",
        "|M610|01|100,00|100,00|0,00|0,00|100,00|7,6000|||7,60|0,00|0,00|0,00|0,00|7,60|",
        "|M800|04|50,00|||",
        "|M810|101|50,00|||",
        "|M990|12|",
        "|P001|1|",
        "|P990|2|",
        "|1001|1|",
        "|1990|2|",
    };
}

QByteArray BytesCrLf(const QStringList& l)
{
    return (l.join("\r\n") + "\r\n").toLatin1();
}

QStringList TrocaTrecho(QStringList l, const QString& de, const QString& para)
{
    for (QString& x : l)
        if (x.contains(de)) {
            x.replace(de, para);
            return l;
        }
    ADD_FAILURE() << "sem " << de.toStdString();
    return l;
}

bool TemErro(const QStringList& erros, const QString& trecho)
{
    for (const QString& e : erros)
        if (e.contains(trecho))
            return true;
    return false;
}

// The small file under the given method of sharing common credits, with the 0111 line after
// the register that starts with depois, block 0 counted with it.
QStringList ComReceitaBruta(QStringList l, const QString& r0111, const QString& metodo, const QString& depois)
{
    l = TrocaTrecho(TrocaTrecho(l, "|0110|1|1|1||", "|0110|1|" + metodo + "|1||"), "|0990|11|", "|0990|12|");
    for (qsizetype i = 0; i < l.size(); ++i)
        if (l[i].startsWith(depois)) {
            l.insert(i + 1, r0111);
            break;
        }
    return l;
}

TEST(VerificadorEfd, ArquivoCertoPassa)
{
    // With a second establishment: the guide's 0140 is one per establishment, not one a file.
    {
        QStringList l = ArquivoCertoContribuicoes();
        l.insert(l.indexOf("|0990|11|"), "|0140|E2|EMPRESA FILIAL|12345678000276|SP|110042490114|3550308|||");
        EXPECT_EQ(Confere(BytesCrLf(ComBloco9Contado(TrocaTrecho(l, "|0990|11|", "|0990|12|"))),
                          verificaefd::Arquivo::Contribuicoes),
                  QStringList());
    }
    // And under the proportional method, with its 0111.
    EXPECT_EQ(Confere(BytesCrLf(ComBloco9Contado(ComReceitaBruta(
                                            ArquivoCertoContribuicoes(), "|0111|100,00|50,00|0,00|0,00|150,00|", "2",
                                            "|0110|"))),
                                        verificaefd::Arquivo::Contribuicoes),
              QStringList());
    EXPECT_EQ(Confere(BytesCrLf(ComBloco9Contado(ArquivoCertoContribuicoes())), verificaefd::Arquivo::Contribuicoes),
              QStringList());
}

TEST(VerificadorEfd, CadaFalhaEApontada)
{
    struct Caso {
        const char* nome;
        std::function<QStringList(QStringList)> estraga;  // before block 9 is counted
        const char* erro;
    };
    const Caso casos[] = {
        {"0110 sem IND_REG_CUM", [](QStringList l) { return TrocaTrecho(l, "|0110|1|1|1||", "|0110|1|1|1|"); },
         "3 campos, o leiaute tem 4"},
        {"cumulativo sem o critério", [](QStringList l) { return TrocaTrecho(l, "|0110|1|1|1||", "|0110|2||1||"); },
         "IND_REG_CUM"},
        // The fields the guide's "Obrig." column requires, left empty.
        {"0000 sem TIPO_ESCRIT", [](QStringList l) { return TrocaTrecho(l, "|0000|006|0|", "|0000|006||"); },
         "linha 1 0000: campo 03 obrigatório vazio"},
        // A value that starts with a code is not that code.
        {"TIPO_ESCRIT 00", [](QStringList l) { return TrocaTrecho(l, "|0000|006|0|", "|0000|006|00|"); },
         "TIPO_ESCRIT 00"},
        {"0000 sem IND_ATIV", [](QStringList l) { return TrocaTrecho(l, "||00|2|", "||00||"); },
         "0000: campo 14 obrigatório vazio"},
        {"0000 sem UF", [](QStringList l) { return TrocaTrecho(l, "|12345678000195|SP|3550308||00|", "|12345678000195||3550308||00|"); },
         "0000: campo 10 obrigatório vazio"},
        {"0110 sem COD_INC_TRIB", [](QStringList l) { return TrocaTrecho(l, "|0110|1|1|1||", "|0110||1|1||"); },
         "0110: campo 02 obrigatório vazio"},
        {"não cumulativo sem o método", [](QStringList l) { return TrocaTrecho(l, "|0110|1|1|1||", "|0110|1||1||"); },
         "IND_APRO_CRED"},
        {"0150 sem nome", [](QStringList l) { return TrocaTrecho(l, "|0150|1|CLIENTE|", "|0150|1||"); },
         "0150: campo 03 obrigatório vazio"},
        {"C170 sem CST do PIS", [](QStringList l) { return TrocaTrecho(l, "|0,00|0,00|0,00|01|100,00|1,65|", "|0,00|0,00|0,00||100,00|1,65|"); },
         "C170: campo 25 obrigatório vazio"},
        {"M205 sem código", [](QStringList l) { return TrocaTrecho(l, "|M205|08|691201|", "|M205|08||"); },
         "M205: campo 03 obrigatório vazio"},
        {"M410 sem NAT_REC", [](QStringList l) { return TrocaTrecho(l, "|M410|101|", "|M410||"); },
         "M410: campo 02 obrigatório vazio"},
        {"versão antiga", [](QStringList l) { return TrocaTrecho(l, "|0000|006|", "|0000|003|"); },
         "versão 003; o período pede 006"},
        {"sem bloco I",
         [](QStringList l) {
             l.removeAll("|I001|1|");
             l.removeAll("|I990|2|");
             return l;
         },
         "o arquivo não tem o bloco I: o leiaute pede todos os blocos, cada um aberto pelo seu I001 e fechado pelo seu "
         "I990"},
        {"sem M200",
         [](QStringList l) {
             l.removeIf([](const QString& x) { return x.startsWith("|M2"); });
             return TrocaTrecho(l, "|M990|12|", "|M990|9|");
         },
         "o arquivo não tem o registro M200, que o leiaute exige em todo arquivo"},
        {"cancelada com data", [](QStringList l) { return TrocaTrecho(l, kChave11 + "||||", kChave11 + "|10032024|||"); },
         "registro C100: DT_DOC \"10032024\" preenchido num documento de situação 02"},
        {"inutilizada com chave", [](QStringList l) { return TrocaTrecho(l, "|05|1|12||", "|05|1|12|" + kChave + "|"); },
         "numeração inutilizada com chave"},
        {"PIS sem bater", [](QStringList l) { return TrocaTrecho(l, "|01|100,00|1,65|||1,65|", "|01|100,00|1,65|||0,00|"); },
         "PIS: base 100,00 x alíquota 1,65"},
        {"monofásico com valor", [](QStringList l) { return TrocaTrecho(l, "|04|0,00|0,00|||0,00|04|", "|04|0,00|0,00|||1,00|04|"); },
         "CST do PIS 04 sem contribuição"},
        {"IND_MOV fora", [](QStringList l) { return TrocaTrecho(l, "|50,00|0,00|1|000|", "|50,00|0,00|2|000|"); },
         "IND_MOV 2"},
        {"unidade sem 0190", [](QStringList l) { return TrocaTrecho(l, "|P1|PROD|||UN|", "|P1|PROD|||KG|"); },
         "registro 0200: UNID_INV \"KG\" não declarado em nenhum registro 0190"},
        {"texto de 7", [](QStringList l) { return TrocaTrecho(TrocaTrecho(l, "|0450|1|", "|0450|1234567|"), "|C110|1|", "|C110|1234567|"); },
         "fora de 1 a 6 caracteres"},
        {"texto repetido",
         [](QStringList l) {
             l.insert(l.indexOf("|0990|11|"), "|0450|1|OUTRO|");
             return TrocaTrecho(l, "|0990|11|", "|0990|12|");
         },
         "registro 0450: COD_INF \"1\" repetido(s) no arquivo: já na linha 10"},
        {"IE ISENTO", [](QStringList l) { return TrocaTrecho(l, "|11444777000161||110042490114|", "|11444777000161||ISENTO|"); },
         "registro 0150: IE \"ISENTO\" não é só de dígitos"},
        {"IND_PGTO 9", [](QStringList l) { return TrocaTrecho(l, "|100,00|0|0,00|", "|100,00|9|0,00|"); }, "IND_PGTO 9"},
        {"CNPJ errado", [](QStringList l) { return TrocaTrecho(l, "|1058|11444777000161|", "|1058|11444777000162|"); },
         "registro 0150: CNPJ \"11444777000162\" não é um CNPJ: os dígitos verificadores não conferem"},
        {"CNPJ com máscara", [](QStringList l) { return TrocaTrecho(l, "|C010|12345678000195|", "|C010|12.345.678/0001-95|"); },
         "fora da forma J"},
        // The general rules every EFD file shares: the numbers by their check digits, the tables,
        // the occurrence of each register.
        {"CNPJ do 0000 errado", [](QStringList l) { return TrocaTrecho(l, "|EMPRESA|12345678000195|SP|", "|EMPRESA|12345678000196|SP|"); },
         "linha 1, registro 0000: CNPJ \"12345678000196\" não é um CNPJ"},
        {"CPF do contabilista errado", [](QStringList l) { return TrocaTrecho(l, "|JOSE|12345678909|", "|JOSE|12345678900|"); },
         "registro 0100: CPF \"12345678900\" não é um CPF"},
        {"CNPJ do estabelecimento errado", [](QStringList l) { return TrocaTrecho(l, "|0140|E1|EMPRESA|12345678000195|", "|0140|E1|EMPRESA|12345678000196|"); },
         "registro 0140: CNPJ \"12345678000196\" não é um CNPJ"},
        {"IE do estabelecimento errada", [](QStringList l) { return TrocaTrecho(l, "|SP|110042490114|3550308|||", "|SP|110042490115|3550308|||"); },
         "registro 0140: IE \"110042490115\" não é uma inscrição estadual de SP"},
        {"município do estabelecimento de outra UF", [](QStringList l) { return TrocaTrecho(l, "|SP|110042490114|3550308|||", "|SP|110042490114|3304557|||"); },
         "registro 0140: COD_MUN \"3304557\" é de RJ, não da UF SP"},
        {"CNPJ do C010 errado", [](QStringList l) { return TrocaTrecho(l, "|C010|12345678000195|", "|C010|12345678000196|"); },
         "registro C010: CNPJ \"12345678000196\" não é um CNPJ"},
        {"país fora da tabela", [](QStringList l) { return TrocaTrecho(l, "|CLIENTE|1058|", "|CLIENTE|00001|"); },
         "registro 0150: COD_PAIS \"00001\" não é um código de país da tabela do BACEN"},
        {"0110 duas vezes",
         [](QStringList l) {
             l.insert(l.indexOf("|0110|1|1|1||") + 1, "|0110|1|1|1||");
             return TrocaTrecho(l, "|0990|11|", "|0990|12|");
         },
         "linha 5, registro 0110: um segundo registro 0110 no arquivo: já na linha 4, e o leiaute admite um só"},
        {"C990 errado", [](QStringList l) { return TrocaTrecho(l, "|C990|9|", "|C990|8|"); }, "registro C990: QTD_LIN \"8\" não é o total de 9 linhas do bloco"},
        {"documento sem itens",
         [](QStringList l) {
             l.removeIf([](const QString& x) { return x.startsWith("|C170|"); });
             return TrocaTrecho(l, "|C990|9|", "|C990|7|");
         },
         "sem nenhum C170"},
        {"M210 sem bater com os itens", [](QStringList l) { return TrocaTrecho(l, "|M210|01|100,00|100,00|", "|M210|01|90,00|100,00|"); },
         "M210 do código 01"},
        {"M400 sem bater", [](QStringList l) { return TrocaTrecho(TrocaTrecho(l, "|M400|04|50,00|", "|M400|04|40,00|"), "|M410|101|50,00|", "|M410|101|40,00|"); },
         "M400 do CST 04"},
        {"M410 sem natureza", [](QStringList l) { return TrocaTrecho(l, "|M410|101|", "|M410||"); },
         "M410: natureza da receita (NAT_REC) \"\" fora de 3 caracteres"},
        {"M810 com natureza de 2", [](QStringList l) { return TrocaTrecho(l, "|M810|101|", "|M810|10|"); },
         "M810: natureza da receita (NAT_REC) \"10\" fora de 3 caracteres"},
        {"M410 sem somar o M400",
         [](QStringList l) {
             l = TrocaTrecho(l, "|M410|101|50,00|||", "|M410|101|30,00|||");
             l.insert(l.indexOf("|M410|101|30,00|||") + 1, "|M410|102|19,99|||");
             return TrocaTrecho(l, "|M990|12|", "|M990|13|");
         },
         "total diferente da soma dos detalhes"},
        {"natureza repetida",
         [](QStringList l) {
             l = TrocaTrecho(l, "|M410|101|50,00|||", "|M410|101|30,00|||");
             l.insert(l.indexOf("|M410|101|30,00|||") + 1, "|M410|101|20,00|||");
             return TrocaTrecho(l, "|M990|12|", "|M990|13|");
         },
         "registro M410: NAT_REC, COD_CTA e DESC_COMPL \"101||\" repetido(s) sob o mesmo M400"},
        {"0100 sem contador", [](QStringList l) { return TrocaTrecho(l, "|0100|JOSE|12345678909|1SP1|", "|0100| ||1SP1|"); },
         "campo obrigatório NOME vazio"},
        {"0100 sem CRC", [](QStringList l) { return TrocaTrecho(l, "|0100|JOSE|12345678909|1SP1|", "|0100|JOSE|12345678909||"); },
         "campo obrigatório CRC vazio"},
        {"M200 sem somar", [](QStringList l) { return TrocaTrecho(l, "|M200|1,65|", "|M200|1,60|"); }, "contribuição não cumulativa 1,60"},
        {"fora da hierarquia",
         [](QStringList l) {
             const QString c170 = l.takeAt(l.indexOf("|C110|1|TEXTO|") + 1);
             l.insert(l.indexOf("|C010|12345678000195|2|") + 1, c170);
             return l;
         },
         "fora da hierarquia"},
        {"data impossível", [](QStringList l) { return TrocaTrecho(l, "|10032024|10032024|", "|31022024|10032024|"); },
         "\"31022024\" fora da forma D"},
        {"ponto decimal", [](QStringList l) { return TrocaTrecho(l, "|10032024|100,00|", "|10032024|100.00|"); },
         "\"100.00\" fora da forma V"},
        {"indicador 0 em bloco vazio", [](QStringList l) { return TrocaTrecho(l, "|D001|1|", "|D001|0|"); },
         "bloco D: IND_MOV \"0\" (com dados) num bloco sem registros"},
        {"IPI de saída numa entrada", [](QStringList l) { return TrocaTrecho(l, "|C100|1|0|1|", "|C100|0|0|1|"); },
         "CST do IPI 53 numa entrada"},
        {"participante sem 0150", [](QStringList l) { return TrocaTrecho(l, "|C100|1|0|1|", "|C100|1|0|9|"); },
         "registro C100: COD_PART \"9\" não declarado em nenhum registro 0150"},
        {"exterior com município",
         [](QStringList l) {
             l.insert(l.indexOf("|0190|UN|UNIDADE|"), "|0150|2|FOREIGN LTD|2496||||9999999|||||");
             return TrocaTrecho(l, "|0990|11|", "|0990|12|");
         },
         "registro 0150: COD_MUN \"9999999\" num participante do exterior (COD_PAIS 2496): o leiaute o deixa vazio"},
        {"rateio proporcional sem 0111", [](QStringList l) { return TrocaTrecho(l, "|0110|1|1|1||", "|0110|1|2|1||"); },
         "rateio proporcional (IND_APRO_CRED 2) sem o 0111"},
        {"0111 sem rateio proporcional",
         [](QStringList l) { return ComReceitaBruta(l, "|0111|100,00|50,00|0,00|0,00|150,00|", "1", "|0110|"); },
         "0111 sem o rateio proporcional (IND_APRO_CRED 1)"},
        {"0111 sem somar",
         [](QStringList l) { return ComReceitaBruta(l, "|0111|100,00|50,00|0,00|0,00|150,01|", "2", "|0110|"); },
         "receita bruta total diferente da soma das parcelas"},
        {"0111 contra as saídas",
         [](QStringList l) { return ComReceitaBruta(l, "|0111|150,00|0,00|0,00|0,00|150,00|", "2", "|0110|"); },
         "campo 3: 0,00; as saídas dão 50.00"},
        {"0111 fora do 0110",
         [](QStringList l) { return ComReceitaBruta(l, "|0111|100,00|50,00|0,00|0,00|150,00|", "2", "|0140|"); },
         "registro 0111: fora da hierarquia do leiaute: o registro fica sob um 0110, e aqui vem sob o 0140"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList erros =
            Confere(BytesCrLf(ComBloco9Contado(c.estraga(ArquivoCertoContribuicoes()))), verificaefd::Arquivo::Contribuicoes);
        EXPECT_TRUE(TemErro(erros, QString::fromUtf8(c.erro))) << erros.join("\n").toStdString();
    }
}

TEST(VerificadorEfd, Bloco9EFormaDasLinhas)
{
    const QStringList certo = ComBloco9Contado(ArquivoCertoContribuicoes());
    struct Caso {
        const char* nome;
        QByteArray bytes;
        const char* erro;
    };
    QStringList errado9999 = certo;
    errado9999.last() = "|9999|1|";
    QStringList errado9900 = certo;
    errado9900[errado9900.indexOf("|9900|C170|2|")] = "|9900|C170|3|";
    const Caso casos[] = {
        {"9999", BytesCrLf(errado9999), "registro 9999: QTD_LIN \"1\" não é o total de 92 linhas do arquivo"},
        {"9900", BytesCrLf(errado9900), "registro 9900: QTD_REG_BLC \"3\" do registro C170; o arquivo tem 2"},
        {"LF sozinho", certo.join("\n").toLatin1() + "\n", "CR LF"},
        {"sem barra final", BytesCrLf(TrocaTrecho(certo, "|0001|0|", "|0001|0")), "não começa e termina"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList erros = Confere(c.bytes, verificaefd::Arquivo::Contribuicoes);
        EXPECT_TRUE(TemErro(erros, QString::fromUtf8(c.erro))) << erros.join("\n").toStdString();
    }
}

TEST(VerificadorEfd, BlocoK)
{
    const QStringList certo = {"|0000|018|0|01032024|31032024|LOJA|12345678000195||SP|110042490114|3550308|||A|1|",
                               "|0001|0|", "|K001|0|", "|K010|2|", "|K100|01032024|31032024|",
                               "|K200|31032024|A1|0,00|0||", "|K200|31032024|B2|12,50|0||", "|K990|6|"};
    EXPECT_EQ(Confere(BytesCrLf(certo), verificaefd::Arquivo::BlocoK), QStringList());
    struct Caso {
        const char* nome;
        QStringList linhas;
        const char* erro;
    };
    const Caso casos[] = {
        {"negativo", TrocaTrecho(certo, "|B2|12,50|", "|B2|-1,50|"), "vazia ou negativa"},
        {"K200 sem quantidade", TrocaTrecho(certo, "|B2|12,50|", "|B2||"), "K200: campo 04 obrigatório vazio"},
        {"0000 sem inscrição estadual", TrocaTrecho(certo, "|SP|110042490114|", "|SP||"), "0000: campo 10 obrigatório vazio"},
        {"0000 sem nome", TrocaTrecho(certo, "|LOJA|", "||"), "0000: campo 06 obrigatório vazio"},
        {"0000 sem CNPJ nem CPF", TrocaTrecho(certo, "|12345678000195||", "|||"), "CNPJ e CPF"},
        {"0000 sem perfil", TrocaTrecho(certo, "|||A|1|", "||||1|"), "0000: campo 14 obrigatório vazio"},
        {"CNPJ com máscara", TrocaTrecho(certo, "|12345678000195|", "|12.345.678/0001-95|"), "fora da forma J"},
        {"versão de 2018", TrocaTrecho(certo, "|0000|018|", "|0000|012|"), "COD_VER 012 não vale em DT_FIN 31032024: o período pede a versão 018"},
        {"K990", TrocaTrecho(certo, "|K990|6|", "|K990|4|"), "registro K990: QTD_LIN \"4\" não é o total de 6 linhas do bloco"},
        {"data do estoque", TrocaTrecho(certo, "|K200|31032024|A1|", "|K200|30032024|A1|"), "data do estoque"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList erros = Confere(BytesCrLf(c.linhas), verificaefd::Arquivo::BlocoK);
        EXPECT_TRUE(TemErro(erros, QString::fromUtf8(c.erro))) << erros.join("\n").toStdString();
    }
}

// Block K's layout (K010) from layout "017" (2023): a K001 with data is followed by its K010, whose
// IND_TP_LEIAUTE is one of the guide's three; the stock balances' layout (2) admits K100, K200 and
// K280 alone. The periods of K100 cover 0000's, and K280 corrects an earlier period's stock, one
// quantity of the two, its party when the stock is another's. A layout before "017" has no K010.
// Each fault is named by its line; the file the program writes, and the guide's variants of it,
// pass.
TEST(VerificadorEfd, BlocoKTipoDeLeiauteEEstoques)
{
    const QString k0000 = "|0000|018|0|01032024|31032024|LOJA|12345678000195||SP|110042490114|3550308|||A|1|";
    struct Caso {
        const char* nome;
        QStringList bloco;  // the block's lines after K001
        const char* erro;   // "" when the file passes
    };
    const Caso casos[] = {
        {"o arquivo do programa", {"|K010|2|", "|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||"}, ""},
        {"sem o K010", {"|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||"},
         "linha 3 K001: IND_MOV 0 (bloco com dados) sem o K010 logo depois: o Guia Prático EFD ICMS/IPI (registro K010) "
         "o pede a partir do leiaute 017"},
        {"K010 depois do K100", {"|K100|01032024|31032024|", "|K010|2|", "|K200|31032024|A1|3,00|0||"},
         "linha 3 K001: IND_MOV 0 (bloco com dados) sem o K010 logo depois"},
        {"K010 3", {"|K010|3|", "|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||"},
         "linha 4 K010: IND_TP_LEIAUTE \"3\" fora da tabela do leiaute"},
        {"K010 vazio", {"|K010||", "|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||"},
         "linha 4 K010: campo 02 obrigatório vazio"},
        {"dois K010", {"|K010|2|", "|K010|2|", "|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||"},
         "linha 5, registro K010: um segundo registro K010 no arquivo"},
        {"K010 dos saldos com um K230", {"|K010|2|", "|K100|01032024|31032024|", "|K230|||OP1|A1|1,000|"},
         "linha 6 K230: registro K230 num bloco K de IND_TP_LEIAUTE 2 (leiaute restrito aos saldos de estoque)"},
        {"K010 simplificado", {"|K010|0|", "|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||"}, ""},
        {"K010 completo", {"|K010|1|", "|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||"}, ""},
        {"K100 sem o fim do mês", {"|K010|2|", "|K100|01032024|30032024|", "|K200|30032024|A1|3,00|0||"},
         "linha 5 K100: o último período termina em 30032024, antes de DT_FIN do 0000 (31032024)"},
        {"dois K100 com um dia de fora",
         {"|K010|2|", "|K100|01032024|14032024|", "|K200|14032024|A1|3,00|0||", "|K100|16032024|31032024|",
          "|K200|31032024|A1|2,00|0||"},
         "linha 7 K100: o período de 16032024 a 31032024 deixa de fora os dias de 15032024 a 15032024"},
        {"dois K100 que se sobrepõem",
         {"|K010|2|", "|K100|01032024|15032024|", "|K200|15032024|A1|3,00|0||", "|K100|15032024|31032024|",
          "|K200|31032024|A1|2,00|0||"},
         "linha 7 K100: o período de 15032024 a 31032024 sobrepõe o da linha 5"},
        {"dois K100 do mês",
         {"|K010|2|", "|K100|01032024|15032024|", "|K200|15032024|A1|3,00|0||", "|K100|16032024|31032024|",
          "|K200|31032024|A1|2,00|0||"},
         ""},
        {"K280 de fevereiro", {"|K010|2|", "|K100|01032024|31032024|", "|K280|29022024|A1|1,000||0||"}, ""},
        {"K280 do próprio mês", {"|K010|2|", "|K100|01032024|31032024|", "|K280|01032024|A1|1,000||0||"},
         "linha 6 K280: DT_EST 01032024 não é anterior a DT_INI do 0000 (01032024)"},
        {"K280 com as duas correções", {"|K010|2|", "|K100|01032024|31032024|", "|K280|29022024|A1|1,000|2,000|0||"},
         "linha 6 K280: QTD_COR_POS \"1,000\" e QTD_COR_NEG \"2,000\""},
        {"K280 sem correção", {"|K010|2|", "|K100|01032024|31032024|", "|K280|29022024|A1|||0||"},
         "linha 6 K280: QTD_COR_POS \"\" e QTD_COR_NEG \"\""},
        {"K280 de terceiros sem participante", {"|K010|2|", "|K100|01032024|31032024|", "|K280|29022024|A1||1,000|2||"},
         "linha 6 K280: IND_EST 2 sem o participante"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList l = QStringList{k0000, "|0001|0|", "|K001|0|"} + c.bloco +
                              QStringList{QString("|K990|%1|").arg(c.bloco.size() + 2)};
        const QStringList erros = Confere(BytesCrLf(l), verificaefd::Arquivo::BlocoK);
        if (*c.erro)
            EXPECT_TRUE(TemErro(erros, QString::fromUtf8(c.erro))) << erros.join("\n").toStdString();
        else
            EXPECT_EQ(erros, QStringList());
    }
    // Before 2023 the layout has no K010, and its block K none.
    const QString k2022 = "|0000|016|0|01032022|31032022|LOJA|12345678000195||SP|110042490114|3550308|||A|1|";
    EXPECT_EQ(Confere(BytesCrLf({k2022, "|0001|0|", "|K001|0|", "|K100|01032022|31032022|", "|K200|31032022|A1|3,00|0||",
                                 "|K990|4|"}),
                      verificaefd::Arquivo::BlocoK),
              QStringList());
    EXPECT_TRUE(TemErro(Confere(BytesCrLf({k2022, "|0001|0|", "|K001|0|", "|K010|2|", "|K100|01032022|31032022|",
                                           "|K200|31032022|A1|3,00|0||", "|K990|5|"}),
                                verificaefd::Arquivo::BlocoK),
                        QString::fromUtf8("linha 4 K010: K010 no leiaute 016: o registro existe a partir do leiaute 017")));
}

// The guide's key of K200 is the day, the item, the kind of possession and the party: one item
// may be held in each way, and by each party, once under one K100; a repeated key is refused.
TEST(VerificadorEfd, ChaveDoK200PeloGuia)
{
    const QString k0000 = "|0000|018|0|01032024|31032024|LOJA|12345678000195||SP|110042490114|3550308|||A|1|";
    struct Caso {
        const char* nome;
        QStringList k200;  // the block's lines after K001
        const char* erro;  // "" when the file passes
    };
    const Caso casos[] = {
        {"o mesmo item em posse própria e com terceiros",
         {"|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||", "|K200|31032024|A1|2,00|1|F1|"}, ""},
        {"o mesmo item de terceiros, de duas partes",
         {"|K100|01032024|31032024|", "|K200|31032024|A1|3,00|2|F1|", "|K200|31032024|A1|2,00|2|F2|"}, ""},
        {"o mesmo item em posse própria e de terceiros",
         {"|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||", "|K200|31032024|A1|2,00|2|F1|"}, ""},
        // Two periods of the month (a stock taken mid-month): each its own stock of the item.
        {"o mesmo item sob dois K100",
         {"|K100|01032024|15032024|", "|K200|15032024|A1|3,00|0||", "|K100|16032024|31032024|",
          "|K200|31032024|A1|2,00|0||"},
         ""},
        {"o mesmo item em posse própria duas vezes",
         {"|K100|01032024|31032024|", "|K200|31032024|A1|3,00|0||", "|K200|31032024|A1|2,00|0||"},
         "linha 7, registro K200: DT_EST, COD_ITEM, IND_EST e COD_PART \"31032024|A1|0|\" repetido(s) sob o mesmo "
         "K100 (linha 5): já na linha 6"},
        {"o mesmo item da mesma parte duas vezes",
         {"|K100|01032024|31032024|", "|K200|31032024|A1|3,00|1|F1|", "|K200|31032024|B2|1,00|0||",
          "|K200|31032024|A1|2,00|1|F1|"},
         "linha 8, registro K200: DT_EST, COD_ITEM, IND_EST e COD_PART \"31032024|A1|1|F1\" repetido(s)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList l = QStringList{k0000, "|0001|0|", "|K001|0|", "|K010|2|"} + c.k200 +
                              QStringList{QString("|K990|%1|").arg(c.k200.size() + 3)};
        const QStringList erros = Confere(BytesCrLf(l), verificaefd::Arquivo::BlocoK);
        if (*c.erro)
            EXPECT_TRUE(TemErro(erros, QString::fromUtf8(c.erro))) << erros.join("\n").toStdString();
        else
            EXPECT_EQ(erros, QStringList());
    }
}

// Block 0's tables of the EFD-Contribuições hold one register per code: each repeated is refused,
// naming the code and the line of the first.
TEST(VerificadorEfd, TabelasDoBloco0UmCodigoCada)
{
    for (const char* linha : {"|0150|1|CLIENTE|1058|11444777000161||110042490114|3509007||RUA|10||C|", "|0190|UN|UNIDADE|",
                              "|0200|P1|PROD|||UN|00|73181500||73||18|", "|0400|5102|VENDA|"}) {
        SCOPED_TRACE(linha);
        QStringList l = ArquivoCertoContribuicoes();
        const qsizetype primeira = l.indexOf(QString::fromUtf8(linha));
        ASSERT_GE(primeira, 0);
        l.insert(primeira + 1, QString::fromUtf8(linha));
        l = TrocaTrecho(l, "|0990|11|", "|0990|12|");
        const QString reg = QString::fromUtf8(linha).mid(1, 4), codigo = QString::fromUtf8(linha).section('|', 2, 2);
        const QStringList erros = Confere(BytesCrLf(ComBloco9Contado(l)), verificaefd::Arquivo::Contribuicoes);
        EXPECT_TRUE(TemErro(erros, QString("linha %1, registro %2: ").arg(primeira + 2).arg(reg)))
            << erros.join("\n").toStdString();
        EXPECT_TRUE(TemErro(erros, QString("\"%1\" repetido(s) no arquivo: já na linha %2").arg(codigo).arg(primeira + 1)))
            << erros.join("\n").toStdString();
    }
}

// The file above with a customer's return of 40,00 received under 50: a credit of the
// non-cumulative regime, discounted from the contribution.
QStringList ArquivoComCredito()
{
    QStringList l = ArquivoCertoContribuicoes();
    l.insert(l.indexOf("|0400|5102|VENDA|") + 1, "|0400|1202|DEVOLUCAO|");
    l = TrocaTrecho(l, "|0990|11|", "|0990|12|");
    const int c990 = int(l.indexOf("|C990|9|"));
    l.insert(c990, "|C100|0|0|1|55|00|1|13|" + kChave13 +
                       "|10032024|10032024|40,00|0|0,00|0,00|40,00|9|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,66|3,04|0,00|0,00|");
    l.insert(c990 + 1, "|C170|1|P1||1|UN|40,00|0,00|0|000|1202|1202|0,00|0,00|0,00|0,00|0,00|0,00|0|03|999|0,00|0,00|0,00|"
                       "50|40,00|1,65|||0,66|50|40,00|7,60|||3,04||");
    l = TrocaTrecho(l, "|C990|9|", "|C990|11|");
    l.insert(l.indexOf("|M001|0|") + 1, "|M100|101|0|40,00|1,6500|||0,66|0,00|0,00|0,00|0,66|0|0,66|0,00|");
    l.insert(l.indexOf("|M001|0|") + 2, "|M105|12|50|40,00|0,00|40,00|40,00||||");
    l = TrocaTrecho(l, "|M200|1,65|0,00|0,00|1,65|0,00|0,00|1,65|0,00|0,00|0,00|0,00|1,65|",
                    "|M200|1,65|0,66|0,00|0,99|0,00|0,00|0,99|0,00|0,00|0,00|0,00|0,99|");
    l = TrocaTrecho(l, "|M205|08|691201|1,65|", "|M205|08|691201|0,99|");
    l.insert(l.indexOf("|M800|04|50,00|||") - 3, "|M500|101|0|40,00|7,6000|||3,04|0,00|0,00|0,00|3,04|0|3,04|0,00|");
    l.insert(l.indexOf("|M800|04|50,00|||") - 3, "|M505|12|50|40,00|0,00|40,00|40,00||||");
    l = TrocaTrecho(l, "|M600|7,60|0,00|0,00|7,60|0,00|0,00|7,60|0,00|0,00|0,00|0,00|7,60|",
                    "|M600|7,60|3,04|0,00|4,56|0,00|0,00|4,56|0,00|0,00|0,00|0,00|4,56|");
    l = TrocaTrecho(l, "|M605|08|585601|7,60|", "|M605|08|585601|4,56|");
    return TrocaTrecho(l, "|M990|12|", "|M990|16|");
}

// The same return under the cumulative regime (under 98): no credit; it comes off the base.
QStringList ArquivoCumulativoComDevolucao()
{
    QStringList l = ArquivoComCredito();
    l.removeIf([](const QString& x) { return x.startsWith("|M100|") || x.startsWith("|M105|") || x.startsWith("|M500|") || x.startsWith("|M505|"); });
    l = TrocaTrecho(l, "|0110|1|1|1||", "|0110|2||1|9|");
    l = TrocaTrecho(l, "|0,00|0|03|999|0,00|0,00|0,00|50|40,00|1,65|||0,66|50|", "|0,00|0|03|999|0,00|0,00|0,00|98|40,00|1,65|||0,66|98|");
    l = TrocaTrecho(l, "|M200|1,65|0,66|0,00|0,99|0,00|0,00|0,99|0,00|0,00|0,00|0,00|0,99|",
                    "|M200|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,99|0,00|0,00|0,99|0,99|");
    l = TrocaTrecho(l, "|M205|08|691201|0,99|", "|M205|12|810902|0,99|");
    l = TrocaTrecho(l, "|M210|01|100,00|100,00|0,00|0,00|100,00|1,6500|||1,65|0,00|0,00|0,00|0,00|1,65|",
                    "|M210|51|100,00|100,00|0,00|40,00|60,00|1,6500|||0,99|0,00|0,00|0,00|0,00|0,99|");
    l.insert(l.indexOf("|M400|04|50,00|||"), "|M215|0|40,00|02||Devolucoes de vendas|31032024||12345678000195||");
    l = TrocaTrecho(l, "|M600|7,60|3,04|0,00|4,56|0,00|0,00|4,56|0,00|0,00|0,00|0,00|4,56|",
                    "|M600|0,00|0,00|0,00|0,00|0,00|0,00|0,00|4,56|0,00|0,00|4,56|4,56|");
    l = TrocaTrecho(l, "|M605|08|585601|4,56|", "|M605|12|217201|4,56|");
    l = TrocaTrecho(l, "|M610|01|100,00|100,00|0,00|0,00|100,00|7,6000|||7,60|0,00|0,00|0,00|0,00|7,60|",
                    "|M610|51|100,00|100,00|0,00|40,00|60,00|7,6000|||4,56|0,00|0,00|0,00|0,00|4,56|");
    l.insert(l.indexOf("|M800|04|50,00|||"), "|M615|0|40,00|02||Devolucoes de vendas|31032024||12345678000195||");
    return TrocaTrecho(l, "|M990|16|", "|M990|14|");
}

TEST(VerificadorEfd, CreditosDevolucoesERecibo)
{
    for (const auto& certo : {ArquivoComCredito(), ArquivoCumulativoComDevolucao()})
        EXPECT_EQ(Confere(BytesCrLf(ComBloco9Contado(certo)), verificaefd::Arquivo::Contribuicoes),
                  QStringList());
    struct Caso {
        const char* nome;
        std::function<QStringList()> arquivo;
        const char* erro;
    };
    const QString m105 = "|M105|12|50|40,00|0,00|40,00|40,00||||";
    const QString recibo = "12.34.56.78.90.AB.CD.EF.12.34.56.78.90.12";
    const Caso casos[] = {
        {"crédito sem bater com as entradas", [&] { return TrocaTrecho(ArquivoComCredito(), m105, "|M105|12|50|40,00|0,00|40,00|30,00||||"); },
         "os itens de entrada dão 40.00"},
        {"M100 sem somar os M105", [&] { return TrocaTrecho(ArquivoComCredito(), m105, "|M105|12|50|40,00|0,00|40,00|30,00||||"); },
         "base 40,00; os M105 somam 30.00"},
        {"crédito descontado fora do M200", [] { return TrocaTrecho(ArquivoComCredito(), "|M200|1,65|0,66|", "|M200|1,65|0,00|"); },
         "crédito descontado 0,00; os M100 descontam 0.66"},
        {"indicador 0 com saldo", [] { return TrocaTrecho(ArquivoComCredito(), "|0,66|0|0,66|0,00|", "|0,66|0|0,50|0,16|"); },
         "indicador 0 sem descontar todo"},
        {"saldo sem bater", [] { return TrocaTrecho(ArquivoComCredito(), "|0,66|0|0,66|0,00|", "|0,66|1|0,50|0,00|"); },
         "saldo diferente do disponível"},
        {"desconto maior que a contribuição",
         [] { return TrocaTrecho(ArquivoComCredito(), "|M200|1,65|0,66|0,00|0,99|", "|M200|0,50|0,66|0,00|-0,16|"); },
         "créditos descontados maiores que a contribuição"},
        {"alíquota básica trocada", [] { return TrocaTrecho(ArquivoComCredito(), "|M100|101|0|40,00|1,6500|||0,66|", "|M100|101|0|40,00|2,1000|||0,84|"); },
         "crédito de alíquota básica a 2,1000"},
        {"CST de outro tipo de crédito", [&] { return TrocaTrecho(ArquivoComCredito(), m105, "|M105|12|51|40,00|0,00|40,00|40,00||||"); },
         "CST 51 sob o crédito 101"},
        {"devolução fora da natureza 12", [&] { return TrocaTrecho(ArquivoComCredito(), m105, "|M105|01|50|40,00|0,00|40,00|40,00||||"); },
         "(natureza 12): 0.00; os itens dão 40.00"},
        {"natureza 13 sem descrição", [&] { return TrocaTrecho(ArquivoComCredito(), m105, "|M105|13|50|40,00|0,00|40,00|40,00||||"); },
         "natureza 13 sem a descrição"},
        {"crédito no cumulativo", [] { return TrocaTrecho(ArquivoComCredito(), "|0110|1|1|1||", "|0110|2||1|9|"); },
         "crédito no regime exclusivamente cumulativo"},
        {"M205 de outro campo", [] { return TrocaTrecho(ArquivoComCredito(), "|M205|08|", "|M205|09|"); }, "com o campo 09"},
        {"devolução fora da base",
         [] {
             QStringList l = TrocaTrecho(ArquivoCumulativoComDevolucao(), "|M210|51|100,00|100,00|0,00|40,00|60,00|1,6500|||0,99|",
                                         "|M210|51|100,00|100,00|0,00|0,00|100,00|1,6500|||1,65|");
             l.removeIf([](const QString& x) { return x.startsWith("|M215|"); });
             return TrocaTrecho(l, "|M990|14|", "|M990|13|");
         },
         "devoluções de vendas de 40.00; M215 reduz a base em 0.00"},
        {"M215 sem somar", [] { return TrocaTrecho(ArquivoCumulativoComDevolucao(), "|M215|0|40,00|", "|M215|0|30,00|"); },
         "ajustes da base diferentes da soma dos M215"},
        {"M615 de outro estabelecimento",
         [] { return TrocaTrecho(ArquivoCumulativoComDevolucao(), "|31032024||12345678000195||", "|31032024||11444777000161||"); },
         "fora do da escrituração"},
        {"retificadora sem recibo", [] { return TrocaTrecho(ArquivoCertoContribuicoes(), "|0000|006|0|||", "|0000|006|1|||"); },
         "retificadora sem o recibo"},
        {"recibo curto",
         [&] { return TrocaTrecho(ArquivoCertoContribuicoes(), "|0000|006|0|||", "|0000|006|1||" + recibo.left(38) + "|"); },
         "retificadora sem o recibo"},
        {"original com recibo",
         [&] { return TrocaTrecho(ArquivoCertoContribuicoes(), "|0000|006|0|||", "|0000|006|0||" + recibo + "|"); },
         "original com recibo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList erros =
            Confere(BytesCrLf(ComBloco9Contado(c.arquivo())), verificaefd::Arquivo::Contribuicoes);
        EXPECT_TRUE(TemErro(erros, QString::fromUtf8(c.erro))) << erros.join("\n").toStdString();
    }
}

}  // namespace

// Under deferral (CST x51) the item's ICMS is the ICMS due: from nothing (all deferred) to base x
// rate (nothing deferred), never above it nor below nothing; any other CST keeps base x rate to
// the cent.
TEST(VerificadorEfd, IcmsDiferidoVaiDeZeroABaseVezesAliquota)
{
    struct Caso {
        const char* cst;
        const char* icms;
        bool passa;
    };
    const Caso casos[] = {
        {"051", "12,00", true},  {"051", "0,00", true},   {"051", "18,00", true}, {"051", "18,01", true},
        {"151", "6,67", true},   {"051", "18,02", false}, {"051", "-0,01", false}, {"000", "12,00", false},
        {"020", "0,00", false},  {"090", "17,98", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.cst) + " " + c.icms);
        const QStringList l = TrocaTrecho(ArquivoCertoContribuicoes(), "|0|000|5102|5102|100,00|18,00|18,00|",
                                          QString("|0|%1|5102|5102|100,00|18,00|%2|").arg(c.cst, c.icms));
        const QStringList erros =
            Confere(BytesCrLf(ComBloco9Contado(l)), verificaefd::Arquivo::Contribuicoes);
        EXPECT_EQ(TemErro(erros, "ICMS"), !c.passa) << erros.join("\n").toStdString();
    }
}

namespace {

// The file with credit above, its incoming invoice an import of the company's own issue from
// the foreign participant under 3102 (goods for resale, an imported credit), with or without
// the C120 of its declaration.
QStringList ArquivoComImportacao(bool comDeclaracao)
{
    QStringList l = ArquivoComCredito();
    l = TrocaTrecho(l, "|0400|1202|DEVOLUCAO|", "|0400|3102|COMPRA DO EXTERIOR|");
    // Bought from the supplier abroad, whom block 0 declares.
    l.insert(l.indexOf("|0190|UN|UNIDADE|"), "|0150|2|FOREIGN LTD|2496||||||||||");
    l = TrocaTrecho(l, "|0990|12|", "|0990|13|");
    l = TrocaTrecho(l, "|C100|0|0|1|55|00|1|13|", "|C100|0|0|2|55|00|1|13|");
    l = TrocaTrecho(l, "|000|1202|1202|", "|000|3102|3102|");
    for (const char* r : {"M100", "M500"})
        l = TrocaTrecho(l, QString("|%1|101|").arg(r), QString("|%1|108|").arg(r));
    for (const char* r : {"M105", "M505"})
        l = TrocaTrecho(l, QString("|%1|12|50|").arg(r), QString("|%1|01|50|").arg(r));
    if (comDeclaracao) {
        l.insert(l.indexOf("|C100|0|0|2|55|00|1|13|" + kChave13 +
                           "|10032024|10032024|40,00|0|0,00|0,00|40,00|9|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,66|3,04|0,00|0,00|") +
                     1,
                 "|C120|0|2412345678|0,66|3,04||");
        l = TrocaTrecho(l, "|C990|11|", "|C990|12|");
    }
    return l;
}

// The import above cleared under the two declarations given (C120 lines from COD_DOC_IMP on).
QStringList ArquivoComDuasDeclaracoes(const QString& primeira, const QString& segunda)
{
    QStringList l = TrocaTrecho(ArquivoComImportacao(true), "|C120|0|2412345678|0,66|3,04||", "|C120|" + primeira);
    l.insert(l.indexOf("|C120|" + primeira) + 1, "|C120|" + segunda);
    return TrocaTrecho(l, "|C990|12|", "|C990|13|");
}

// The first item taxed by its unit, 10 units at 0,1650 and 0,7600 a unit, its month worked out
// by quantity.
QStringList ArquivoPorUnidade()
{
    QStringList l = ArquivoCertoContribuicoes();
    l = TrocaTrecho(l, "|01|100,00|1,65|||1,65|01|100,00|7,60|||7,60||", "|03|||10,000|0,1650|1,65|03|||10,000|0,7600|7,60||");
    l = TrocaTrecho(l, "|M210|01|100,00|100,00|0,00|0,00|100,00|1,6500|||1,65|",
                    "|M210|03|100,00|0,00|0,00|0,00|0,00||10,000|0,1650|1,65|");
    return TrocaTrecho(l, "|M610|01|100,00|100,00|0,00|0,00|100,00|7,6000|||7,60|",
                       "|M610|03|100,00|0,00|0,00|0,00|0,00||10,000|0,7600|7,60|");
}

// Block A with one cancelled service document issued on the given day.
QStringList ArquivoComServicoDe(const QString& dia)
{
    QStringList l = TrocaTrecho(ArquivoCertoContribuicoes(), "|A001|1|", "|A001|0|");
    l.insert(l.indexOf("|A001|0|") + 1, "|A010|12345678000195|");
    l.insert(l.indexOf("|A010|12345678000195|") + 1,
             "|A100|1|0|1|02|1||20||" + dia + "||0,00|0|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|");
    return TrocaTrecho(l, "|A990|2|", "|A990|4|");
}

}  // namespace

// What the guides refuse, planted one at a time in a file that passes, and the edges beside
// each that pass: the name of 0000 at the guide's 100 characters, a service document up to the
// period's last day, an import with credit and its declaration, an item taxed by its unit
// judged by quantity x rate, the own key of the establishment and not of another branch of the
// same company; block K's quantities of three decimals and a registration of right check digits.
// The guide's rules on the declarations of an import with credit: what the C120 of one document
// declare as paid is what its items with credit carry, shared in any way among the declarations
// (not repeated in each); no two of them with the same declaration and the same drawback act.
TEST(VerificadorEfd, DeclaracoesDaImportacaoSomamOPagoSemRepetir)
{
    struct Caso {
        const char *primeira, *segunda;
        const char* erro;  // "" when the file passes
    };
    const Caso casos[] = {
        {"0|2412345678|0,30|1,40||", "0|2412345679|0,36|1,64||", ""},
        {"0|2412345678|0,65|3,03||", "1|2412345679|0,01|0,01||", ""},
        {"0|2412345678|0,66|3,04||", "0|2412345679|0,66|3,04||",
         "C100: os C120 declaram 1,32 de PIS pago na importação; os C170 da importação com crédito (CFOP 3 e CST 50 a 56) "
         "somam 0,66"},
        {"0|2412345678|0,66|3,04||", "0|2412345679|0,00|0,01||", "os C120 declaram 3,05 de COFINS"},
        {"0|2412345678|0,30|1,40||", "0|2412345678|0,36|1,64||",
         "registro C120: NUM_DOC_IMP e NUM_ACDRAW \"2412345678|\" repetido(s) sob o mesmo C100"},
        {"0|2412345678|0,30|1,40|20240000001|", "0|2412345678|0,36|1,64|20240000002|", ""},
        {"0|2412345678|0,30|1,40|20240000001|", "0|2412345678|0,36|1,64|20240000001|",
         "registro C120: NUM_DOC_IMP e NUM_ACDRAW \"2412345678|20240000001\" repetido(s) sob o mesmo C100"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.primeira) + " / " + c.segunda);
        const QStringList erros = Confere(
            BytesCrLf(ComBloco9Contado(ArquivoComDuasDeclaracoes(c.primeira, c.segunda))),
            verificaefd::Arquivo::Contribuicoes);
        if (*c.erro)
            EXPECT_TRUE(TemErro(erros, QString::fromUtf8(c.erro))) << erros.join("\n").toStdString();
        else
            EXPECT_EQ(erros, QStringList());
    }
    // Every code with credit asks for the declaration; the entries without credit do not.
    for (const char* cst : {"50", "51", "52", "53", "54", "55", "56", "60", "70", "98"}) {
        SCOPED_TRACE(cst);
        const QStringList l = TrocaTrecho(ArquivoComImportacao(false), "|0,00|50|40,00|1,65|||0,66|50|",
                                          QString("|0,00|%1|40,00|1,65|||0,66|%1|").arg(cst));
        const QStringList erros =
            Confere(BytesCrLf(ComBloco9Contado(l)), verificaefd::Arquivo::Contribuicoes);
        EXPECT_EQ(TemErro(erros, "sem o C120 da declaração de importação"), QString(cst) < "57")
            << erros.join("\n").toStdString();
    }
}

TEST(VerificadorEfd, PlantasQueOGuiaRecusaEBordasQuePassam)
{
    const QString nome100 = QString(100, 'E');
    // The NF-e number 10 of the company's branch 0002, the same root: a key of another issuer.
    const QString chaveFilial = "35240312345678000276550010000000101000000018";
    struct Caso {
        const char* nome;
        std::function<QStringList()> arquivo;
        verificaefd::Arquivo tipo;
        const char* erro;  // "" when the file passes
    };
    const auto contrib = verificaefd::Arquivo::Contribuicoes;
    const QStringList blocoK = {"|0000|018|0|01032024|31032024|LOJA|12345678000195||SP|110042490114|3550308|||A|1|",
                                "|0001|0|", "|K001|0|", "|K010|2|", "|K100|01032024|31032024|",
                                "|K200|31032024|A1|0,00|0||", "|K200|31032024|B2|12,500|0||", "|K990|6|"};
    const Caso casos[] = {
        {"NOME de 100", [&] { return TrocaTrecho(ArquivoCertoContribuicoes(), "|EMPRESA|1234", "|" + nome100 + "|1234"); },
         contrib, ""},
        {"NOME de 101", [&] { return TrocaTrecho(ArquivoCertoContribuicoes(), "|EMPRESA|1234", "|" + nome100 + "E|1234"); },
         contrib, "NOME \"EEEE"},
        {"A100 no último dia", [] { return ArquivoComServicoDe("31032024"); }, contrib, ""},
        {"A100 depois do período", [] { return ArquivoComServicoDe("01042024"); }, contrib,
         "A100: data do documento (DT_DOC 01042024) depois do fim do período"},
        {"importação com o C120", [] { return ArquivoComImportacao(true); }, contrib, ""},
        {"importação com crédito sem o C120", [] { return ArquivoComImportacao(false); }, contrib,
         "C100: importação com crédito (C170 de CFOP 3 e CST 50 a 56) sem o C120"},
        {"C120 de código fora da tabela",
         [] { return TrocaTrecho(ArquivoComImportacao(true), "|C120|0|", "|C120|3|"); }, contrib, "COD_DOC_IMP \"3\""},
        {"por unidade", [] { return ArquivoPorUnidade(); }, contrib, ""},
        {"por unidade sem bater no item",
         [] { return TrocaTrecho(ArquivoPorUnidade(), "|03|||10,000|0,1650|1,65|", "|03|||10,000|0,1650|1,60|"); }, contrib,
         "PIS: quantidade 10,000 x alíquota por unidade 0,1650 não dá o valor 1,60"},
        {"M210 por unidade sem bater",
         [] { return TrocaTrecho(ArquivoPorUnidade(), "|M210|03|100,00|0,00|0,00|0,00|0,00||10,000|", "|M210|03|100,00|0,00|0,00|0,00|0,00||9,000|"); },
         contrib, "M210: quantidade 9,000 x alíquota por unidade 0,1650 não dá o valor 1,65"},
        {"M610 com as duas alíquotas",
         [] { return TrocaTrecho(ArquivoPorUnidade(), "|0,00||10,000|0,7600|", "|0,00|7,6000|10,000|0,7600|"); }, contrib,
         "M610: alíquota em percentual (7,6000) e por unidade (0,7600) na mesma linha"},
        {"chave de outra filial na emissão própria",
         [&] { return TrocaTrecho(ArquivoCertoContribuicoes(), kChave, chaveFilial); }, contrib,
         "é de um documento emitido por 12345678000276, não pelo estabelecimento"},
        {"K200 de três casas", [&] { return blocoK; }, verificaefd::Arquivo::BlocoK, ""},
        {"K200 de quatro casas", [&] { return TrocaTrecho(blocoK, "|B2|12,500|", "|B2|12,5000|"); },
         verificaefd::Arquivo::BlocoK, "\"12,5000\" fora da forma 3"},
        {"IE do 0000 do bloco K com o dígito errado",
         [&] { return TrocaTrecho(blocoK, "|SP|110042490114|", "|SP|110042490115|"); }, verificaefd::Arquivo::BlocoK,
         "registro 0000: IE \"110042490115\" não é uma inscrição estadual de SP"},
        {"NOME do bloco K de 101", [&] { return TrocaTrecho(blocoK, "|LOJA|", "|" + nome100 + "E|"); },
         verificaefd::Arquivo::BlocoK, "com mais de 100 caracteres"},
        {"IE do participante com o dígito errado",
         [] { return TrocaTrecho(ArquivoCertoContribuicoes(), "||110042490114|3509007|", "||110042490115|3509007|"); },
         contrib, "registro 0150: IE \"110042490115\" não é uma inscrição estadual de SP"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList l = c.arquivo();
        const QStringList erros = Confere(
            BytesCrLf(c.tipo == verificaefd::Arquivo::BlocoK ? l : ComBloco9Contado(l)), c.tipo);
        if (*c.erro)
            EXPECT_TRUE(TemErro(erros, QString::fromUtf8(c.erro))) << erros.join("\n").toStdString();
        else
            EXPECT_EQ(erros, QStringList());
    }
}

namespace {

// The small file with the field numbered campo (after REG) of the first line starting with
// linha set to valor.
QStringList ComCampo(QStringList l, const QString& linha, int campo, const QString& valor)
{
    for (QString& x : l)
        if (x.startsWith(linha)) {
            QStringList c = x.split(u'|');
            c[campo + 1] = valor;
            x = c.join(u'|');
            return l;
        }
    ADD_FAILURE() << "sem " << linha.toStdString();
    return l;
}

}  // namespace

// The sizes of the guides' tables and their rule of characters (section 2.3: no character 00
// to 31 in any field), each kind of text field at its largest size and one over it: a name of
// 100, an address of 60, a code of 60, a text of 255 (the guide's size for a field whose table
// gives none), 0450's free text of 65536 and an import declaration of 10; then the control
// characters at both ends of the range beside the blank that is allowed.
TEST(VerificadorEfd, TamanhosECaracteresDoGuia)
{
    struct Caso {
        const char* nome;
        const char* linha;
        int campo;
        int tamanho;
        const char* erro;
    };
    const Caso casos[] = {
        {"0000 NOME", "|0000|", 7, 100, "NOME"},
        {"0100 NOME", "|0100|", 1, 100, "NOME"},
        {"0100 END", "|0100|", 6, 60, "END"},
        {"0100 COMPL", "|0100|", 8, 60, "COMPL"},
        {"0100 BAIRRO", "|0100|", 9, 60, "BAIRRO"},
        {"0140 NOME", "|0140|", 2, 100, "NOME"},
        {"0150 NOME", "|0150|1|", 2, 100, "NOME"},
        {"0150 END", "|0150|1|", 9, 60, "END"},
        {"0150 NUM", "|0150|1|", 10, 255, "NUM"},
        {"0150 COMPL", "|0150|1|", 11, 60, "COMPL"},
        {"0150 BAIRRO", "|0150|1|", 12, 60, "BAIRRO"},
        {"0190 DESCR", "|0190|", 2, 255, "DESCR"},
        {"0200 DESCR_ITEM", "|0200|", 2, 255, "DESCR_ITEM"},
        {"0200 COD_BARRA", "|0200|", 3, 255, "COD_BARRA"},
        {"0200 COD_ANT_ITEM", "|0200|", 4, 60, "COD_ANT_ITEM"},
        {"0400 DESCR_NAT", "|0400|", 2, 255, "DESCR_NAT"},
        {"0450 TXT", "|0450|", 2, 65536, "TXT"},
        {"C110 TXT_COMPL", "|C110|", 2, 255, "TXT_COMPL"},
        {"C170 DESCR_COMPL", "|C170|1|", 3, 255, "DESCR_COMPL"},
        {"C170 COD_CTA", "|C170|1|", 36, 255, "COD_CTA"},
        {"M400 DESC_COMPL", "|M400|", 4, 255, "DESC_COMPL"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto confere = [&](int n) {
            return Confere(
                BytesCrLf(ComBloco9Contado(ComCampo(ArquivoCertoContribuicoes(), c.linha, c.campo, QString(n, u'A')))),
                verificaefd::Arquivo::Contribuicoes);
        };
        EXPECT_EQ(confere(c.tamanho), QStringList());
        const QStringList erros = confere(c.tamanho + 1);
        EXPECT_TRUE(TemErro(erros, QString("%1 \"").arg(c.erro)) &&
                    TemErro(erros, QString("com mais de %1 caracteres").arg(c.tamanho)))
            << erros.join("\n").toStdString();
    }
    // The declaration of an import (Guia Prático da EFD-Contribuições, C120: NUM_DOC_IMP C 015,
    // COD_DOC_IMP 2 the DUIMP from the taxable events of 01/2019): a DI's 10 characters, a DUIMP's
    // 15, not 16.
    const struct {
        const char *codigo, *numero;
        bool passa;
    } declaracoes[] = {{"0", "2412345678", true}, {"2", "26BR00000000015", true}, {"2", "26BR000000000150", false}};
    for (const auto& [codigo, numero, passa] : declaracoes) {
        SCOPED_TRACE(numero);
        const QStringList erros = Confere(
            BytesCrLf(ComBloco9Contado(TrocaTrecho(ArquivoComImportacao(true), "|C120|0|2412345678|",
                                                   QString("|C120|%1|%2|").arg(codigo, numero)))),
            verificaefd::Arquivo::Contribuicoes);
        EXPECT_EQ(TemErro(erros, "NUM_DOC_IMP \""), !passa) << erros.join("\n").toStdString();
        if (passa) {
            EXPECT_EQ(erros, QStringList());
        }
    }

    // Block K's file by the EFD ICMS/IPI guide.
    const QStringList k = {"|0000|018|0|01032024|31032024|LOJA|12345678000195||SP|110042490114|3550308|||A|1|",
                           "|0001|0|", "|K001|0|", "|K010|2|", "|K100|01032024|31032024|",
                           "|K200|31032024|A1|0,00|0||", "|K990|5|"};
    for (const auto& [linha, campo, tamanho, nome] :
         {std::tuple{"|0000|", 5, 100, "NOME"}, std::tuple{"|K200|", 2, 60, "COD_ITEM"}}) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(Confere(BytesCrLf(ComCampo(k, linha, campo, QString(tamanho, u'A'))),
                                            verificaefd::Arquivo::BlocoK),
                  QStringList());
        EXPECT_TRUE(TemErro(Confere(BytesCrLf(ComCampo(k, linha, campo, QString(tamanho + 1, u'A'))),
                                                      verificaefd::Arquivo::BlocoK),
                            QString("%1 \"").arg(nome)));
    }

    // The characters: 00 (NUL), 09 (tab), 27 (ESC) and 31 refused in a name, a description and
    // block K's item; 32 (the blank) taken.
    for (const int codigo : {0, 9, 27, 31, 32}) {
        SCOPED_TRACE(codigo);
        const QString texto = QString("AB") + QChar(char16_t(codigo)) + "CD";
        const bool recusa = codigo < 32;
        const QString erro = QString("com o caractere de controle %1").arg(codigo, 2, 10, QChar('0'));
        for (const auto& [linha, campo, nome] :
             {std::tuple{"|0150|1|", 2, "NOME"}, std::tuple{"|0200|", 2, "DESCR_ITEM"}, std::tuple{"|C170|1|", 3, "DESCR_COMPL"},
              std::tuple{"|0000|", 7, "NOME"}}) {
            SCOPED_TRACE(nome);
            const QStringList erros = Confere(
                BytesCrLf(ComBloco9Contado(ComCampo(ArquivoCertoContribuicoes(), linha, campo, texto))),
                verificaefd::Arquivo::Contribuicoes);
            EXPECT_EQ(TemErro(erros, QString(nome) + " " + erro), recusa) << erros.join("\n").toStdString();
            if (!recusa) {
                EXPECT_EQ(erros, QStringList());
            }
        }
        const QStringList erros =
            Confere(BytesCrLf(ComCampo(k, "|K200|", 2, texto)), verificaefd::Arquivo::BlocoK);
        EXPECT_EQ(TemErro(erros, "COD_ITEM " + erro), recusa) << erros.join("\n").toStdString();
    }
}

// The layout version of a block K file by its period: "020" through December 2026, "021" from
// January 2027 (NT EFD ICMS IPI 2026.001), whose 0000 takes the CNPJ with letters.
TEST(VerificadorEfd, VersaoIcmsIpiPorData)
{
    EXPECT_EQ(verificaefd::VersaoIcmsIpi(2015, 12), "010");
    EXPECT_EQ(verificaefd::VersaoIcmsIpi(2018, 1), "012");
    EXPECT_EQ(verificaefd::VersaoIcmsIpi(2026, 12), "020");
    EXPECT_EQ(verificaefd::VersaoIcmsIpi(2027, 1), "021");
    EXPECT_EQ(verificaefd::VersaoIcmsIpi(2027, 12), "021");
    const auto arquivo = [](const QString& versao, const QString& mes, const QString& cnpj) {
        return QStringList{"|0000|" + versao + "|0|01" + mes + "|31" + mes + "|LOJA|" + cnpj +
                               "||SP|110042490114|3550308|||A|1|",
                           "|0001|0|", "|K001|0|", "|K010|2|", "|K100|01" + mes + "|31" + mes + "|",
                           "|K200|31" + mes + "|A1|0,00|0||", "|K990|5|"};
    };
    EXPECT_EQ(Confere(BytesCrLf(arquivo("021", "012027", "12345678000195")), verificaefd::Arquivo::BlocoK),
              QStringList());
    EXPECT_TRUE(TemErro(Confere(BytesCrLf(arquivo("020", "012027", "12345678000195")),
                                                  verificaefd::Arquivo::BlocoK),
                        "COD_VER 020 não vale em DT_FIN 31012027: o período pede a versão 021"));
    EXPECT_EQ(Confere(BytesCrLf(arquivo("020", "122026", "12345678000195")), verificaefd::Arquivo::BlocoK),
              QStringList());
    // A CNPJ with letters (12ABC34501DE35, check digits of the Receita's rule) only from 021.
    EXPECT_EQ(Confere(BytesCrLf(arquivo("021", "012027", "12ABC34501DE35")), verificaefd::Arquivo::BlocoK),
              QStringList());
    EXPECT_TRUE(TemErro(Confere(BytesCrLf(arquivo("020", "122026", "12ABC34501DE35")),
                                                  verificaefd::Arquivo::BlocoK),
                        "CNPJ \"12ABC34501DE35\" com letras: o leiaute 020 só aceita o CNPJ numérico"));
}

// The table of the guide's rules beside the check names, for each rule it calls checked, tests
// that exist among the fiscal files' tests: a renamed or removed test leaves no rule pointing at
// nothing.
TEST(VerificadorEfd, TabelaDeRegrasNomeiaTestesQueExistem)
{
    QFile tabela(QStringLiteral(NORDELIX_SOURCE_DIR "/src/fiscalfiles/regras_efd_icms_ipi_lista.md"));
    ASSERT_TRUE(tabela.open(QIODevice::ReadOnly | QIODevice::Text));
    QString testes;
    for (const char* fonte : {"sped_ecf_test.cpp", "bloco_k_test.cpp", "verificador_efd_test.cpp"}) {
        QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/fiscalfiles/") + QLatin1String(fonte));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << fonte;
        testes += QString::fromUtf8(f.readAll());
    }
    static const QRegularExpression nome(QStringLiteral("\\b([A-Z][a-z][A-Za-z]*)\\.([A-Z][A-Za-z_]+)\\b"));
    int conferidas = 0;
    for (const QString& linha : QString::fromUtf8(tabela.readAll()).split('\n')) {
        const qsizetype conferida = linha.indexOf(QStringLiteral("· conferida"));
        if (!linha.startsWith(QStringLiteral("- ")) || conferida < 0)
            continue;
        ++conferidas;
        for (auto m = nome.globalMatch(linha, conferida); m.hasNext();) {
            const auto t = m.next();
            const QString teste = t.captured(1) + ", " + t.captured(2) + ")";
            EXPECT_TRUE(testes.contains("TEST(" + teste) || testes.contains("TEST_F(" + teste))
                << t.captured(0).toStdString() << " em: " << linha.toStdString();
        }
    }
    EXPECT_GT(conferidas, 0);
}
