// The contributions file written from the invoice tables: golden files for a table of periods,
// block 9 recounted from each file, the stops on a missing code and the external product base.
#include "efd_fixture.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/efd_contribuicoes.h"
#include "fiscalfiles/efd_registro.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "support/outra_estacao.h"
#include "testpaths.h"
#include "fiscalfiles/verificador_efd.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

efd::Parametros Escolhas(QDate inicio = {2024, 3, 1}, QDate fim = {2024, 3, 31})
{
    efd::Parametros p;
    p.inicio = inicio;
    p.fim = fim;
    p.finalidade = "0 - Original";
    p.situacao = "";
    p.atividade = "2 - Atividade de Comércio";
    p.natureza = "00 - P.Juridica Geral";
    p.tipoTributacao = "2 - Cumulativa";
    p.tipoCredito = "   - Outros";
    p.tipoContribuicao = "1 - Aliquota Basica";
    p.formaApuracao = "2 - Por Registro Individualizado";
    return p;
}

QByteArray Le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Linhas(const QString& caminho)
{
    return text::ReadAllLines(caminho).value_or(QStringList());
}

QString Codigo(const QString& linha)
{
    return linha.mid(1, 4);
}

// Block 9 checked against the file itself, counted here without the writer's counts.
void ConfereBloco9(const QStringList& linhas)
{
    ASSERT_GE(linhas.size(), 7);
    const int i9001 = int(linhas.indexOf("|9001|0|"));
    ASSERT_GE(i9001, 0);
    QHash<QString, int> contagem;
    QStringList ordem;
    for (int i = 0; i <= i9001; ++i) {
        const QString c = Codigo(linhas[i]);
        if (!contagem.contains(c))
            ordem << c;
        ++contagem[c];
    }
    int n9900 = 0;
    for (const QString& l : linhas)
        n9900 += Codigo(l) == "9900";
    QStringList esperadas = {"|9001|0|"};
    for (const QString& c : ordem)
        esperadas << QString("|9900|%1|%2|").arg(c).arg(contagem[c]);
    esperadas << "|9900|9990|1|" << "|9900|9999|1|" << QString("|9900|9900|%1|").arg(n9900)
              << QString("|9990|%1|").arg(linhas.size() - i9001) << QString("|9999|%1|").arg(linhas.size());
    EXPECT_EQ(linhas.mid(i9001), esperadas);
    // Every line is a register: opens and closes with "|".
    for (const QString& l : linhas)
        EXPECT_TRUE(l.startsWith('|') && l.endsWith('|')) << l.toStdString();
}

class EfdContribuicoes : public ::testing::Test {
protected:
    EfdInstall inst;
    QString caminho() const { return inst.dados() + "sped/12345678000195_032024.txt"; }
    efd::Resultado gera(const efd::Parametros& p = Escolhas())
    {
        fs::CreateFolder(inst.dados() + "sped");
        const efd::Resultado r = efd::Gera(*inst.banco(), p, caminho());
        // Every file the writer completes passes the checker.
        if (r.completo) {
            EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, caminho()), QStringList());
        }
        return r;
    }
    QStringList registros(const QString& codigo) const
    {
        QStringList out;
        for (const QString& l : Linhas(caminho()))
            if (Codigo(l) == codigo)
                out << l;
        return out;
    }
};

// A month with one authorised invoice: messages (one holding a "|" and a line break), two
// product items and a service item, dated on the period's last day.
void UmaNota(const EfdInstall& i)
{
    i.nota({{"nfnr", "1001"}, {"dte", "2024-03-31"}, {"dts", "2024-03-31"}, {"cdcli", 7},
            {"nmcli", Q("Ótica Central Ltda")}, {"MSG1", "Pedido 55 | entrega"}, {"MSG2", "  "},
            {"MSG3", "Linha um\r\nlinha dois "}, {"vrnf", 1234567.891}, {"vrtlprod", 1234500}, {"VRDESC", 0.5},
            {"VRFRETE", 10}, {"bcicms", 1000}, {"vricms", 180}, {"vripi", 12.5}, {"vpis", 1.65},
            {"vcofins", 7.6}, {"fp", "0002 - 30/60"}, {"tipofrete", "0 - Emitente"}});
    i.item("1001", {{"dte", "2024-03-31"}, {"qtde", 1.5}, {"vrt", 15}, {"VRDESC", 0.5},
                    {"infocompl", "Caixa com 100"}});
    i.item("1001", {{"dte", "2024-03-31"}, {"cdbarra", "P002"}, {"un", "KG"}, {"cfop", "6102"}, {"qtde", 1000},
                    {"vrt", 1234485}, {"ipi", 10}, {"vripi", 123448.5}, {"PPIS", 1.65}, {"pis", 20369},
                    {"PCOFINS", 7.6}, {"cofins", 93820.86}, {"st", "10"}, {"Icms", 12}, {"vricms", 2.4}});
    i.item("1001", {{"dte", "2024-03-31"}, {"tipoprod", "S"}, {"cdbarra", "SRV1"}, {"un", "HR"}, {"PPIS", 0.65},
                    {"pis", 0.13}, {"PCOFINS", 3}, {"cofins", 0.6}});
}

// Several recipients: one with two invoices, one with a CPF, one with an unmasked CNPJ; the
// period's first day in, the days around it out.
void Participantes(const EfdInstall& i)
{
    i.nota({{"nfnr", "10"}, {"dte", "2024-03-01"}, {"cdcli", 3}, {"nmcli", "Zeta Comercio"},
            {"cpf", "11.444.777/0001-61"}, {"vrnf", 100}, {"fp", ""}});
    i.item("10", {{"dte", "2024-03-01"}});
    i.nota({{"nfnr", "11"}, {"cdcli", 1}, {"nmcli", "Alfa Bebidas"}, {"cpf", "123.456.789-09"}, {"vrnf", 50},
            {"fp", QVariant()}});
    i.item("11", {});
    i.nota({{"nfnr", "12"}, {"cdcli", 3}, {"nmcli", "Zeta Comercio"}, {"cpf", "11.444.777/0001-61"},
            {"vrnf", 70}});
    i.item("12", {{"cdbarra", "P002"}, {"un", "KG"}});
    i.nota({{"nfnr", "13"}, {"cdcli", 2}, {"nmcli", "Beta Insumos"}, {"cpf", "11444777000161"}, {"vrnf", 30},
            {"fp", "00010 - A VISTA"}});
    i.item("13", {});
    i.nota({{"nfnr", "9"}, {"dte", "2024-02-29"}, {"cdcli", 4}, {"nmcli", "Antes"}, {"MSG1", "fora"}});
    i.item("9", {{"dte", "2024-02-29"}, {"un", "CX"}});
    i.nota({{"nfnr", "14"}, {"dte", "2024-04-01"}, {"cdcli", 5}, {"nmcli", "Depois"}, {"MSG1", "fora"}});
    i.item("14", {{"dte", "2024-04-01"}, {"cdbarra", "P999"}});
}

// Every state of an invoice: cancelled, denied, voided (with and without items), typed and not
// sent, authorised but not a normal invoice, and authorised with services only.
void Situacoes(const EfdInstall& i)
{
    i.nota({{"nfnr", "20"}, {"ok", "C"}, {"processada", "S"}, {"nmcli", "Cancelada"}, {"MSG1", "cancelada"}});
    i.item("20", {});
    i.nota({{"nfnr", "21"}, {"ok", "D"}, {"processada", "N"}, {"nmcli", "Denegada"}});
    i.item("21", {});
    i.nota({{"nfnr", "22"}, {"ok", "I"}, {"processada", "I"}, {"nmcli", "Inutilizada com item"}, {"Chave", ""}});
    i.item("22", {{"tipop", "1"}});
    i.nota({{"nfnr", "23"}, {"ok", "I"}, {"processada", "I"}, {"nmcli", "Inutilizada sem item"}, {"Chave", ""}});
    i.nota({{"nfnr", "24"}, {"ok", "N"}, {"processada", "N"}, {"nmcli", "Digitada"}});
    i.nota({{"nfnr", "25"}, {"finemis", 4}, {"nmcli", "Devolucao"}, {"cdcli", 8}});
    i.item("25", {});
    i.nota({{"nfnr", "26"}, {"nmcli", "Servicos"}, {"cdcli", 9}, {"MSG4", "so servico"}, {"vrnf", 80}});
    i.item("26", {{"tipoprod", "S"}, {"cdbarra", "SRV1"}, {"un", "HR"}, {"cfop", "5933"}, {"vrt", 80},
                  {"PPIS", 0.65}, {"pis", 0.52}, {"PCOFINS", 3}, {"cofins", 2.4}});
}

struct CasoGolden {
    const char* nome;
    std::function<void(const EfdInstall&)> prepara;
    int linhasBlocoC;
};

TEST_F(EfdContribuicoes, PeriodosConferemComOsArquivosDeReferencia)
{
    const CasoGolden casos[] = {
        {"vazio", [](const EfdInstall&) {}, 3},
        {"uma_nota", UmaNota, 7},
        {"participantes", Participantes, 11},
        {"situacoes", Situacoes, 9},
    };
    const bool grava = qEnvironmentVariableIsSet("NORDELIX_GRAVA_GOLDEN");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EfdInstall i;
        caso.prepara(i);
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/12345678000195_032024.txt";
        const auto r = efd::Gera(*i.banco(), Escolhas(), arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        const QString golden = QString(NORDELIX_SOURCE_DIR) + "/tests/fiscalfiles/golden/efd_" + caso.nome + ".txt";
        if (grava) {
            QFile::remove(golden);
            QFile::copy(arquivo, golden);
        }
        EXPECT_EQ(Le(arquivo), Le(golden));
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList linhas = Linhas(arquivo);
        EXPECT_EQ(r.linhas, linhas.size());
        ConfereBloco9(linhas);
        EXPECT_TRUE(linhas.contains(QString("|C990|%1|").arg(caso.linhasBlocoC))) << linhas.join("\n").toStdString();
        EXPECT_FALSE(Le(arquivo).contains("\n\n"));
        EXPECT_EQ(Le(arquivo).count("\r\n"), linhas.size());
    }
}

TEST_F(EfdContribuicoes, PeriodoSemNotasTemOsRegistrosFixos)
{
    ASSERT_TRUE(gera().completo);
    const QStringList l = Linhas(caminho());
    EXPECT_EQ(l.mid(0, 6).join("\n").count("\n"), 5);
    EXPECT_TRUE(l[0].startsWith("|0000|006|0|||01032024|31032024|COMÉRCIO EXEMPLO LTDA|12345678000195|SP|3550308||00|2|"))
        << l[0].toStdString();
    EXPECT_EQ(l[3], "|0110|2||1|9|");
    EXPECT_EQ(l[5], "|0990|6|");
    EXPECT_EQ(l.mid(6, 5), (QStringList{"|A001|1|", "|A990|2|", "|C001|0|", "|C010|12345678000195|2|", "|C990|3|"}));
    // D, F and I empty, M with its two zero summaries, P and 1 empty.
    EXPECT_EQ(l.mid(11, 14), (QStringList{"|D001|1|", "|D990|2|", "|F001|1|", "|F990|2|", "|I001|1|", "|I990|2|",
                                          "|M001|0|", "|M200" + QString("|0,00").repeated(12) + "|",
                                          "|M600" + QString("|0,00").repeated(12) + "|", "|M990|4|", "|P001|1|",
                                          "|P990|2|", "|1001|1|", "|1990|2|"}));
    EXPECT_EQ(l.indexOf("|9001|0|"), 25);
    // Written in the workstation's code page.
    EXPECT_TRUE(Le(caminho()).contains("COM\xC9RCIO"));
}

TEST_F(EfdContribuicoes, ParticipanteComVariasNotasApareceUmaVezComSeuDocumento)
{
    Participantes(inst);
    ASSERT_TRUE(gera().completo);
    // "ISENTO" is no registration: the field stays empty.
    EXPECT_EQ(registros("0150"),
              (QStringList{"|0150|1|Alfa Bebidas|1058||12345678909||3509007||Rua Um|10||Centro|",
                           "|0150|2|Beta Insumos|1058|11444777000161|||3509007||Rua Um|10||Centro|",
                           "|0150|3|Zeta Comercio|1058|11444777000161|||3509007||Rua Um|10||Centro|"}));
    // Invoices in the order of the recipients' names, whatever their numbers; payment "2"
    // without a payment term, "0" in cash, "1" in instalments.
    QStringList c100;
    for (const QString& l : registros("C100"))
        c100 << l.section('|', 8, 8) + ":" + l.section('|', 13, 13);
    EXPECT_EQ(c100, (QStringList{"11:2", "13:0", "10:2", "12:1"}));
    // The days around the period stay out, with their units, products and texts.
    EXPECT_TRUE(registros("0450").isEmpty());
    EXPECT_EQ(registros("0200").size(), 2);
}

TEST_F(EfdContribuicoes, SituacoesDasNotas)
{
    Situacoes(inst);
    ASSERT_TRUE(gera().completo);
    QStringList c100;
    for (const QString& l : registros("C100"))
        c100 << l.section('|', 8, 8) + ":" + l.section('|', 2, 2) + ":" + l.section('|', 6, 6);
    // 23 voided before any item takes the direction of its header; 24, typed and never sent, is no
    // document; 25, a customer's return, is a regular one; 26, services only, is block A's.
    EXPECT_EQ(c100, (QStringList{"20:1:02", "21:1:04", "25:1:00", "22:0:05", "23:1:05"}));
    // A cancelled document: its key and nothing after it, no dates.
    const QString curta = registros("C100")[0];
    EXPECT_TRUE(curta.endsWith("|3524031234567800019555001000000020" "1000000011" + QString(21, '|')))
        << curta.toStdString();
    EXPECT_EQ(curta.section('|', 4, 4), "");
    EXPECT_EQ(registros("C100")[4], "|C100|1|0||55|05|1|23|" + QString(21, '|'));
    EXPECT_TRUE(registros("C110").isEmpty());
    EXPECT_EQ(registros("C170").size(), 1);
    EXPECT_EQ(gera().avisos, QStringList());
    EXPECT_EQ(registros("A100").size(), 1);
    EXPECT_EQ(registros("A100").value(0).section('|', 2, 8), "1|0|9|00|1||26");
    // The recipients of the regular documents of both blocks.
    EXPECT_EQ(registros("0150").size(), 2);
}

TEST_F(EfdContribuicoes, NotaComMensagensEItens)
{
    UmaNota(inst);
    ASSERT_TRUE(gera().completo);
    // The text's code is its number in the file, not the invoice's.
    EXPECT_EQ(registros("0450"), QStringList{"|0450|1|Pedido 55   entrega  Linha um linha dois|"});
    EXPECT_EQ(registros("C110"), QStringList{"|C110|1|Pedido 55   entrega  Linha um linha dois|"});
    const QStringList c170 = registros("C170");
    ASSERT_EQ(c170.size(), 2);
    // Without a stored code, an item without rate is 06 and carries no base.
    EXPECT_EQ(c170[0], "|C170|1|P001|Caixa com 100|1,5|UN|15,00|0,50|0|000|5102|5102|20,00|18,00|3,60|0,00|18,00|0,00|0|"
                       "53|999|0,00|0,00|0,00|06|0,00|0,00|||0,00|06|0,00|0,00|||0,00||");
    EXPECT_EQ(c170[1].section('|', 2, 8), "2|P002||1000|KG|1234485,00|0,00");
    EXPECT_EQ(c170[1].section('|', 20, 36),
              "50|999|1234485,00|10,00|123448,50|01|1234485,00|1,65|||20369,00|01|1234485,00|7,60|||93820,86");
    const QString c100 = registros("C100")[0];
    EXPECT_EQ(c100.section('|', 11, 29),
              "31032024|1234547,89|1|0,50|0,00|1234500,00|0|10,00|0,00|0,00|1000,00|180,00|0,00|0,00|12,50|1,65|7,60|0,00|0,00");
}

// What the guide's fields cannot hold: a description kept with a pasted tab goes with a blank in
// its place (no character 00 to 31 in any field), and a complement of 299 characters typed in
// the item's box (the NF-e takes 500) is cut at the 255 of DESCR_COMPL, the run's list saying
// so; one of 255 goes whole, a long message whole in 0450, and the file passes the layout's
// check.
TEST_F(EfdContribuicoes, CamposNoTamanhoENosCaracteresDoGuia)
{
    inst.banco()->Execute("update produtos set dspro = ? where cdbarra = 'P001'", {QString("Parafuso\tSextavado\x1b")});
    const QString complemento = QString(250, u'C') + "FIM45" + QString(44, u'X');  // 299
    // A message of 300 characters: 0450 takes its free text whole; C110's complement (255) does
    // not repeat it rather than cut it.
    const QString mensagem = QString(299, u'M') + "Z";
    inst.nota({{"nfnr", "30"}, {"vrnf", 30}, {"MSG1", mensagem}});
    inst.item("30", {{"vrt", 15}, {"infocompl", complemento}});
    inst.item("30", {{"vrt", 15}, {"infocompl", QString(255, u'D')}});
    const efd::Resultado r = gera();
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    EXPECT_EQ(registros("0200")[0].section('|', 2, 3), "P001|Parafuso Sextavado");
    const QStringList c170 = registros("C170");
    ASSERT_EQ(c170.size(), 2);
    EXPECT_EQ(c170[0].section('|', 4, 4), QString(250, u'C') + "FIM45");
    EXPECT_EQ(c170[1].section('|', 4, 4), QString(255, u'D'));
    EXPECT_EQ(registros("0450"), QStringList{"|0450|1|" + mensagem + "|"});
    EXPECT_EQ(registros("C110"), QStringList{"|C110|1||"});
    EXPECT_EQ(r.avisos.filter("DESCR_COMPL"),
              QStringList{"DESCR_COMPL do item 1 da NF 30 série 1: 299 caracteres cortados em 255 (o tamanho do leiaute)"});
    // No byte of the file is a control character but the line ends.
    for (const char c : Le(caminho()))
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n') << int(c);
}

// An item of 1.000,00 with the F7 discount of 50,00: PIS and COFINS are declared on 950,00, as
// the NF-e based them (the discount is outside their base); the revenue stays 1.000,00.
// 950,00 x 1,65 % = 15,675 -> 15,68 and x 7,60 % = 72,20.
TEST_F(EfdContribuicoes, PisECofinsSobreOValorMenosODesconto)
{
    inst.nota({{"nfnr", "20"}, {"vrnf", 950}, {"vrtlprod", 1000}, {"VRDESC", 50}, {"vpis", 15.68}, {"vcofins", 72.2}});
    inst.item("20", {{"qtde", 40}, {"vru", 25}, {"vrt", 1000}, {"VRDESC", 50}, {"bcicms", 950}, {"vricms", 171},
                     {"cstpis", "1"}, {"PPIS", 1.65}, {"pis", 15.68}, {"cstcf", "1"}, {"PCOFINS", 7.6}, {"cofins", 72.2}});
    ASSERT_TRUE(gera().completo);
    const QStringList c170 = registros("C170");
    ASSERT_EQ(c170.size(), 1);
    EXPECT_EQ(c170[0].section('|', 7, 8), "1000,00|50,00");
    EXPECT_EQ(c170[0].section('|', 25, 36), "01|950,00|1,65|||15,68|01|950,00|7,60|||72,20");
    ASSERT_EQ(registros("M210").size(), 1);
    EXPECT_EQ(registros("M210")[0].section('|', 3, 4), "1000,00|950,00");  // revenue, base
    EXPECT_TRUE(registros("M210")[0].contains("|15,68|"));
    EXPECT_TRUE(registros("M610")[0].contains("|72,20|"));
}

TEST_F(EfdContribuicoes, CodigoSemCadastroParaSemDeixarArquivo)
{
    struct Caso {
        const char* nome;
        QVariantMap item;
        efd::Parada::Grade grade;
        QString mensagem;
    };
    const Caso casos[] = {
        {"unidade", {{"un", "CX"}}, efd::Parada::Grade::Unidades,
         Q("Erro! Unidade de medida ( CX ) não possui cadastro.\r\nO processo será abortado. Cadastre-a e gere novamente!")},
        {"unidade vazia", {{"un", ""}}, efd::Parada::Grade::Unidades,
         Q("Erro! Unidade de medida (  ) não possui cadastro.\r\nO processo será abortado. Cadastre-a e gere novamente!")},
        // A missing unit is told before a missing product.
        {"unidade e produto", {{"un", "CX"}, {"cdbarra", "P404"}}, efd::Parada::Grade::Unidades,
         Q("Erro! Unidade de medida ( CX ) não possui cadastro.\r\nO processo será abortado. Cadastre-a e gere novamente!")},
        {"produto", {{"cdbarra", "P404"}}, efd::Parada::Grade::Produtos,
         Q("Erro! Código de produto não encontrado!\r\nCódigo ->P404")},
        {"cfop", {{"cfop", "5405"}}, efd::Parada::Grade::Nenhuma, Q("Erro! CFOP não encontrado!\r\nCódigo ->5405")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EfdInstall i;
        i.nota({{"nfnr", "1"}});
        i.item("1", {});
        i.item("1", caso.item);
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/12345678000195_032024.txt";
        ASSERT_TRUE(text::WriteAllLines(arquivo, {"arquivo anterior"}));
        const auto r = efd::Gera(*i.banco(), Escolhas(), arquivo);
        EXPECT_FALSE(r.completo);
        ASSERT_TRUE(r.parada.has_value());
        EXPECT_EQ(r.parada->mensagem, caso.mensagem);
        EXPECT_EQ(r.erro, caso.mensagem);
        EXPECT_EQ(r.parada->grade, caso.grade);
        if (caso.grade != efd::Parada::Grade::Nenhuma) {
            EXPECT_TRUE(r.parada->selecao.contains(r.parada->codigo));
        }
        // No partial file under the name, and nothing left beside it.
        EXPECT_EQ(Linhas(arquivo), QStringList{"arquivo anterior"});
        EXPECT_EQ(fs::ListFiles(i.dados() + "sped", "*"), QStringList{"12345678000195_032024.txt"});
        EXPECT_EQ(QDir(i.dados() + "sped").entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

// The accountant's name, CPF and CRC: each one missing (empty, Null or blanks) stops the run
// before any file is written; a CPF typed with its mask is a CPF.
TEST_F(EfdContribuicoes, ContadorIncompletoNaoGeraArquivo)
{
    struct Caso {
        const char* nome;
        QVariant nome_, cpf, crc;
        QString faltam;  // "" when the file is written
    };
    const Caso casos[] = {
        {"sem contador", QVariant(), QVariant(), QVariant(), "Nome, CPF, CRC"},
        {"sem nome", "   ", "529.982.247-25", "SP-123456/O-7", "Nome"},
        {"CPF sem dígitos", Q("José Contador"), " . . - ", "1SP123456", "CPF"},
        {"sem CRC", Q("José Contador"), "52998224725", "", "CRC"},
        {"só o nome", Q("José Contador"), "", QVariant(), "CPF, CRC"},
        {"completo com máscara", Q("José Contador"), "529.982.247-25", "SP-123456/O-7", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EfdInstall i;
        i.nota({{"nfnr", "1"}});
        i.item("1", {});
        i.banco()->Execute("update empresa set nmcont = ?, cpfcont = ?, crc = ?", {caso.nome_, caso.cpf, caso.crc});
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/12345678000195_032024.txt";
        ASSERT_TRUE(text::WriteAllLines(arquivo, {"arquivo anterior"}));
        const auto r = efd::Gera(*i.banco(), Escolhas(), arquivo);
        if (caso.faltam.isEmpty()) {
            ASSERT_TRUE(r.completo) << r.erro.toStdString();
            EXPECT_TRUE(Linhas(arquivo).contains(Q("|0100|José Contador|52998224725|SP-123456/O-7|11222333000181|"
                                                   "01310100|Av Paulista|1000|sala 5|Bela Vista|1133334444||"
                                                   "contador@exemplo.com.br|3550308|")))
                << Linhas(arquivo).join("\n").toStdString();
            EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
            continue;
        }
        EXPECT_FALSE(r.completo);
        ASSERT_TRUE(r.parada.has_value());
        EXPECT_EQ(r.parada->mensagem, Q("Erro! Dados do contador incompletos no cadastro da empresa: ") + caso.faltam +
                                          Q(".\r\nO processo será abortado. Preencha-os e gere novamente!"));
        EXPECT_EQ(r.erro, r.parada->mensagem);
        EXPECT_EQ(r.parada->grade, efd::Parada::Grade::Nenhuma);
        EXPECT_EQ(Linhas(arquivo), QStringList{"arquivo anterior"});
    }
}

TEST_F(EfdContribuicoes, NotaSemItensParaOProcesso)
{
    inst.nota({{"nfnr", "77"}, {"serie", "2"}});
    const auto r = gera();
    ASSERT_TRUE(r.parada.has_value());
    EXPECT_EQ(r.parada->mensagem, Q("Erro! não foi possivel determinar o tipo da NF se e entrada ou saída;\r\nSerie:2 NF:77"));
    EXPECT_FALSE(fs::FileExists(caminho()));
}

TEST_F(EfdContribuicoes, BaseExternaProcuraPelaReferencia)
{
    const QString externa = inst.root() + "pedidos.mdb";
    db::Database::CreateFromSchema(externa, "CREATE TABLE produtos (ref TEXT COLLATE NOCASE, produto TEXT, "
                                            "cdgtin TEXT, un TEXT, ncm TEXT, Icms REAL);"
                                            "INSERT INTO produtos VALUES ('R9', 'Produto Externo', 'SEM GTIN', "
                                            "'UN', '84719012', 7.5);");
    // The external program keeps no nature of revenue: the item without contribution (no rate,
    // code 06) takes it from this system's register of the same code, without which no file.
    inst.nota({{"nfnr", "1"}});
    inst.item("1", {{"cdbarra", "R9"}});
    auto p = Escolhas();
    p.baseExterna = true;
    p.caminhoBaseExterna = externa;
    ASSERT_TRUE(gera(p).parada.has_value());
    EXPECT_FALSE(fs::FileExists(caminho()));
    inst.insere("produtos", {{"cdbarra", "R9"}, {"dspro", "Local"}, {"natrec", "101"}});
    p.caminhoBaseExterna = externa;
    {
        // The program that keeps the base runs on it: read all the same, its WAL mode left.
        ProgramaIrmao irmao(externa);
        ASSERT_TRUE(gera(p).completo);
        EXPECT_EQ(irmao.modoDiario(), "wal");
    }
    EXPECT_EQ(registros("0200"), QStringList{"|0200|R9|Produto Externo|SEM GTIN||UN|00|84719012||84||7,50|"});
    EXPECT_EQ(registros("M410"), QStringList{"|M410|101|20,00|||"});
    // A code of the local table is no code of the external one.
    inst.item("1", {{"cdbarra", "P001"}});
    const auto r = gera(p);
    ASSERT_TRUE(r.parada.has_value());
    EXPECT_EQ(r.parada->codigo, "P001");
}

TEST(EfdNome, CnpjSoDigitosEMesDoInicio)
{
    EXPECT_EQ(efd::NomeArquivo("12.345.678/0001-95", {2024, 3, 31}), "sped/12345678000195_032024.txt");
    EXPECT_EQ(efd::NomeArquivo("12345678000195", {2023, 12, 1}), "sped/12345678000195_122023.txt");
}

TEST(EfdCampos, TextosEValores)
{
    EXPECT_EQ(efd::Registro("C110", {"1", "a|b\r\nc\nd\re"}), "|C110|1|a b c d e|");
    // Every character 00 to 31 is a blank, also beside accented letters; 32 and over stay.
    EXPECT_EQ(efd::Registro("0200", {QString("a\tb") + QChar(0) + "c" + QChar(27) + "d" + QChar(31) + "e f~"}),
              "|0200|a b c d e f~|");
    EXPECT_EQ(efd::Registro("0200", {QString::fromUtf8("Ação\tSão") + QChar(1)}), QString::fromUtf8("|0200|Ação São |"));
    EXPECT_EQ(efd::Texto(QString("\tPARAFUSO\t")), "PARAFUSO");
    EXPECT_EQ(efd::CortaCampo(QString(254, u'a') + " b", 255), QString(254, u'a'));
    EXPECT_EQ(efd::CortaCampo("abc", 3), "abc");
    EXPECT_EQ(efd::Registro("0001", {"0"}), "|0001|0|");
    EXPECT_EQ(efd::Registro("X", {"", ""}), "|X|||");
    // Accented and pasted texts: the code page's letters stay, a line break or bar among them
    // goes as in a plain text, and what the code page lacks is one '?'.
    EXPECT_EQ(efd::Registro("0450", {QString::fromUtf8("Ação|São\r\nJoão€"), QString::fromUtf8("ā\n\r\nç"),
                                     QString::fromUtf8("x\U0001F600y")}),
              QString::fromUtf8("|0450|Ação São João€|?  ç|x?y|"));
    EXPECT_EQ(efd::Texto(QVariant()), "");
    EXPECT_EQ(efd::Texto(QString(" a|b ")), "a b");
    struct V { QVariant v; const char* mascara; const char* esperado; };
    const V casos[] = {
        {0, "################0.00", "0,00"},
        {99999999999999999.0, "################0.00", "100000000000000000,00"},
        {0.005, "####0.00", "0,01"},
        {-12.345, "###0.00", "-12,35"},
        {-0.001, "###0.00", "0,00"},
        {1234567.5, "#0", "1234568"},
        {QVariant(QMetaType(QMetaType::Double)), "#0", "0"},
        {QString("abc"), "#0.00", "0,00"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(efd::Valor(c.v, c.mascara), c.esperado) << c.mascara;
    // The plain masks give what Format gives, on both sides of each rounding step.
    for (double v : {0.0, 0.004999, 0.005, -0.005, -0.0049, 1.005, 2.675, 2.665, -2.675, 0.125, 1234567.894999,
                     1234567.895, 999999999999.995, 99999999999999.9, -99999999999999.9, 123456789012345.0, 17.5,
                     18.4999, -0.4, 0.1 + 0.2})
        for (const char* m : {"#0", "####0.00", "################0.00", "#####0.000"})
            EXPECT_EQ(efd::Valor(v, m), vb::Format(QVariant(v), m)) << v << " " << m;
    // A rate as the register keeps it: whole, with its decimals (two), or with more, which the
    // layouts' check refuses; a stored single's noise is no decimal of it.
    struct A { QVariant v; const char* esperado; };
    const A aliquotas[] = {
        {18, "18"},         {18.0, "18"},        {0, "0"},       {QVariant(), "0"}, {100, "100"},
        {20.5, "20,50"},    {19.5, "19,50"},     {12.25, "12,25"}, {0.01, "0,01"},
        {double(7.6f), "7,60"}, {double(20.5f), "20,50"}, {17.99999999, "18"},
        {12.125, "12,125"}, {4.0001, "4,0001"},
    };
    for (const auto& a : aliquotas)
        EXPECT_EQ(efd::Aliquota(a.v), a.esperado) << a.v.toString().toStdString();
    EXPECT_EQ(efd::Data(QVariant("2024-02-29")), "29022024");
    EXPECT_EQ(efd::Data(QVariant("2024-12-31 10:00:00")), "31122024");
    EXPECT_EQ(efd::Data(QVariant()), "");
    EXPECT_EQ(efd::Digitos("12.345.678/0001-95"), "12345678000195");
}

}  // namespace

TEST(EfdArquivo, LinhasReservadasSaemNoSeuLugarEContamNoBloco9)
{
    QTemporaryDir dir;
    const QString caminho = dir.path() + "/a.txt";
    efd::Arquivo a;
    ASSERT_TRUE(a.abre(caminho));
    a.escreve("0000", {"x"});
    a.reserva();
    a.escreve("C100", {"1"});
    a.escreve("C100", {"2"});
    EXPECT_EQ(a.linhas(), 3);
    a.preenche({{"0111", {"5", "6"}}, {"0150", {"7"}}, {"0150", {"8"}}});
    EXPECT_EQ(a.linhas(), 6);
    a.escreve("C990", {"4"});
    efd::EscreveBloco9(a);
    ASSERT_TRUE(a.conclui()) << a.erro().toStdString();
    const QStringList l = text::ReadAllLines(caminho).value_or(QStringList());
    EXPECT_EQ(l.mid(0, 7),
              (QStringList{"|0000|x|", "|0111|5|6|", "|0150|7|", "|0150|8|", "|C100|1|", "|C100|2|", "|C990|4|"}));
    // Block 9 lists the registers in the file's order, the kept ones in their place.
    EXPECT_EQ(l.mid(8, 5), (QStringList{"|9900|0000|1|", "|9900|0111|1|", "|9900|0150|2|", "|9900|C100|2|",
                                        "|9900|C990|1|"}));
    EXPECT_EQ(l.last(), QString("|9999|%1|").arg(l.size()));

    // A place never filled leaves no file: its lines would be missing.
    const QString outro = dir.path() + "/b.txt";
    efd::Arquivo b;
    ASSERT_TRUE(b.abre(outro));
    b.escreve("0000", {"x"});
    b.reserva();
    b.escreve("C100", {"1"});
    EXPECT_FALSE(b.conclui());
    EXPECT_FALSE(b.erro().isEmpty());
    EXPECT_FALSE(QFile::exists(outro));
}

// The program's own check of a written file, rule by rule, over the reference file of one
// invoice with one line changed, dropped or added: each fault names the register and the value.
TEST(ConferenciaEfd, CadaRegraNomeiaORegistroEOValor)
{
    const QString golden = QString(NORDELIX_SOURCE_DIR) + "/tests/fiscalfiles/golden/efd_uma_nota.txt";
    const QByteArray bom = Le(golden);
    ASSERT_FALSE(bom.isEmpty());
    EXPECT_EQ(conferencia::Confere(conferencia::Tipo::Contribuicoes, bom), QStringList());
    const struct {
        const char* de;  // a line's text, or "" to add para as a line before 0990
        const char* para;  // its replacement ("" drops it)
        const char* falta;
    } casos[] = {
        // Every code used declared in block 0, and nothing declared that none uses.
        {"|0150|7|", "", "registro C100: COD_PART \"7\" não declarado em nenhum registro 0150"},
        {"|C170|1|P001|", "|C170|1|P009|", "registro C170: COD_ITEM \"P009\" não declarado em nenhum registro 0200"},
        {"|KG|1234485,00|", "|CX|1234485,00|", "registro C170: UNID \"CX\" não declarado em nenhum registro 0190"},
        {"|5102|5102|", "|5102|5405|", "registro C170: COD_NAT \"5405\" não declarado em nenhum registro 0400"},
        {"|C110|1|", "|C110|2|", "registro C110: COD_INF \"2\" não declarado em nenhum registro 0450"},
        {"", "|0450|2|Sem uso|", "registro 0450: código \"2\" declarado, mas nenhum registro do arquivo o usa"},
        // The key by the model: 44 digits for an NF-e, none for model 01.
        {"|55|00|1|1001|35240312345678000195550010000010011000000010|", "|55|00|1|1001|NT|",
         "registro C100: CHV_NFE \"NT\" não é a chave de 44 caracteres do modelo 55"},
        {"|55|00|1|1001|", "|01|00|1|1001|", "registro C100: CHV_NFE \"35240312345678000195550010000010011000000010\" num documento do modelo 01"},
        // Required fields.
        {"|COMÉRCIO EXEMPLO LTDA|12345678000195|SP|3550308||00|2|", "||12345678000195|SP|3550308||00|2|",
         "linha 1, registro 0000: NOME vazio"},
        {"|31032024|31032024|1234547,89|", "||31032024|1234547,89|", "registro C100: DT_DOC vazio"},
        // The counts of the closing registers and of block 9.
        {"|C990|7|", "|C990|8|", "registro C990: QTD_LIN \"8\" não é o total de 7 linhas do bloco"},
        {"|9900|C170|2|", "|9900|C170|3|", "registro 9900: QTD_REG_BLC \"3\" do registro C170; o arquivo tem 2"},
        {"|9999|102|", "|9999|103|", "registro 9999: QTD_LIN \"103\" não é o total de 102 linhas do arquivo"},
        {"|9999|102|", "", "o arquivo não fecha com o bloco 9: faltam os registros 9999"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falta);
        QByteArray trocado = bom;
        const QByteArray de = text::EncodeCp1252(Q(c.de)), para = text::EncodeCp1252(Q(c.para));
        if (de.isEmpty()) {
            trocado.replace("|0990|", para + "\r\n|0990|");
        } else if (para.isEmpty()) {
            const qsizetype ini = trocado.indexOf(de);
            ASSERT_GE(ini, 0);
            trocado.remove(ini, trocado.indexOf('\n', ini) - ini + 1);
        } else {
            ASSERT_TRUE(trocado.contains(de));
            trocado.replace(de, para);
        }
        const QStringList faltas = conferencia::Confere(conferencia::Tipo::Contribuicoes, trocado);
        EXPECT_TRUE(faltas.join('\n').contains(Q(c.falta))) << faltas.join('\n').toStdString();
    }
}
