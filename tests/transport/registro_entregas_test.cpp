// The owners' record of transport requests, looked up by document: the requests that went out
// under a key their CT-e is no longer stored under are found by the CT-e's series and number,
// in a record that also holds other numbers, other series and requests that can no longer be
// answered, and also in a record kept by an older release, which named its requests by key alone.
#include "cte_fixture.h"

#include "invoice/chave_acesso.h"
#include "platform/copia_linhas.h"
#include "transport/entregas_transporte.h"

#include <gtest/gtest.h>

namespace {

const QString kAberto = QStringLiteral("upper(trim(coalesce(ok, ''))) not in ('A', 'C')");

// The CT-e's header and carried NF-e, as a request's copy keeps them.
transporte::DocumentoCopiado Conhecimento()
{
    transporte::DocumentoCopiado d;
    d.nome = QStringLiteral("CT-e");
    for (const char* t : {"cte", "CteNfs"})
        d.tabelas.append({QString::fromLatin1(t), QStringLiteral("serie"), QStringLiteral("ctenr")});
    return d;
}

// A key of the company's CT-e of that series and number, issued in June 2026; codigo tells the
// keys of one number apart (the clerk moved its date, so its key, after a request).
QString Chave(int serie, int numero, int codigo)
{
    const QString corpo = QStringLiteral("352606") + QString::fromLatin1(MdfeInstall::kCnpjEmitente) +
                          QStringLiteral("57") + QStringLiteral("%1").arg(serie, 3, 10, QChar('0')) +
                          QStringLiteral("%1").arg(numero, 9, 10, QChar('0')) + QStringLiteral("1") +
                          QStringLiteral("%1").arg(codigo, 8, 10, QChar('0'));
    return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
}

struct Pedido {
    int codigo;
    const char* desfecho;  // how its wait ended: "217", "erro", "100", "539" (a refusal)
};

struct Documento {
    int serie, numero;
    const char* ok;          // as stored now
    int codigoAtual;         // the key it is stored under now
    std::vector<Pedido> pedidos;
};

// CT-e 1/5 went out three times under keys it no longer has (217, the monitor's error, a
// refusal) and once under its own; 1/6 once; 2/5 (another series) once; 1/7 was authorised
// under its second key since; 1/50 (a number that begins as 5 does) once; 1/9 never went out.
const std::vector<Documento> kDocumentos{
    {1, 5, "P", 5, {{1, "217"}, {2, "erro"}, {3, "539"}, {5, "217"}}},
    {1, 6, "P", 2, {{1, "217"}}},
    {2, 5, "P", 2, {{1, "217"}}},
    {1, 7, "A", 2, {{1, "217"}}},
    {1, 50, "P", 2, {{1, "erro"}}},
    {1, 9, "P", 1, {}},
};

class RegistroEntregas : public ::testing::Test {
protected:
    // Each request handed over as its owner records it (the record and the copy of the CT-e as it
    // stood, under the key it went out with), its wait ended as listed, the CT-e then stored under
    // its next key.
    void Entrega(db::Database& banco, bool antigo)
    {
        for (const Documento& d : kDocumentos) {
            const QString serie = QString::number(d.serie), numero = QString::number(d.numero);
            inst.conhecimento(serie, numero, "2026-06-10", d.ok, Chave(d.serie, d.numero, 1));
            inst.linhaCte("CteNfs", {{"serie", serie}, {"ctenr", numero}, {"Chave", "35260611222333000181550010000000201"}});
            for (const Pedido& p : d.pedidos) {
                const QString chave = Chave(d.serie, d.numero, p.codigo);
                banco.Execute("update cte set Chave = ? where serie = ? and ctenr = ?", {chave, serie, numero});
                const qint64 id = transporte::GravaEntrega(banco, transporte::EntregaDe(chave, {}, 0, "d"));
                if (antigo)  // as an older release kept it: the copy alone
                    copia::Guarda(banco, "EntregasTransporteCopia", id, Conhecimento().tabelas, serie, numero);
                else
                    transporte::GuardaCopiaEntrega(banco, id, Conhecimento(), serie, numero);
                transporte::EncerraEntregas(banco, chave, transporte::kPedidoDocumento, p.desfecho);
            }
            banco.Execute("update cte set Chave = ? where serie = ? and ctenr = ?",
                          {Chave(d.serie, d.numero, d.codigoAtual), serie, numero});
        }
        // A request without a key records nothing.
        EXPECT_EQ(transporte::GravaEntrega(banco, transporte::EntregaDe("  ", transporte::kPedidoDocumento)), 0);
    }

    static QStringList Chaves(const QList<transporte::SaidaSobOutraChave>& saidas)
    {
        QStringList out;
        for (const auto& s : saidas)
            out << QStringLiteral("%1/%2 %3 %4").arg(s.serie, s.numero, s.chave, s.emissao.toString(Qt::ISODate));
        return out;
    }

    void ConfereSaidas(db::Database& banco)
    {
        auto saida = [](int serie, int numero, int codigo) {
            return QStringLiteral("%1/%2 %3 2026-06-10").arg(serie).arg(numero).arg(Chave(serie, numero, codigo));
        };
        const struct {
            QString serie, numero;
            QStringList esperado;
        } casos[] = {
            {"1", "5", {saida(1, 5, 1), saida(1, 5, 2)}},
            {" 1 ", "5 ", {saida(1, 5, 1), saida(1, 5, 2)}},
            {"1", "6", {saida(1, 6, 1)}},
            {"2", "5", {saida(2, 5, 1)}},
            {"1", "50", {saida(1, 50, 1)}},
            {"1", "7", {}},  // authorised since
            {"1", "9", {}},  // never went out
            {"3", "5", {}},
            {"1", "999999999", {}},
            // Without a number: every CT-e's, oldest first.
            {"", "", {saida(1, 5, 1), saida(1, 5, 2), saida(1, 6, 1), saida(2, 5, 1), saida(1, 50, 1)}},
        };
        for (const auto& c : casos)
            EXPECT_EQ(Chaves(transporte::SaidasSobOutraChave(banco, Conhecimento(), kAberto, c.serie, c.numero)),
                      c.esperado)
                << c.serie.toStdString() << "/" << c.numero.toStdString();
        // A key names the CT-e its copy was kept from; an empty one names none.
        const auto doc = transporte::DocumentoDaChaveEntregue(banco, "cte", "ctenr", Chave(2, 5, 1));
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(doc->first + "/" + doc->second, "2/5");
        EXPECT_FALSE(transporte::DocumentoDaChaveEntregue(banco, "cte", "ctenr", "").has_value());
        EXPECT_FALSE(transporte::DocumentoDaChaveEntregue(banco, "cte", "ctenr", "  ").has_value());
    }

    CteInstall inst;
};

TEST_F(RegistroEntregas, TheRequestsOfOneCteAreFoundByItsSeriesAndNumber)
{
    auto banco = inst.cte();
    transporte::GaranteTabelaEntregas(*banco, "bdCTE.mdb");
    Entrega(*banco, false);
    ConfereSaidas(*banco);
}

// Authorised under one key, a CT-e forgets the copies its requests kept under every other: the
// authority authorises no second key of a number, and a copy kept for good would be read on every
// look for a late answer. The other CT-e keep theirs, 1/50 too (a number that begins as 5 does).
TEST_F(RegistroEntregas, AnAuthorisedCteForgetsTheCopiesOfItsOtherKeys)
{
    auto banco = inst.cte();
    transporte::GaranteTabelaEntregas(*banco, "bdCTE.mdb");
    Entrega(*banco, false);
    const qint64 id = transporte::GravaEntrega(*banco, transporte::EntregaDe(Chave(1, 5, 5), {}, 0, "d5"));
    transporte::GuardaCopiaEntrega(*banco, id, Conhecimento(), "1", "5");
    transporte::RepoeDocumentoAutorizado(*banco, Conhecimento(), "1", "5", Chave(1, 5, 5), "d5");
    EXPECT_EQ(banco->Scalar("select count(*) from EntregasTransporteCopia c join EntregasTransporte e on e.rowid = "
                            "c.entrega where e.serie = '1' and e.numero = '5'")
                  .toInt(),
              0);
    EXPECT_EQ(Chaves(transporte::SaidasSobOutraChave(*banco, Conhecimento(), kAberto, "1", "5")), QStringList());
    const auto saida = [](int serie, int numero) {
        return QStringLiteral("%1/%2 %3 2026-06-10").arg(serie).arg(numero).arg(Chave(serie, numero, 1));
    };
    EXPECT_EQ(Chaves(transporte::SaidasSobOutraChave(*banco, Conhecimento(), kAberto, "", "")),
              (QStringList{saida(1, 6), saida(2, 5), saida(1, 50)}));
}

// A record kept before its requests were named by document: each request still holding its copy
// takes the copy's series and number when the record is brought up to date, and is found by them.
TEST_F(RegistroEntregas, AnOlderRecordIsNamedFromTheCopiesItKept)
{
    auto banco = inst.cte();
    banco->Execute("drop table if exists EntregasTransporte");
    banco->Execute("create table EntregasTransporte (Chave TEXT COLLATE NOCASE, evento TEXT COLLATE NOCASE, seq INTEGER, "
                   "digesto TEXT, lote TEXT COLLATE NOCASE, quando TEXT, desfecho TEXT COLLATE NOCASE, dtdesfecho TEXT, "
                   "anteriores INTEGER, descontadas INTEGER)");
    banco->Execute("create index EntregasTransporte_chave on EntregasTransporte (Chave, evento, desfecho)");
    Entrega(*banco, true);
    transporte::GaranteTabelaEntregas(*banco, "bdCTE.mdb");
    ConfereSaidas(*banco);
    // The requests with nothing kept (the refused one, and the events) are left unnamed.
    EXPECT_EQ(banco->Scalar("select count(*) from EntregasTransporte where serie is not null").toInt(), 7);
}

}  // namespace
