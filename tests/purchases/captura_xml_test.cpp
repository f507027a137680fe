// The captured-XML scratch database: a supplier's file read into nfdados and nfitem as the
// capture and the product import windows do it, and the capture left in progress.
#include "platform/fs.h"
#include "purchases/captura_xml.h"
#include "nota_teste.h"
#include "support/temp_install.h"
#include "testpaths.h"

#include <gtest/gtest.h>

using namespace compras;

namespace {

QString Fixture(const char* nome)
{
    return QStringLiteral(NORDELIX_SOURCE_DIR "/tests/purchases/fixtures/") + QString::fromUtf8(nome);
}

struct CapturaInstall : TempInstall {
    CapturaInstall()
    {
        auto d = banco();
        d->Execute("insert into produtos (cdbarra, cdgtin, dspro, venda) values (?, ?, ?, ?)",
                   {"P-PAR", "7891234567895", "PARAFUSO", 3.9});
        // Two products share a GTIN: the first in the reader's order is taken.
        d->Execute("insert into produtos (cdbarra, cdgtin, dspro, venda) values (?, ?, ?, ?)",
                   {"Z-FIO", "7895550001118", "FIO B", 205.0});
        d->Execute("insert into produtos (cdbarra, cdgtin, dspro, venda) values (?, ?, ?, ?)",
                   {"A-FIO", "7895550001118", "FIO A", 199.9});
        d->Execute("insert into produtos (cdbarra, cdgtin, dspro, venda) values (?, ?, ?, ?)",
                   {"LAMP-LED-9W", "", "LAMPADA", 12.5});
    }
    db::DatabasePtr tmp = AbreBancoXml();

    // Loads a file and reads it as a window does: layout, header, items.
    int Captura(const char* nome, LeitorItens leitor, const QString& crt = QString())
    {
        const NotaXml nota = nota_teste::DoArquivo(Fixture(nome));
        const bool v3 = VersaoXml(nota).codigo == "3";
        GravaCabecalho(*tmp, v3 ? LeCabecalhoV3(nota) : LeCabecalhoV2(nota), Fixture(nome));
        return CapturaItens(leitor, nota, crt, banco(), *tmp);
    }
};

}  // namespace

TEST(CapturaXml, NotaDeCompraGravadaComNumerosInteiros)
{
    CapturaInstall inst;
    EXPECT_FALSE(CapturaEmAndamento(*inst.tmp));
    EXPECT_EQ(inst.Captura("nfe400_proc_tabulado.xml", LeitorItens::LeItensV3, "3"), 3);
    EXPECT_TRUE(CapturaEmAndamento(*inst.tmp));

    auto h = inst.tmp->OpenRecordset("select * from nfdados");
    ASSERT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(h["nf"].toString(), QStringLiteral("4567"));
    EXPECT_EQ(h["serie"].toString(), QStringLiteral("1"));
    EXPECT_EQ(h["dte"].toString(), QStringLiteral("2024-05-14"));
    EXPECT_EQ(h["Chave"].toString(), QStringLiteral("35240511222333000181550010000045671123456780"));
    EXPECT_EQ(h["NMArq"].toString(), Fixture("nfe400_proc_tabulado.xml"));
    EXPECT_TRUE(h["vrnf"].IsNull());

    auto i = inst.tmp->OpenRecordset(
        "select *, typeof(qtde) as tq, typeof(icm) as ti from nfitem order by cditem");
    ASSERT_EQ(i.RecordCount(), 3);
    EXPECT_EQ(i["cditem"].toInt(), 1);
    EXPECT_EQ(i["cdproi"].toString(), QStringLiteral("P-PAR"));
    EXPECT_FALSE(i["dsproi"].IsNull());
    EXPECT_EQ(i["dspro"].toString(), QStringLiteral("PARAFUSO SEXTAVADO 1/4\" AÇO & PORCA"));
    EXPECT_EQ(i["tq"].toString(), QStringLiteral("real"));
    EXPECT_EQ(i["ti"].toString(), QStringLiteral("real"));
    EXPECT_DOUBLE_EQ(i["qtde"].toDouble(), 12345.6);
    EXPECT_DOUBLE_EQ(i["vrun"].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(i["icm"].toDouble(), 17.5);
    EXPECT_DOUBLE_EQ(i["vripi"].toDouble(), 1543.2);
    EXPECT_DOUBLE_EQ(i["vrcf"].toDouble(), 2345.66);
    EXPECT_EQ(i["Cst"].toString(), QStringLiteral("00"));
    EXPECT_EQ(i["cstpis"].toString(), QStringLiteral("01"));
    i.MoveNext();
    EXPECT_EQ(i["cditem"].toInt(), 2);
    EXPECT_TRUE(i["cdproi"].toString().isEmpty());
    EXPECT_TRUE(i["cean"].toString().isEmpty());
    i.MoveLast();
    EXPECT_EQ(i["cdpro"].toString(), QStringLiteral("VALV-INOX-316"));
    EXPECT_DOUBLE_EQ(i["vrst"].toDouble(), 14.4);

    LimpaCaptura(*inst.tmp);
    EXPECT_FALSE(CapturaEmAndamento(*inst.tmp));
    EXPECT_EQ(inst.tmp->Scalar("select count(*) from nfdados").toInt(), 0);
    EXPECT_EQ(inst.tmp->Scalar("select count(*) from nfitem").toInt(), 0);
}

TEST(CapturaXml, ImportacaoDeUmaPastaNumeraCadaArquivoDesdeUm)
{
    CapturaInstall inst;
    EXPECT_EQ(inst.Captura("nfe200_uma_linha.xml", LeitorItens::LeItensXml), 3);
    EXPECT_EQ(inst.Captura("nfe310_linhas.xml", LeitorItens::LeItensXmlV3), 3);

    EXPECT_EQ(inst.tmp->Scalar("select count(*) from nfdados").toInt(), 2);
    EXPECT_EQ(inst.tmp->Scalar("select count(*) from nfdados where vrnf is null").toInt(), 2);
    EXPECT_EQ(inst.tmp->Scalar("select group_concat(cditem, ',') from nfitem").toString(),
              QStringLiteral("1,2,3,1,2,3"));
    EXPECT_EQ(inst.tmp->Scalar("select count(*) from nfitem where dsproi is null").toInt(), 6);

    auto i = inst.tmp->OpenRecordset("select * from nfitem");
    // The first of the two products with the item's GTIN, in product code order.
    EXPECT_DOUBLE_EQ(i["vrun"].toDouble(), 199.9);
    EXPECT_EQ(i["cean"].toString(), QStringLiteral("7895550001118"));
    i.MoveNext();
    EXPECT_EQ(i["cdpro"].toString(), QStringLiteral("LAMP-LED-9W"));
    EXPECT_DOUBLE_EQ(i["vrun"].toDouble(), 12.5);
    EXPECT_EQ(i["cfop"].toString(), QStringLiteral("5405"));

    // Only a header, without items, is no capture in progress.
    inst.tmp->Execute("delete from nfitem");
    EXPECT_FALSE(CapturaEmAndamento(*inst.tmp));
}

TEST(CapturaXml, CapturaLigaPeloGtinNaOrdemDoGtin)
{
    CapturaInstall inst;
    inst.banco()->Execute("update produtos set cdgtin = '7891234567895' where cdbarra = 'A-FIO'");
    EXPECT_EQ(inst.Captura("nfe400_proc_tabulado.xml", LeitorItens::LeItensV3, "3"), 3);
    // Two products carry the GTIN: the first registered of them.
    EXPECT_EQ(inst.tmp->Scalar("select cdproi from nfitem where cditem = 1").toString(),
              QStringLiteral("P-PAR"));
}

TEST(CapturaXml, BancoDeTrabalhoCriadoQuandoFalta)
{
    TempInstall inst;
    const QString caminho = inst.programa() + "bdtmpxml.mdb";
    ASSERT_TRUE(fs::DeleteFile(caminho));
    auto tmp = AbreBancoXml();
    EXPECT_TRUE(fs::FileExists(caminho));
    EXPECT_EQ(tmp->Scalar("select count(*) from Clientes").toInt(), 0);

    CabecalhoXml c;
    c.numero = "1";
    c.dataTexto = "2024-13-01";
    GravaCabecalho(*tmp, c, "/x.xml");
    EXPECT_TRUE(tmp->OpenRecordset("select dte from nfdados")["dte"].IsNull());
}
