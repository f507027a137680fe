// Times what the transport windows ask before and at a hand-over with the owners' record of
// requests holding one and five years of them: a CT-e's state read, a CT-e's hand-over, an
// authorised CT-e's cancellation check (which looks for the manifests carrying it and reads the
// manifests' requests still open under another key), a manifest's hand-over, and the requests
// still waiting as the pending list reads them. Then a manifest carrying one CT-e and one
// carrying 100 are asked before their transmission and handed over, and the pending list is read
// with 20 CT-e cancellations waiting: each beside its floor, the same CT-e read by their number. The hand-overs are run whole but not committed,
// so the record does not grow while it is measured.
// A year is, per month, 2,000 CT-e and 400 manifests carrying five of them each, each authorised
// once (a third of the CT-e also cancelled); one document in fifty got a 217 first and had its
// date, so its key, changed before going out again (the copy its first request kept is forgotten
// once the second is authorised), and one in a thousand got a 217 and was never sent again, its
// copy kept for good.
// Usage: bench_entregas_transporte [CT-e per month] [sem-indices]
//   (default 2000; runs in a temporary folder). With sem-indices the indexes of the CT-e's and the
//   manifests' keys are dropped once the program has made them: the cost of every look-up by key
//   reading the whole table, as before they were there.
#include "bench_tempo.h"
#include "invoice/chave_acesso.h"
#include "invoice/controle_dados.h"
#include "platform/db.h"
#include "platform/schema.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/entregas_transporte.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"

#include "bench_instalacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {



constexpr const char* kCnpj = "11222333000181";

// A key of the company's document of model mod, series 1, number n, issued in that month.
QString Chave(const QString& mod, const QDate& dte, int n, int codigo)
{
    const QString corpo = QStringLiteral("35") + dte.toString(QStringLiteral("yyMM")) + QString::fromLatin1(kCnpj) + mod +
                          QStringLiteral("001") + QStringLiteral("%1").arg(n, 9, 10, QChar('0')) + QStringLiteral("1") +
                          QStringLiteral("%1").arg(codigo, 8, 10, QChar('0'));
    return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
}

// The documents' header tables as their owners keep a request's copy of them.
transporte::DocumentoCopiado Copiado(const QString& tabela, const QString& numero)
{
    transporte::DocumentoCopiado d;
    d.tabelas.append({tabela, QStringLiteral("serie"), numero});
    return d;
}

// A request handed over with its copy whose wait a 217 ended.
void Abandona(db::Database& banco, const transporte::DocumentoCopiado& doc, const QString& numero,
              const QString& chave)
{
    const qint64 id = transporte::GravaEntrega(banco, transporte::EntregaDe(chave, {}, 0, QStringLiteral("d0")));
    transporte::GuardaCopiaEntrega(banco, id, doc, QStringLiteral("1"), numero);
    transporte::EncerraEntregas(banco, chave, transporte::kPedidoDocumento, QStringLiteral("217"));
}

// One document authorised, as its owner records it: the request handed over with its copy, the
// copies forgotten and the protocol's 100 ending its wait. A document that got a 217 first went
// out under another key before.
void Autoriza(db::Database& banco, const transporte::DocumentoCopiado& doc, const QString& numero,
              const QString& chave, const QString& antes)
{
    if (!antes.isEmpty())
        Abandona(banco, doc, numero, antes);
    const qint64 id = transporte::GravaEntrega(banco, transporte::EntregaDe(chave, {}, 0, QStringLiteral("d1")));
    transporte::GuardaCopiaEntrega(banco, id, doc, QStringLiteral("1"), numero);
    transporte::RepoeDocumentoAutorizado(banco, doc, QStringLiteral("1"), numero, chave, QString());
    transporte::EncerraEntregas(banco, chave, transporte::kPedidoDocumento, QStringLiteral("100"));
}

// A year of CT-e and manifests from the first number given, issued from that month on.
void UmAno(db::Database& ctes, db::Database& dados, int porMes, int& nCte, int& nMdf, const QDate& inicio)
{
    const auto docCte = Copiado(QStringLiteral("cte"), QStringLiteral("ctenr"));
    const auto docMdf = Copiado(QStringLiteral("mdf"), QStringLiteral("mdfnr"));
    for (int m = 0; m < 12; ++m) {
        const QDate dte = inicio.addMonths(m).addDays(9);
        const QString dia = dte.toString(Qt::ISODate);
        {
            db::Transaction t(ctes.shared_from_this());
            for (int i = 0; i < porMes; ++i) {
                const int n = ++nCte;
                const QString numero = QString::number(n);
                const QString chave = Chave(QStringLiteral("57"), dte, n, n);
                const QString antes = n % 50 == 0 ? Chave(QStringLiteral("57"), dte.addMonths(-1), n, n) : QString();
                if (n % 1000 == 500) {
                    ctes.Execute(QStringLiteral("insert into cte (serie, ctenr, ctenumero, dte, ok, Chave) values ('1', ?, "
                                                "?, ?, 'P', ?)"),
                                 {numero, n, dia, chave});
                    Abandona(ctes, docCte, numero, Chave(QStringLiteral("57"), dte.addMonths(-1), n, n));
                    continue;
                }
                ctes.Execute(QStringLiteral("insert into cte (serie, ctenr, ctenumero, dte, ok, Chave) values ('1', ?, ?, "
                                            "?, 'A', ?)"),
                             {numero, n, dia, chave});
                Autoriza(ctes, docCte, numero, chave, antes);
                if (n % 3 == 0) {
                    transporte::GravaEntrega(ctes, transporte::EntregaDe(chave, transporte::kPedidoCancelamento));
                    transporte::EncerraEntregas(ctes, chave, transporte::kPedidoCancelamento, QStringLiteral("135"));
                }
            }
            t.Commit();
        }
        {
            db::Transaction t(dados.shared_from_this());
            for (int i = 0; i < porMes / 5; ++i) {
                const int n = ++nMdf;
                const QString numero = QString::number(n);
                const QString chave = Chave(QStringLiteral("58"), dte, n, n);
                const QString antes = n % 50 == 0 ? Chave(QStringLiteral("58"), dte.addMonths(-1), n, n) : QString();
                if (n % 1000 == 500) {
                    dados.Execute(QStringLiteral("insert into mdf (serie, mdfnr, dte, ok, Chave) values ('1', ?, ?, 'N', ?)"),
                                  {numero, dia, chave});
                    Abandona(dados, docMdf, numero, Chave(QStringLiteral("58"), dte.addMonths(-1), n, n));
                    continue;
                }
                dados.Execute(QStringLiteral("insert into mdf (serie, mdfnr, dte, ok, openc, Chave) values ('1', ?, ?, 'S', "
                                             "'S', ?)"),
                              {numero, dia, chave});
                Autoriza(dados, docMdf, numero, chave, antes);
                // Each manifest carries five of the month's CT-e.
                for (int k = 0; k < 5; ++k) {
                    const int c = (n - 1) * 5 + 1 + k;
                    dados.Execute(QStringLiteral("insert into MDFNF (serie, mdfnr, Chave) values ('1', ?, ?)"),
                                  {numero, Chave(QStringLiteral("57"), dte, c, c)});
                }
                transporte::GravaEntrega(dados, transporte::EntregaDe(chave, transporte::kPedidoEncerramento));
                transporte::EncerraEntregas(dados, chave, transporte::kPedidoEncerramento, QStringLiteral("135"));
            }
            t.Commit();
        }
    }
}

// The keys of the month's last CT-e that may travel (authorised, no cancellation asked), newest
// first, as many as asked.
QStringList CtesQueViajam(db::Database& ctes, int quantos)
{
    QStringList chaves;
    auto rs = ctes.OpenRecordset(QStringLiteral("select ctenr, Chave from cte where serie = '1' and ok = 'A' order by "
                                                "cast(ctenumero as integer) desc limit ?"),
                                 {quantos * 3});
    for (; !rs.Eof() && chaves.size() < quantos; rs.MoveNext())
        if (rs["ctenr"].toInt() % 3 != 0)
            chaves << rs["Chave"].toString();
    return chaves;
}

// A manifest being keyed that carries these CT-e: asked before its transmission (the F-key) and
// handed over (run whole, not committed), against the floor of its CT-e read by their number.
void MedeManifestoComCte(db::Database& ctes, const db::DatabasePtr& dados, int& nMdf, const QDate& hoje,
                         const QStringList& chaves)
{
    const QString numero = QString::number(++nMdf);
    const QString chave = Chave(QStringLiteral("58"), hoje, nMdf, 9);
    dados->Execute(QStringLiteral("insert into mdf (serie, mdfnr, dte, ok, Chave) values ('1', ?, ?, 'N', ?)"),
                   {numero, hoje.toString(Qt::ISODate), chave});
    for (const QString& c : chaves)
        dados->Execute(QStringLiteral("insert into MDFNF (serie, mdfnr, Chave) values ('1', ?, ?)"), {numero, c});
    QString recusa;
    const Mediana pergunta = Mede(10, [&] {
        const auto p = mdfe::PermiteManifesto(*dados, QStringLiteral("1"), numero, mdfe::Acao::Transmitir);
        if (!p.permitida)
            recusa = p.Texto();
    });
    std::printf("  manifesto de %3lld CT-e, pergunta (F):    mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms%s\n",
                static_cast<long long>(chaves.size()), pergunta.mediana, pergunta.pior, pergunta.processador,
                recusa.isEmpty() ? "" : qPrintable(QStringLiteral(" (recusada: ") + recusa + u')'));
    recusa.clear();
    const Mediana entrega = Mede(10, [&] {
        const auto p = mdfe::EntregaSePermitida(dados, QStringLiteral("1"), numero, mdfe::Acao::Transmitir,
                                                transporte::EntregaDe(chave, {}, 0, QStringLiteral("d")),
                                                [] { return false; });
        if (!p.permitida)
            recusa = p.Texto();
    });
    std::printf("  manifesto de %3lld CT-e, entrega:         mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms%s\n",
                static_cast<long long>(chaves.size()), entrega.mediana, entrega.pior, entrega.processador,
                recusa.isEmpty() ? "" : qPrintable(QStringLiteral(" (recusada: ") + recusa + u')'));
    const Mediana piso = Mede(10, [&] {
        QStringList lidas;
        for (auto rs = dados->OpenRecordset(QStringLiteral("select Chave from MDFNF where serie = '1' and mdfnr = ?"),
                                            {numero});
             !rs.Eof(); rs.MoveNext())
            lidas << rs["Chave"].toString();
        for (const QString& c : lidas) {
            auto rs = ctes.OpenRecordset(QStringLiteral("select serie, ctenr, ok, Chave from cte where serie = '1' and "
                                                        "ctenr = ?"),
                                         {QString::number(c.mid(25, 9).toInt())});
            rs.MoveNext();
        }
    });
    std::printf("  piso: os %3lld CT-e lidos pelo número:    mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms\n",
                static_cast<long long>(chaves.size()), piso.mediana, piso.pior, piso.processador);
    dados->Execute(QStringLiteral("delete from MDFNF where serie = '1' and mdfnr = ?"), {numero});
    dados->Execute(QStringLiteral("delete from mdf where serie = '1' and mdfnr = ?"), {numero});
}

void MedeManifestosComCte(db::Database& ctes, const db::DatabasePtr& dados, int& nMdf, const QDate& hoje)
{
    const QStringList chaves = CtesQueViajam(ctes, 101);
    MedeManifestoComCte(ctes, dados, nMdf, hoje, chaves.mid(0, 1));
    MedeManifestoComCte(ctes, dados, nMdf, hoje, chaves.mid(1, 100));
}

// The pending list with the cancellation of 20 CT-e handed over and not answered, against the
// floor of those CT-e read by their number.
void MedePedidosCteAguardando(db::Database& ctes)
{
    QStringList chaves;
    {
        auto rs = ctes.OpenRecordset(QStringLiteral("select ctenr, Chave from cte where serie = '1' and ok = 'A' order by "
                                                    "cast(ctenumero as integer) desc limit 20 offset 400"));
        for (; !rs.Eof(); rs.MoveNext())
            chaves << rs["Chave"].toString();
    }
    for (const QString& c : chaves)
        transporte::GravaEntrega(ctes, transporte::EntregaDe(c, transporte::kPedidoCancelamento));
    int descritos = 0;
    const Mediana lista = Mede(10, [&] { descritos = int(cte::PedidosAguardando(ctes).size()); });
    std::printf("  pedidos aguardando, %d CT-e:             mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms (%d descritos)\n",
                int(chaves.size()), lista.mediana, lista.pior, lista.processador, descritos);
    const Mediana piso = Mede(10, [&] {
        for (const QString& c : chaves) {
            auto rs = ctes.OpenRecordset(QStringLiteral("select serie, ctenr from cte where serie = '1' and ctenr = ?"),
                                         {QString::number(c.mid(25, 9).toInt())});
            rs.MoveNext();
        }
    });
    std::printf("  piso: os %d CT-e lidos pelo número:      mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms\n", int(chaves.size()),
                piso.mediana, piso.pior, piso.processador);
    // Their answers come: the next year begins with none of them waiting.
    for (const QString& c : chaves)
        transporte::EncerraEntregas(ctes, c, transporte::kPedidoCancelamento, QStringLiteral("135"));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int porMes = argc > 1 ? std::max(50, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    QTemporaryDir dir;
    const auto dados = InstalacaoDaEmpresa(dir.path(), kCnpj);
    if (!dados)
        return 1;
    const auto ctes = cte::BancoCte();
    transporte::GaranteTabelaEntregas(*ctes, QStringLiteral("bdCTE.mdb"));
    transporte::GaranteTabelaEntregas(*dados, QStringLiteral("dados.mdb"));
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("sem-indices")) {
        for (const char* i : {"cte_chave", "CteCompl_chave"}) {
            schema::EnsureShippedIndex(*ctes, QString::fromLatin1(i));
            ctes->Execute(QStringLiteral("drop index %1").arg(QString::fromLatin1(i)));
        }
        schema::EnsureShippedIndex(*dados, QStringLiteral("mdf_chave"));
        dados->Execute(QStringLiteral("drop index mdf_chave"));
        std::printf("sem os índices das chaves\n");
    }

    int nCte = 0, nMdf = 0;
    QDate mes(2021, 1, 1);
    for (int anos = 1; anos <= 5; ++anos) {
        const double enche = Ms([&] { UmAno(*ctes, *dados, porMes, nCte, nMdf, mes); });
        mes = mes.addYears(1);
        if (anos != 1 && anos != 5)
            continue;
        // This month's documents being keyed: the CT-e and the manifest about to go out.
        const QDate hoje = mes.addMonths(-1).addDays(20);
        const QString numCte = QString::number(nCte + 1), numMdf = QString::number(nMdf + 1);
        const QString chaveCte = Chave(QStringLiteral("57"), hoje, nCte + 1, 7), chaveMdf = Chave(QStringLiteral("58"), hoje, nMdf + 1, 7);
        ctes->Execute(QStringLiteral("insert into cte (serie, ctenr, ctenumero, dte, ok, Chave) values ('1', ?, ?, ?, 'P', ?)"),
                      {numCte, nCte + 1, hoje.toString(Qt::ISODate), chaveCte});
        dados->Execute(QStringLiteral("insert into mdf (serie, mdfnr, dte, ok, Chave) values ('1', ?, ?, 'N', ?)"),
                       {numMdf, hoje.toString(Qt::ISODate), chaveMdf});
        const qlonglong registros = ctes->Scalar(QStringLiteral("select count(*) from EntregasTransporte")).toLongLong() +
                                    dados->Scalar(QStringLiteral("select count(*) from EntregasTransporte")).toLongLong();
        const qlonglong copias = ctes->Scalar(QStringLiteral("select count(*) from EntregasTransporteCopia")).toLongLong() +
                                 dados->Scalar(QStringLiteral("select count(*) from EntregasTransporteCopia")).toLongLong();
        std::printf("%d ano(s): %d CT-e e %d manifestos, %lld pedidos no registro, %lld linhas de cópia guardadas "
                    "(preenchido em %.1f s o último ano)\n",
                    anos, nCte, nMdf, registros, copias, enche / 1000.0);
        const Mediana leitura = Mede(40, [&] { cte::EstadoDoConhecimento(*ctes, QStringLiteral("1"), numCte); });
        std::printf("  situação de um CT-e lida:               mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms\n", leitura.mediana,
                    leitura.pior, leitura.processador);
        QString recusa;
        const Mediana entregaCte = Mede(40, [&] {
            const auto p = cte::EntregaSePermitida(QStringLiteral("1"), numCte, cte::Acao::Transmitir,
                                                   transporte::EntregaDe(chaveCte, {}, 0, QStringLiteral("d")),
                                                   [] { return false; });
            if (!p.permitida)
                recusa = p.Texto();
        });
        std::printf("  entrega de um CT-e:                     mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms%s\n", entregaCte.mediana,
                    entregaCte.pior, entregaCte.processador, recusa.isEmpty() ? "" : qPrintable(QStringLiteral(" (recusada: ") + recusa + u')'));
        const QString autorizado = QString::number(nCte - 1);
        const Mediana cancelamento = Mede(40, [&] {
            cte::PermiteConhecimento(*ctes, QStringLiteral("1"), autorizado, cte::Acao::Cancelar);
        });
        std::printf("  cancelamento de um CT-e autorizado:     mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms\n", cancelamento.mediana,
                    cancelamento.pior, cancelamento.processador);
        recusa.clear();
        const Mediana entregaMdf = Mede(40, [&] {
            const auto p = mdfe::EntregaSePermitida(dados, QStringLiteral("1"), numMdf, mdfe::Acao::Transmitir,
                                                    transporte::EntregaDe(chaveMdf, {}, 0, QStringLiteral("d")),
                                                    [] { return false; });
            if (!p.permitida)
                recusa = p.Texto();
        });
        std::printf("  entrega de um manifesto:                mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms%s\n", entregaMdf.mediana,
                    entregaMdf.pior, entregaMdf.processador, recusa.isEmpty() ? "" : qPrintable(QStringLiteral(" (recusada: ") + recusa + u')'));
        const Mediana pendentes = Mede(20, [&] {
            cte::PedidosAguardando(*ctes);
            mdfe::PedidosAguardando(*dados);
        });
        std::printf("  pedidos aguardando (CT-e e manifestos): mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms\n", pendentes.mediana,
                    pendentes.pior, pendentes.processador);
        int proximoMdf = nMdf + 1;
        MedeManifestosComCte(*ctes, dados, proximoMdf, hoje);
        MedePedidosCteAguardando(*ctes);
        std::fflush(stdout);
        // The numbers go on with the next year's documents.
        ctes->Execute(QStringLiteral("delete from cte where serie = '1' and ctenr = ?"), {numCte});
        dados->Execute(QStringLiteral("delete from mdf where serie = '1' and mdfnr = ?"), {numMdf});
    }
    return 0;
}
