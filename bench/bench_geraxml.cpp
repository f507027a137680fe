// Times the NF-e writer on an invoice of 990 product items (the layout's maximum) in a
// temporary installation: reading the invoice, building the request and writing it into the
// monitor's send folder, with the check against the published schema that comes before the
// request is handed over and the authority's rules after it; the check is also timed on its own
// (and the rules within it), so that what it adds to the writing shows.
// The fixed costs of one hand-over are timed apart, each beside its floor: the record's table
// asked for, the digest of the request against its canonical form alone, the rules against one
// reading of the request. Processor time is given beside the elapsed time: on a shared machine
// the elapsed time also counts the waits for a processor.
// Usage: bench_geraxml [runs] [items]   (default 20 runs of 990 items; prints the best and the
// median run)
// The copy of the invoice kept with each request is timed beside the same rows copied by one
// statement per table, with its size and what five refused hand-overs leave kept.
#include "nfe/entregas_nfe.h"
#include "nfe/esquema_pedido.h"
#include "nfe/estado_nfe.h"
#include "nfe/geraxml.h"
#include "nfe/regras_pedido.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/digesto_xml.h"
#include "platform/xml.h"
#include "shell/variaveis.h"

#include "bench_dialogos.h"
#include "bench_tempo.h"
#include "bench_instalacao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {


// The median processor time of one call, in milliseconds, over n calls.
double MedianaProcessador(int n, const std::function<void()>& f)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        const double c0 = Processador();
        f();
        v.push_back(Processador() - c0);
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const QString kChave = QStringLiteral("35261212345678000195550010000000271122026124");

void Prepara(const db::DatabasePtr& banco, int itens)
{
    db::Transaction t(banco);
    banco->Execute(QStringLiteral("delete from empresa"));
    banco->Execute(QStringLiteral(
        "insert into empresa (nmemp, nmfant, cpf, RG, rua, nr, bairro, cep, cidade, uf, fone, CDcid, cdUF, CDpais, Crt) "
        "values ('EMPRESA EMITENTE LTDA', 'EMITENTE', '12345678000195', '123456785016', 'AV PAULISTA', '1000', "
        "'BELA VISTA', '01310100', 'SAO PAULO', 'SP', '1133334444', '50308', '35', '1058', '3')"));
    banco->Execute(QStringLiteral("insert into cfops (cfop, estado, tipo) values ('5102', '0 - Não', '0 - Saída')"));
    // The NCM table as an installation holds it: the items' NCM is looked up there.
    banco->Execute(QStringLiteral("insert into indibt (ncm, tribnac) values ('84713012', 13.45)"));
    const double total = itens * 12.5;
    banco->Execute(
        QStringLiteral("insert into nf_dados (nfnr, serie, Chave, ok, dte, dts, hr, tpop, finemis, tpcons, tpatend, "
                       "nmcli, cpf, RG, rua, NRCLI, bairro, cidade, uf, cep, cdUF, CDCIDADE, CDpais, fone, bcicms, "
                       "vricms, vrnf, vrtlprod, tipofrete) values ('27', '1', ?, 'N', '2026-12-12', '2026-12-12', "
                       "'14:30:00', '1', 1, '0', '1', 'CLIENTE TESTE LTDA', '11.222.333/0001-81', '110042490114', "
                       "'RUA DAS FLORES', '100', 'CENTRO', 'SAO PAULO', 'SP', '01001-000', '35', '50308', '1058', "
                       "'1133334444', ?, ?, ?, ?, '9 - Sem Frete')"),
        {kChave, total, total * 0.18, total, total});
    for (int i = 1; i <= itens; ++i)
        banco->Execute(
            QStringLiteral("insert into nf_corpo (NrItemNF, nfnr, serie, tipoprod, cdbarra, cdgtin, dspro, ncm, cfop, "
                           "un, cf, st, origem, qtde, vru, vrt, bcicms, Icms, vricms, cstpis, PPIS, pis, cstcf, "
                           "PCOFINS, cofins, dte, vrimp, peribt, pIbtFed, pIbtEstado, pIbtMun, infocompl) values "
                           "(?, '27', '1', 'P', ?, 'SEM GTIN', ?, '84713012', '5102', 'UN', '1 - SIM', '00', '0', "
                           "2.5, 5, 12.5, 12.5, 18, 2.25, '1', 1.65, 0.21, '1', 7.6, 0.95, '2026-12-12', 3.9, "
                           "31.45, 13.45, 18, 0, 'LOTE A1')"),
            {i, QStringLiteral("789%1").arg(i, 6, 10, QChar('0')), QStringLiteral("PRODUTO DE TESTE %1").arg(i)});
    t.Commit();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QTemporaryDir dir;
    if (!InstalacaoDeBench(dir.path()))
        return 1;
    Var.EmitirNfe = QStringLiteral("S");
    const int itens = argc > 2 ? std::clamp(QString::fromLocal8Bit(argv[2]).toInt(), 1, 990) : 990;
    Prepara(db::OpenDatabase(Var.PastaDados + QStringLiteral("dados.mdb")), itens);

    SemDialogos semDialogos;
    dlg::SetHandler(&semDialogos);
    nfe::NotaTela tela;
    tela.txtchave = kChave;
    tela.txtSerie = QStringLiteral("1");
    tela.txtnfnr = QStringLiteral("27");
    tela.txtNatOp = QStringLiteral("VENDA DE MERCADORIA");
    tela.txtpcons = QStringLiteral("0 - Não");
    tela.txtemis = QStringLiteral("1 - Normal");
    tela.txtVrNF = QStringLiteral("R$ 12.375,00");
    std::vector<double> ms, cpu, conferencia, regras;
    qint64 bytes = 0;
    for (int i = 0; i < runs; ++i) {
        Var.ModoEmissao = QStringLiteral("1");
        const auto t0 = std::chrono::steady_clock::now();
        const double p0 = Processador();
        const nfe::ResultadoXml r = nfe::GeraXmlNfe(tela);
        cpu.push_back(Processador() - p0);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (!r.ok()) {
            std::fprintf(stderr, "falhou: %s\n", r.erro.toUtf8().constData());
            return 1;
        }
        bytes = QFileInfo(r.caminho).size();
        QFile f(r.caminho);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray pedido = f.readAll();
        f.close();
        // The monitor takes the request and reports it not sent: a request still out (in the
        // send folder, or handed over with no answer) means the invoice waits for the authority,
        // and the next writing would rightly be refused.
        QFile::remove(r.caminho);
        {
            const QString nome = QFileInfo(r.caminho).fileName();
            QDir().mkpath(Var.PastaRetorno);
            QFile erro(Var.PastaRetorno + nome.left(nome.size() - 8) + QStringLiteral("-nfe.err"));
            if (!erro.open(QIODevice::WriteOnly))
                return 1;
            erro.write("Rejeicao: Falha no Schema XML da NF-e\r\n");
            // Written whole at once, as the monitor's report of a request it let go long ago: a
            // report written just now is left for the wait until it has stood.
            erro.flush();
            erro.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime);
        }
        const auto c0 = std::chrono::steady_clock::now();
        const QString recusa = nfe::RecusaEsquema(pedido);
        conferencia.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c0).count());
        if (!recusa.isEmpty()) {
            std::fprintf(stderr, "recusado: %s\n", recusa.toUtf8().constData());
            return 1;
        }
        const auto g0 = std::chrono::steady_clock::now();
        const QString regra = nfe::RecusaRegras(pedido);
        regras.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g0).count());
        if (!regra.isEmpty()) {
            std::fprintf(stderr, "recusado pelas regras: %s\n", regra.toUtf8().constData());
            return 1;
        }
    }
    const double primeira = ms.front();  // the writing, the schema compiled (once per process) and the check
    const double primeiraCpu = cpu.front();
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::sort(conferencia.begin(), conferencia.end());
    std::sort(regras.begin(), regras.end());
    const double medianaConferencia = conferencia[conferencia.size() / 2];
    std::printf("NF-e de %d itens (%lld bytes): melhor %.1f ms, mediana %.1f ms em %d execuções\n", itens,
                static_cast<long long>(bytes), ms.front(), ms[ms.size() / 2], runs);
    std::printf("  dos quais a conferência pelo esquema e pelas regras: melhor %.1f ms, mediana %.1f ms (as regras: "
                "mediana %.1f ms); a escrita sem ela: mediana %.1f ms\n",
                conferencia.front(), medianaConferencia, regras[regras.size() / 2],
                ms[ms.size() / 2] - medianaConferencia);
    std::printf("  processador: mediana %.1f ms por NF-e\n", cpu[cpu.size() / 2]);
    std::printf("  primeira execução (compila o esquema, uma vez por processo): %.1f ms (processador %.1f ms)\n",
                primeira, primeiraCpu);

    // The fixed costs of a hand-over, each beside its floor, in processor time.
    const QByteArray pedido = [&] {
        Var.ModoEmissao = QStringLiteral("1");
        const nfe::ResultadoXml r = nfe::GeraXmlNfe(tela);
        QFile g(r.caminho);
        return g.open(QIODevice::ReadOnly) ? g.readAll() : QByteArray();
    }();
    const int n = 50;
    const auto banco = db::OpenDatabase(Var.PastaDados + QStringLiteral("dados.mdb"));
    const double tabela = MedianaProcessador(n, [&] { nfe::estado::GaranteTabelaEntregas(*banco); });
    const double consulta = MedianaProcessador(n, [&] {
        banco->Scalar(QStringLiteral("select count(*) from nf_entregas where 0 = 1"));
    });
    std::printf("  a tabela do registro de entregas pedida: %.3f ms; piso, uma consulta a ela: %.3f ms\n", tabela,
                consulta);
    const double digesto = MedianaProcessador(n, [&] { digesto::DigestoElemento(pedido, "infNFe"); });
    const double leitura = MedianaProcessador(n, [&] {
        xml::Document d;
        d.LoadUtf8(pedido);
    });
    std::printf("  o digesto de infNFe: %.3f ms\n", digesto);
    const double todas = MedianaProcessador(n, [&] {
        nfe::RecusaRegras(pedido);
        nfe::PerguntasRegras(pedido);
        nfe::AvisoRegras(pedido);
    });
    const double soRegras = MedianaProcessador(n, [&] {
        xml::Document d;
        d.LoadUtf8(pedido);
        nfe::RecusaRegras(d.root());
        nfe::PerguntasRegras(d.root());
        nfe::AvisoRegras(d.root());
    });
    std::printf("  as regras (recusas, perguntas e avisos), cada uma lendo o pedido: %.3f ms; lido uma vez: %.3f ms; "
                "uma leitura do pedido: %.3f ms\n",
                todas, soRegras, leitura);

    // The copy of the invoice kept with the request at hand-over, beside its floor: the same rows
    // copied by one statement per table. Each run is rolled back.
    nfe::estado::Entrega medida;
    medida.copia = QStringLiteral("medida");
    const double copia = MedianaProcessador(n, [&] {
        db::Transaction t(banco);
        nfe::estado::GuardaCopiaEntrega(*banco, medida, QStringLiteral("1"), QStringLiteral("27"));
    });
    const QStringList tabelas{QStringLiteral("nf_dados"), QStringLiteral("nf_corpo"), QStringLiteral("faturas"),
                              QStringLiteral("Nf_MP"), QStringLiteral("nfref"), QStringLiteral("nf_importacao"),
                              QStringLiteral("Nf_Pedido")};
    for (const QString& t : tabelas)
        banco->Execute(QStringLiteral("create table if not exists piso_%1 as select * from %1 where 0 = 1").arg(t));
    const double piso = MedianaProcessador(n, [&] {
        db::Transaction t(banco);
        for (const QString& tabela : tabelas) {
            const bool minusculas = tabela == QLatin1String("Nf_MP") || tabela == QLatin1String("nf_importacao");
            const QString serie = tabela == QLatin1String("nfref") ? QStringLiteral("serienf") : QStringLiteral("serie");
            const QString nfnr = tabela == QLatin1String("nfref") ? QStringLiteral("nrnf") : QStringLiteral("nfnr");
            banco->Execute(QStringLiteral("insert into piso_%1 select * from %1 where %2 = ? and %3 = ?")
                               .arg(tabela, minusculas ? QStringLiteral("Serie") : serie, nfnr),
                           {QStringLiteral("1"), QStringLiteral("27")});
        }
    });
    auto emUso = [&] {
        return banco->Scalar(QStringLiteral("pragma page_count")).toLongLong() -
               banco->Scalar(QStringLiteral("pragma freelist_count")).toLongLong();
    };
    const qint64 pagina = banco->Scalar(QStringLiteral("pragma page_size")).toLongLong();
    const qint64 antes = emUso();
    nfe::estado::GuardaCopiaEntrega(*banco, medida, QStringLiteral("1"), QStringLiteral("27"));
    const qint64 umaCopia = (emUso() - antes) * pagina;
    nfe::estado::EsqueceCopia(*banco, medida.copia);
    for (const QString& t : tabelas)
        banco->Execute(QStringLiteral("drop table piso_%1").arg(t));
    // The request the fixed costs wrote leaves the send folder, refused.
    for (const QString& nome : QDir(Var.PastaEnvio).entryList(QDir::Files))
        QFile::remove(Var.PastaEnvio + nome);
    nfe::estado::EsqueceCopiasDaChave(*banco, kChave);
    nfe::estado::EncerraEntregasDaChave(*banco, kChave, QStringLiteral("rejeição 225"));
    bool entregue = true;
    const double entrega = MedianaProcessador(n, [&] {
        db::Transaction t(banco);
        banco->Execute(QStringLiteral("update nf_entregas set desfecho = 'medida' where desfecho is null"));
        entregue = nfe::estado::RegistraEntrega(banco, QStringLiteral("1"), QStringLiteral("27"), 1, kChave) && entregue;
    });
    if (!entregue)
        std::fprintf(stderr, "a entrega medida foi recusada\n");
    std::printf("  a cópia da nota guardada na entrega: %.3f ms (%lld bytes); piso, as mesmas linhas copiadas por uma "
                "instrução por tabela: %.3f ms; a entrega registrada com a cópia: %.3f ms\n",
                copia, static_cast<long long>(umaCopia), piso, entrega);
    std::printf("  a NF-e entregue: mediana %.1f ms com a cópia, %.1f ms sem ela (a cópia, %.1f %%)\n",
                ms[ms.size() / 2], ms[ms.size() / 2] - copia, 100.0 * copia / ms[ms.size() / 2]);

    // Five hand-overs each refused by the authority: a refused request is never authorised after,
    // so nothing of it is kept.
    for (int i = 0; i < 5; ++i) {
        Var.ModoEmissao = QStringLiteral("1");
        const nfe::ResultadoXml r = nfe::GeraXmlNfe(tela);
        if (!r.ok()) {
            std::fprintf(stderr, "falhou: %s\n", r.erro.toUtf8().constData());
            return 1;
        }
        QFile::remove(r.caminho);
        db::Transaction t(banco);
        nfe::estado::EsqueceCopiasDaChave(*banco, kChave);
        nfe::estado::EncerraEntregasDaChave(*banco, kChave, QStringLiteral("rejeição 225"));
        t.Commit();
    }
    const qint64 guardadas =
        banco->Scalar(QStringLiteral("select count(*) from nf_copia_nf_corpo where copia in (select copia from "
                                     "nf_entregas where desfecho = 'rejeição 225')"))
            .toLongLong();
    std::printf("  depois de cinco recusas: %lld linhas de itens guardadas por elas; uma cópia ocupa %lld bytes\n",
                static_cast<long long>(guardadas), static_cast<long long>(umaCopia));
    dlg::SetHandler(nullptr);
    return 0;
}
