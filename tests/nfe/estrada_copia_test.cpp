// What the invoice is put back to when a request whose wait was ended is authorised late: only
// what that very request was written from, every table the clerk's edit writes, once.
#include "estrada_janela.h"

#include "nfe/frmnfpendente.h"
#include "nfe/monitor_pastas.h"

#include <QDir>

namespace emissao {

namespace {

// The gross weight typed on the carrier tab and saved there (its own save button).
void PesoNaAba(frmsaida& w, const char* peso)
{
    w.SSTab1->setTabEnabled(3, true);
    w.SSTab1->setCurrentIndex(3);
    w.txtpb->setText(QString::fromLatin1(peso));
    w.Command5->click();
}

// The monitor lets the request out once it numbers the batch, and answers the authority's
// result late.
void LiberaNoLote(EstradaJanela& e)
{
    standin::RespostaEmissao r;
    r.atraso = 40;
    r.liberaNoLote = true;
    e.monitor->DefinePadrao(r);
}

// Rows kept in the copies of the invoice, over every table of copies.
int LinhasGuardadas(const db::DatabasePtr& b)
{
    int n = 0;
    for (auto rs = b->OpenRecordset("select name from sqlite_master where type = 'table' and name like 'nf_copia_%'");
         !rs.Eof(); rs.MoveNext())
        n += b->Scalar("select count(*) from " + rs[0].toString()).toInt();
    return n;
}

// The first request authorised late and recorded by "NF Pendentes", which tells what was put
// back (aviso among it): the invoice as it was sent, one item of 2 units, 98 in stock.
void AutorizadaDepois(EstradaJanela& e, DialogScript& d, const QString& chave, const char* aviso)
{
    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
    d.expectMsg(QString::fromUtf8(aviso));
    {
        frmnfpendente p;
        p.Load();
    }
    d.verify();
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    EXPECT_EQ(e.inst.itens(), 1);
    EXPECT_EQ(e.inst.estoque("7891"), 98);
}

}  // namespace

// "SALVAR NOTA FISCAL" while the request cannot be written into the send folder: "Erro! Não foi
// possível gravar o arquivo", nothing of the hand-over kept. Sent again, let out, the wait given
// up, the authority answering 217; the clerk changes the gross weight; the authority then
// authorises that second request. The authorisation is recorded, the invoice put back once (one
// item, 98 in stock, the weight sent), and nothing of either request is kept.
TEST(EstradaCopia, ALateAuthorisationAfterAnUndoneHandOverIsRecordedAndPutBackOnce)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString chave = e.digita(w);
    const auto b = e.inst.banco();
    // The request's own name in the send folder is taken by a folder: the file cannot be written.
    e.monitor->Para();
    const QString tomado = fs::Folder(Var.PastaEnvio) + chave + "-NFE.xml";
    ASSERT_TRUE(QDir().mkpath(tomado));
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.expectMsg(QString::fromUtf8("Erro! Não foi possível gravar o arquivo"));
    w.Command6->click();
    d.verify();
    ASSERT_TRUE(QDir(tomado).removeRecursively());
    EXPECT_EQ(b->Scalar("select count(*) from nf_entregas").toInt(), 0);
    EXPECT_EQ(LinhasGuardadas(b), 0);

    e.monitor->Inicia();
    LiberaNoLote(e);
    e.enviaEDesiste(w, d);
    ASSERT_EQ(b->Scalar("select count(*) from nf_entregas").toInt(), 1);
    ASSERT_EQ(b->Scalar("select count(*) from nf_copia_nf_corpo").toInt(), 1);
    e.naoConsta(chave);
    PesoNaAba(w, "9,000");
    w.SSTab1->setTabEnabled(1, true);
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w);
    w.Command1->click();
    ASSERT_EQ(e.inst.itens(), 2);
    ASSERT_EQ(e.inst.estoque("7891"), 96);

    AutorizadaDepois(e, d, chave, "peso bruto: 9,000 → 3,000");
    EXPECT_EQ(e.nota("pb").toDouble(), 3.0);
    EXPECT_TRUE(b->Scalar("select desfecho from nf_entregas").toString().startsWith("autorizada 100"));
    EXPECT_EQ(LinhasGuardadas(b), 0);
}

// Sent, let out, the wait given up, 217. The order billing's writer (F8) bills order P77 (3 more
// of 7891) into the invoice; the first request is then authorised. P77's link goes with its
// items, so that the billing windows take P77 for an order still open (they read that link and
// nothing else) and ask nothing of it.
TEST(EstradaCopia, AnOrderBilledAfterA217IsNoLongerLinkedOnceTheFirstRequestIsAuthorised)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString chave = e.digita(w);
    const auto b = e.inst.banco();
    LiberaNoLote(e);
    e.enviaEDesiste(w, d);
    e.naoConsta(chave);
    const auto g = e.fatura(EstradaJanela::aberta(w), 3, QStringLiteral("P77"));
    ASSERT_TRUE(g.ok()) << pedidos::TextoFalhaGravacao(g).toStdString();
    ASSERT_EQ(b->Scalar("select count(*) from Nf_Pedido where nrv = 'P77'").toInt(), 1);
    ASSERT_EQ(e.inst.itens(), 2);
    ASSERT_EQ(e.inst.estoque("7891"), 95);

    AutorizadaDepois(e, d, chave, "pedidos e requisições faturados: 1 gravado(s) depois do envio → 0 do envio autorizado");
    EXPECT_EQ(b->Scalar("select count(*) from Nf_Pedido").toInt(), 0);
}

}  // namespace emissao
